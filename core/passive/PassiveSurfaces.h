#pragma once
// PassiveSurfaces: what the application model asks of passive learning's system surfaces, filled in
// by passive learning when it starts (AppModel::setPassiveSurfaces). An empty member means the surface
// is not there yet: the model then skips that step (no reminder, an empty snapshot, no rewrite).
//   updateReminder(due)      the daily review reminder and the badge, after every deck assignment,
//                            with the number of cards in the new deck (due or not)
//   snapshotCards()          the cards of the widget snapshot and the account they were written for
//                            (no cards when there is none or it cannot be read); the widget-rating
//                            drain looks rated cards up there when the account is the open one
//   writeSnapshot(cards, n, account)  rewrites the snapshot with the first n cards, for `account`,
//                            after a drain that applied ratings while no deck was loaded
// Each is called on the main actor and must not block on the network.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "models/Card.h"
#include "passive/PassiveSnapshot.h"

namespace velmarin {

struct PassiveSurfaces {
    std::function<void(std::int64_t due)> updateReminder;
    std::function<SnapshotContents()> snapshotCards;
    std::function<void(const std::vector<Card>& cards, std::size_t limit, const std::string& account)> writeSnapshot;
};

}  // namespace velmarin
