#pragma once
// StudyView: the spaced-repetition review screen over one StudyStore that it is handed and never
// owns (the study section's, a lesson's, the weak words'). It shows what the store's phase calls for:
// the deck picker while idle, the reviewing view (a turning flashcard with the rating bar, or the
// quiz) while reviewing, the session summary at the end. Every rating given on it reaches
// AppModel::recordReview: the screen installs the store's callback each time it comes on screen.
// While reviewing it advertises the study user activity.
//
// A session always begins with its first card front up and in place, however it was started (the
// picker, a lesson, the summary, a card notification on a shared store) and however the last one ended.
// A deck that finishes loading after something else started or reset the store since its start was
// pressed is dropped rather than replacing that session.
//
// The screen's view state lives in State for as long as the screen keeps its identity; tasks it starts
// (a deck load) outlive the screen and land on the state, and the store, only while the screen lives.
// Thread safety: main actor only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/RunLoop.h"
#include "screens/study/StudyAutoPlay.h"
#include "shell/components/OMROptionRow.h"
#include "stores/StudyStore.h"
#include "ui/Views.h"
#include "shell/ScreenLifetime.h"

namespace velmarin {

class AppModel;

struct StudyView {
    StudyStore* store = nullptr;  // the caller's; outlives the screen
    std::string title{};          // the navigation title
    // The course's lesson list of a level, behind the deck picker's "Lộ trình" chip. Given by whoever
    // shows the screen (the section table, a lesson's study), so the study screens include no course
    // screen; none, no chip.
    std::function<ui::View(const std::string& level)> roadmap{};

    struct State : ScreenLifetime {
        bool loading = false;  // the start button's deck is loading
        StudyStore::Mode mode = StudyStore::Mode::flashcard;
        double flipAngle = 0;  // degrees; a revealed card stands at 180
        double dragX = 0;      // points
        std::string backBuiltFor;  // the card whose back face is built while its front shows
        runtime::TimerHandle backLater;  // builds the shown card's back, kBackFaceLater after it appeared
        bool lessonPicker = false;
        std::optional<std::string> lessonTitle;
        std::string sealNS = newSealNamespace();
        // Counts the starts this screen made; a deck load whose start is no longer the last drops its deck.
        std::uint64_t starts = 0;
        std::shared_ptr<StudyAutoPlay> autoPlay;  // made on first use, for the screen's store

    };

    // A new card's back face is built this long after its front, or at once when the card turns: the
    // back is most of what the page lays out for a card, and while the front shows it is transparent,
    // so it need not hold up the frame that shows the new card.
    static constexpr std::chrono::milliseconds kBackFaceLater{60};

    ui::View body(State& s) const;

    // The lesson picker's handler: titles the session "Bài <n> · <level>" and starts it on the picked
    // cards in the picked mode.
    void pickLesson(State& s, AppModel& app, std::int64_t lessonNo, std::vector<Card> cards) const;
    // The state of the quiz option at `position` showing `text`, for the question about `card`.
    OMROptionRow::State quizOptionState(std::int64_t position, const std::string& text, const Card& card) const;
    // What the study activity carries while the reviewing view is on screen.
    static ui::UserActivity activity(const std::string& level, const Card* current);

private:
    static std::string newSealNamespace();

    ui::View content(State& s, AppModel& app) const;
    void phaseChanged(State& s, const StudyStore::Phase& old, const StudyStore::Phase& now) const;

    // The deck picker (idle).
    ui::View deckPicker(State& s, AppModel& app) const;
    ui::View quickChips(State& s, AppModel& app) const;
    static ui::View quickChip(const std::string& title, const std::string& icon);
    ui::View lessonPickerSheet(State& s, AppModel& app) const;
    void startFlow(State& s, AppModel& app) const;

    // The reviewing view.
    ui::View session(State& s, AppModel& app, bool revealed) const;
    ui::View header(State& s, AppModel& app) const;
    ui::View turn(State& s, const Card& card, bool revealed) const;
    static ui::View cardRegion(ui::View shown);
    ui::View ratingStrip(State& s, const Card& card) const;
    ui::View cardStack(State& s, const Card& card) const;
    static ui::View upcomingCard(const Card& next, std::int64_t index);
    ui::View hiddenShortcuts(State& s, bool revealed) const;
    ui::View autoPlayButton(State& s) const;
    StudyAutoPlay& autoPlay(State& s) const;
    void rate(State& s, Rating rating) const;
    void swipeEnded(State& s, double dx, double dy) const;
    void close(State& s) const;

    // The quiz (reviewing in quiz mode).
    ui::View quizBody(const Card& card) const;
    void pickQuizOption(std::int64_t position) const;
};

}  // namespace velmarin
