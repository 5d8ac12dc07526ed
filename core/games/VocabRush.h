#pragma once
// VocabRush: the rules and state of the vocabulary rush, a timed four-choice quiz of meanings, which
// VocabRushView draws and forwards taps to. A word is shown with four meanings for 4 s (40 ticks of 2.5
// bar units); right answers in a row raise the points (100 + 20 × combo), a wrong answer or a timeout
// costs one of three lives. After every judged question a 0.9 s pause keeps it on screen; then the next
// question follows, or the game ends after the third miss or the last item.
//
// The clock, the judgement, the points and the pause are the timed games' shared rules (TimedQuestions);
// the clock waits while the lesson picker sheet covers the game.
//
// Items (buildRounds): one per distinct meaning, compared trimmed of spaces and tabs and lower-cased by
// Unicode's default mapping; an entry needs three other entries whose trimmed meaning differs from its
// own (letter case counts there), and their meanings as written are its distractors. A meaning's key
// is taken before that test, so a dropped entry still blocks later ones with the same meaning.
//
// Material: the selected level's words (40; three or fewer: one more search without a level, used
// whatever it brings) or a picked lesson's vocabulary cards, which must give four items ("Bài này chưa
// đủ từ vựng để chơi." otherwise). A failed search shows its error on the result card.
//
// Lifetime of a game: every load, every start and the screen going away end the running game's
// generation, so its ticker and pause never touch the next game or a screen that is gone (a stale pause
// would skip the new game's first question or take a life on an old one). Only the latest load fills
// the game: a lesson picked while the level's words load is what is played.
//
// Haptics: haptics().medium counts right answers, haptics().heavy misses and timeouts. Speech: the
// word's reading (its expression when the reading is empty) at every judgement. Best:
// "velmarin_game_rush_best", reread at each appearance, written whenever the score passes it.
//
// Lifetime: the view holds it in a shared_ptr; loads hold it while they wait, timers end with it.
// Thread safety: main actor only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "games/GameRandom.h"
#include "games/TimedQuestions.h"
#include "runtime/Task.h"

namespace velmarin {

class AppModel;

struct RushItem {
    std::string expression;
    std::string reading;                  // may be empty
    std::string answer;                   // the right meaning, trimmed
    std::vector<std::string> distractors;  // three wrong meanings as written, in the order drawn
    friend bool operator==(const RushItem&, const RushItem&) = default;
};

class VocabRush : public std::enable_shared_from_this<VocabRush> {
public:
    enum class Phase { loading, playing, gameOver };

    struct Entry {
        std::string expression, reading, meaning;
    };

    static constexpr const char* kBestKey = "velmarin_game_rush_best";
    static constexpr double kTickStep = 2.5;
    static constexpr int kLives = 3;
    static constexpr std::int64_t kSearchLimit = 40;
    static constexpr std::size_t kRetryAtMostWords = 3;
    static constexpr std::size_t kLessonMinimumItems = 4;
    static constexpr std::chrono::milliseconds kPause{900};
    static constexpr const char* kTooFewWords = "Bài này chưa đủ từ vựng để chơi.";

    using Services = TimedGameServices;
    explicit VocabRush(Services services);
    VocabRush(const VocabRush&) = delete;
    VocabRush& operator=(const VocabRush&) = delete;

    // The questions of `entries` in a random order (see the header).
    std::vector<RushItem> buildRounds(const std::vector<Entry>& entries);

    // --- State -------------------------------------------------------------------------------------
    Phase phase() const { return phase_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::vector<RushItem>& items() const { return items_; }
    std::size_t index() const { return index_; }
    const std::vector<std::string>& options() const { return options_; }
    const std::optional<std::string>& picked() const { return questions_.picked(); }
    double timeLeft() const { return questions_.timeLeft(); }
    std::int64_t score() const { return questions_.score(); }
    std::int64_t combo() const { return questions_.combo(); }
    int lives() const { return lives_; }
    std::int64_t best() const { return questions_.best(); }
    std::optional<std::int64_t> lessonNo() const { return lessonNo_; }
    bool showLessonPicker() const { return showLessonPicker_; }
    const GameHaptics& haptics() const { return questions_.haptics(); }
    bool isTicking() const { return questions_.isTicking(); }
    bool isPausing() const { return questions_.isPausing(); }
    const RushItem* current() const { return index_ < items_.size() ? &items_[index_] : nullptr; }

    // --- Operations --------------------------------------------------------------------------------
    // Loads the words (the level's, or the lesson's chosen now) and starts a game.
    runtime::Task<void> load();
    void start(std::vector<RushItem> items);
    void deal();
    void tick();
    void resolve(std::optional<std::string> picked);

    // --- The screen's events -----------------------------------------------------------------------
    void appear();     // rereads the best
    void disappear();  // ends the game's timer, pause and loads, and silences speech
    // The lesson picker sheet shown or taken away: the clock waits while it covers the game.
    void setShowLessonPicker(bool shown) {
        showLessonPicker_ = shown;
        questions_.cover(shown);
    }
    // Each of these answers the load it asks for; the screen runs it as a main-actor task.
    runtime::Task<void> pickLesson(std::int64_t lessonNo);  // the picker's cards are not used
    runtime::Task<void> clearLesson();
    runtime::Task<void> replay();  // "Chơi lại"

private:
    runtime::Task<void> loadFrom(std::optional<std::int64_t> lessonNo);
    void afterPause();
    void failLoad(std::string message);

    const std::shared_ptr<AppModel> app_;
    GameRandom random_;

    // Main actor only.
    Phase phase_ = Phase::loading;
    std::optional<std::string> error_;
    std::vector<RushItem> items_;
    std::size_t index_ = 0;
    std::vector<std::string> options_;
    int lives_ = kLives;
    std::optional<std::int64_t> lessonNo_;
    bool showLessonPicker_ = false;
    // The latest load's number: a load lands only while it is the latest (the screen going away
    // counts as a newer one).
    std::uint64_t loadToken_ = 0;
    // Last: its clock and pause call into the state above.
    TimedQuestions questions_;
};

}  // namespace velmarin
