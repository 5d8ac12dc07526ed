#pragma once
// KarutaGame: the state and rules of the karuta screen, which its view reads and drives. Up to six word
// cards are laid out, one of them (the target) is spoken and its meaning shown, and the learner grabs
// the matching card. A right grab scores 10 + 2 × the streak before it, grows the streak and takes every
// card equal to the target out of the pool; a wrong grab breaks the streak and leaves everything in
// place. After each grab a 0.6-s pause; then the game ends when fewer than four cards are left, else
// the next round is dealt. The best score is an integer in the defaults store, read each time the
// screen is shown and written at once whenever the running score passes it.
//
// The pool comes from the server's words of the selected level (a search that returns fewer than four
// is repeated once without a level, and whatever it gives is played) or from the vocabulary cards of a
// picked lesson (fewer than four is refused). A load keeps score, streak and round; only replay()
// zeroes them.
//
// Dealing: a pool of six or more keeps its order, so the next board after a right grab is the last
// one without the taken card plus the next card of the pool; a pool of four or five is reshuffled at
// every deal. The target is drawn uniformly from the board.
//
// Overlaps are not guarded, as the screen's flow allows them: loads may run side by side and the one
// finishing last decides the board; a pause that ends during or after a load deals again (or ends the
// game). The loads are tasks that hold the model, so the screen going away frees nothing they write to;
// the pause is a main-actor timer that does not hold it, so once the screen has dropped the model the
// pause deals and speaks nothing. Leaving silences the speech.
//
// Haptics: a medium tap for a right grab, a heavy one for a wrong grab (haptics(), which the view
// plays). Lifetime: the view holds it in a shared_ptr and runs its loads through the screen's
// lifetime; a load holds it for its own duration. Thread safety: main actor only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"
#include "models/Card.h"
#include "runtime/Task.h"
#include "games/GameBestScore.h"
#include "games/GameFeedback.h"
#include "games/GameRandom.h"
#include "system/DefaultsStore.h"

namespace velmarin {

class AppModel;

class KarutaGame : public std::enable_shared_from_this<KarutaGame> {
public:
    // One card, compared over all five fields.
    struct Tatami {
        std::string key;      // "v" + the word's id for server words; the card's item key for lesson words
        std::string text;     // the written word
        std::string reading;  // kana; may be empty
        std::string meaning;  // never empty: "?" stands in for a missing gloss
        std::optional<std::string> imagePath;
        friend bool operator==(const Tatami&, const Tatami&) = default;
    };

    static constexpr std::size_t kDeckSize = 6;
    static constexpr std::size_t kMinDeck = 4;
    static constexpr std::int64_t kSearchLimit = 40;
    static constexpr std::chrono::milliseconds kPause{600};
    static constexpr const char* kBestKey = "velmarin_game_karuta_best";

    // `defaults` keeps the best score; none keeps it for the game's life only.
    KarutaGame(std::shared_ptr<AppModel> app, std::shared_ptr<platform::DefaultsStore> defaults,
               GameRandom random = GameRandom(), GameVoice voice = GameVoice());
    KarutaGame(const KarutaGame&) = delete;
    KarutaGame& operator=(const KarutaGame&) = delete;

    // --- Building the pool (every entry a card, in order, duplicates kept; the caller shuffles) ------
    static std::vector<Tatami> cardsFromWords(const std::vector<VocabDTO>& words, const std::string& glossLang);
    static std::vector<Tatami> cardsFromDeck(const std::vector<Card>& deck);  // vocabulary cards only
    // Replaces the pool with the cards, shuffled.
    void setPool(std::vector<Tatami> cards);

    // --- State -------------------------------------------------------------------------------------
    const std::vector<Tatami>& pool() const { return pool_; }
    const std::vector<Tatami>& board() const { return board_; }
    const std::optional<Tatami>& target() const { return target_; }
    std::int64_t score() const { return score_; }
    std::int64_t streak() const { return streak_; }
    std::int64_t best() const { return best_.value(); }
    std::int64_t round() const { return round_; }
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    // A picked lesson with too few words to deal a round: no failure, so nothing to try again.
    const std::optional<std::string>& shortage() const { return shortage_; }
    const std::optional<std::string>& pickedKey() const { return pickedKey_; }
    bool pickedRight() const { return pickedRight_; }
    std::optional<std::int64_t> lessonNo() const { return lessonNo_; }
    bool showLessonPicker() const { return showLessonPicker_; }
    const GameHaptics& haptics() const { return haptics_; }

    // --- Rules -------------------------------------------------------------------------------------
    // Deals the next round from the pool and speaks its target; an empty pool deals nothing.
    void newRound();
    // The learner grabbed `card`: scores or breaks the streak, then pauses before the next round.
    void pick(const Tatami& card);
    // Speaks the target again: its reading, or its text when it has none.
    void hear();

    // --- Screen --------------------------------------------------------------------------------------
    // Builds a new pool from the level or the picked lesson and deals; score, streak and round stay.
    runtime::Task<void> load();
    void setShowLessonPicker(bool shown) { showLessonPicker_ = shown; }
    // Each of these answers the load it asks for; the screen runs it as a main-actor task.
    runtime::Task<void> retry();   // "Thử lại"
    runtime::Task<void> replay();  // "Chơi lại": score, streak and round start from 0 at once
    runtime::Task<void> pickLesson(std::int64_t lessonNo);  // the picker's cards are not used
    runtime::Task<void> clearLesson();

    // --- The screen's events -----------------------------------------------------------------------
    void appear();     // rereads the best
    void disappear();  // silences speech; the pending pause and loads run on while the model lives

private:
    static runtime::Task<void> loading(std::shared_ptr<KarutaGame> self);
    void endPause();
    void speakTarget();

    const std::shared_ptr<AppModel> app_;
    GameRandom random_;
    const GameVoice voice_;

    // Main actor only.
    std::vector<Tatami> pool_, board_;
    std::optional<Tatami> target_;
    std::int64_t score_ = 0, streak_ = 0, round_ = 0;
    GameBestScore best_;
    bool loading_ = true;
    std::optional<std::string> error_;
    std::optional<std::string> shortage_;
    std::optional<std::string> pickedKey_;
    bool pickedRight_ = false;
    std::optional<std::int64_t> lessonNo_;
    bool showLessonPicker_ = false;
    GameHaptics haptics_;
};

}  // namespace velmarin
