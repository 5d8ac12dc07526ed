/*
 * Binds the snapshot read and write callbacks of a PassiveSurfaces value to PassiveSnapshot and
 * returns it with every other member left as given.
 */
#include "passive/SnapshotSurfaces.h"

#include <algorithm>
#include <limits>

#include "passive/PassiveSnapshot.h"

namespace velmarin {

PassiveSurfaces withSnapshotSurfaces(PassiveSurfaces surfaces) {
    surfaces.snapshotCards = [] { return PassiveSnapshot::readContents(); };
    surfaces.writeSnapshot = [](const std::vector<Card>& cards, std::size_t limit, const std::string& account) {
        // Clamped so that a limit above the int64 maximum, such as SIZE_MAX, becomes that maximum
        // instead of wrapping to a negative count.
        const auto signedLimit = std::int64_t(std::min<std::size_t>(limit, std::numeric_limits<std::int64_t>::max()));
        PassiveSnapshot::write(cards, signedLimit, account);
    };
    return surfaces;
}

}  // namespace velmarin
