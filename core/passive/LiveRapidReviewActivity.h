#pragma once
// LiveRapidReviewActivity: the rapid-review controller that shows the slideshow as a live activity.
// It holds at most one activity. update() requests one with the deck title and the card when none is
// active, and otherwise sends the new content to the one held (the deck title of a running activity
// never changes); end() lets go of it at once and ends it. Nothing happens while activities are
// disabled, except that end() still ends.
//
// Orphans are not left behind: the program makes its controller at start, when no rapid review runs,
// so every activity of the type then listed (left by a run that was killed) is ended; the controller
// going (the program quitting) ends the activity it holds; a held activity that is pending or stale is
// ended before a new one is requested. Updates and endings go through one serial queue (`serial`), so an update never reaches
// the centre after the end that followed it, nor after a newer update. Failures of the queued calls
// are logged; a failed request leaves nothing held, and the next update tries again.
// Thread safety: main actor only; the queued calls run wherever `serial` runs them.

#include <functional>
#include <optional>
#include <string>

#include "passive/RapidReviewActivity.h"
#include "system/activities/ActivityCenter.h"

namespace velmarin {

class LiveRapidReviewActivity final : public RapidReviewActivity {
public:
    using Serial = std::function<void(std::function<void()>)>;

    LiveRapidReviewActivity(platform::ActivityCenter& center, Serial serial);
    // Ends the held activity through `serial`, which must outlive this call's job.
    ~LiveRapidReviewActivity() override;
    LiveRapidReviewActivity(const LiveRapidReviewActivity&) = delete;
    LiveRapidReviewActivity& operator=(const LiveRapidReviewActivity&) = delete;

    // An activity is held and the centre lists it as active.
    bool isActive() const;

    void update(const std::string& deckTitle, const Card& card, std::int64_t index, std::int64_t total, std::int64_t marked,
                bool paused) override;
    void end() override;

private:
    void endLater(std::string id);

    platform::ActivityCenter& center_;
    const Serial serial_;
    std::optional<std::string> activity_;
};

}  // namespace velmarin
