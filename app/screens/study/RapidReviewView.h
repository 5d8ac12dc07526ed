#pragma once
// RapidReviewView: the rapid review ("Lướt nhanh"), the timed slideshow of the skim section. It draws a
// RapidReviewSlideshow and forwards to it: the loading, empty, finished and session states; the
// session's header, kind filter and lesson picker; the card with its progress bar, swipe, hold and
// tap; the confirmation badges; the transport row with its progress ring; the tempo chips, loop,
// auto-flip and sound controls; the finish view. While the session shows it advertises the user
// activity VLActivity::rapid and takes the space, arrow and "m" keys when focused.
//
// The slideshow's clock is a 20-per-second repeating timer on the main actor, running while the
// screen is shown. The tempo lives in the defaults store the host was given (platform::DefaultsStore),
// else in the standard one. Its load and a lesson's pick run through the screen's lifetime, holding the
// slideshow; a pick that ends after the screen is gone starts nothing.
// Thread safety: main actor only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/Card.h"
#include "runtime/RepeatingTimer.h"
#include "screens/study/RapidReviewSlideshow.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct RapidReviewView {
    // Given: skims exactly the cards it hands over (never filtered by kind), asked once, when the screen
    // opens; none: the selected level's deck. A function, as the view is rebuilt at every render of the
    // screen that links here (a saved list of 10,000 items makes no cards until the skim is opened).
    std::function<std::shared_ptr<const std::vector<Card>>()> cards{};
    std::optional<std::string> title{};

    static constexpr std::chrono::milliseconds kTickInterval{50};

    struct State : ScreenLifetime {
        std::shared_ptr<RapidReviewSlideshow> slideshow;
        std::shared_ptr<runtime::RepeatingTimer> ticker;
        bool focused = false;
    };

    ui::View body(State& s) const;

    // A tempo chip's text: whole seconds as "1s", others with one decimal as "3.5s".
    static std::string speedLabel(double seconds);

private:
    static ui::View sessionView(State& s);
    static ui::View header(const RapidReviewSlideshow& show);
    static ui::View filterRow(const std::shared_ptr<RapidReviewSlideshow>& show);
    static ui::View card(const std::shared_ptr<RapidReviewSlideshow>& show, const Card& card);
    static ui::View rapidCard(const std::shared_ptr<RapidReviewSlideshow>& show, const Card& card);
    static ui::View picture(const std::string& address);
    static ui::View progressBar(const RapidReviewSlideshow& show);
    static ui::View badge(const RapidReviewSlideshow& show);
    static ui::View markBadge(const std::string& text, const ui::Color& color);
    static ui::View transport(const std::shared_ptr<RapidReviewSlideshow>& show);
    static ui::View playControl(const RapidReviewSlideshow& show);
    static ui::View optionsRow(const std::shared_ptr<RapidReviewSlideshow>& show);
    static ui::View tempoChip(const std::shared_ptr<RapidReviewSlideshow>& show, double tempo);
    static ui::View emptyView(const RapidReviewSlideshow& show, const std::string& level);
    static ui::View finishView(const std::shared_ptr<RapidReviewSlideshow>& show);
};

}  // namespace velmarin
