#pragma once
// RapidReviewActivity: the one controller of the rapid-review live activity, the lock-screen mirror of
// the timed slideshow. The slideshow is its only driver: update() on every card change, mark, hold and
// play toggle; end() when a pass ends without looping and when the screen goes away. Neither reports a
// failure: the surface is a courtesy, and the slideshow never waits on it.
//
// The composition root puts the live-activity surface (LiveRapidReviewActivity) into the window's
// environment, where the rapid review finds it; without one nothing is mirrored. Tests hand a
// RecordingRapidReviewActivity.
// Thread safety: main actor only.

#include <cstdint>
#include <string>
#include <vector>

#include "models/Card.h"

namespace velmarin {

class RapidReviewActivity {
public:
    virtual ~RapidReviewActivity() = default;

    // index: 0-based position of `card` among `total` cards; the surface shows index + 1. The deck
    // title is kept from the first update of an activity; later updates change only its content.
    virtual void update(const std::string& deckTitle, const Card& card, std::int64_t index, std::int64_t total,
                        std::int64_t marked, bool paused) = 0;
    // Releases the activity and dismisses it at once; without one, nothing happens.
    virtual void end() = 0;
};

// Keeps every call, in order, for tests and for the screen's own checks.
class RecordingRapidReviewActivity final : public RapidReviewActivity {
public:
    struct Call {
        enum class Kind { update, end };
        Kind kind = Kind::update;
        std::string deckTitle;
        std::string itemKey;  // the card's
        std::int64_t index = 0, total = 0, marked = 0;
        bool paused = false;
    };

    void update(const std::string& deckTitle, const Card& card, std::int64_t index, std::int64_t total,
                std::int64_t marked, bool paused) override {
        calls.push_back({Call::Kind::update, deckTitle, card.itemKey, index, total, marked, paused});
    }
    void end() override { calls.push_back({Call::Kind::end, {}, {}, 0, 0, 0, false}); }

    std::vector<Call> updates() const {
        std::vector<Call> out;
        for (const Call& call : calls)
            if (call.kind == Call::Kind::update) out.push_back(call);
        return out;
    }

    std::vector<Call> calls;
};

}  // namespace velmarin
