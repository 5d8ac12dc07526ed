#pragma once
// KanjiConnectGame: the state and rules of the kanji connect screen, which its view reads and drives.
// A board shows up to four kanji in the left column and their Hán-Việt readings, shuffled apart, in the
// right one; the learner taps a kanji and a reading, a right pair leaves the board, and a new board is
// dealt when one is cleared while pairs remain. The pairs come from the server's kanji of the selected
// level (a search that returns fewer than four entries is repeated once without a level, and whatever
// it gives is played) or from the kanji cards of a picked lesson (fewer than four pairs is refused).
//
// Invariants: `left` and `right` hold the same pairs (the board), each in its own order; every board
// pair is in `pairs`; a matched pair leaves all three at once. The game is over when `pairs` is empty.
// A miss flashes the Hán-Việt side whichever side was tapped last; 0.4 s later its reset clears the
// flash and both selections, whatever happened meanwhile (several resets may be pending).
//
// Overlaps are not guarded, as the screen's flow allows them: loads may run side by side and the one
// finishing last leaves its game, counters and `loading`; a miss's reset may fire after a new load
// started. The loads are tasks that hold the model, so the screen going away frees nothing they write
// to; the reset is a main-actor timer that does not hold it and does nothing once the screen has
// dropped the model. Leaving silences the speech. There is no best score.
//
// Haptics: a heavy tap for each miss (haptics(), which the view plays); a match taps nothing.
// Lifetime: the view holds it in a shared_ptr and runs its loads through the screen's lifetime; a load
// holds it for its own duration.
// Thread safety: main actor only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"
#include "models/Card.h"
#include "runtime/Task.h"
#include "games/GameFeedback.h"
#include "games/GameRandom.h"

namespace velmarin {

class AppModel;

class KanjiConnectGame : public std::enable_shared_from_this<KanjiConnectGame> {
public:
    struct Pair {
        std::int64_t id = 0;  // place in the order the game's pairs were built; unique within a game
        std::string kanji;
        std::string hanViet;  // trimmed, never empty
        std::string reading;  // may be empty
        std::string meaning;  // carried along; no view of this game shows it
        friend bool operator==(const Pair&, const Pair&) = default;
    };
    enum class Side { kanji, hanviet };

    static constexpr std::size_t kBoardSize = 4;
    static constexpr std::size_t kMinPairs = 4;
    static constexpr std::int64_t kSearchLimit = 50;
    static constexpr std::chrono::milliseconds kMissReset{400};

    KanjiConnectGame(std::shared_ptr<AppModel> app, GameRandom random = GameRandom(), GameVoice voice = GameVoice());
    KanjiConnectGame(const KanjiConnectGame&) = delete;
    KanjiConnectGame& operator=(const KanjiConnectGame&) = delete;

    // --- Building a game (ids are given by start) ---------------------------------------------------
    // Skips an entry without a first Hán-Việt reading (empty or blank after trimming spaces and tabs);
    // a character is taken by the first entry that passes that test, later ones with it are skipped.
    // The reading is the first on-reading, else the first kun-reading, else empty.
    static std::vector<Pair> pairsFromKanji(const std::vector<KanjiDTO>& entries, const std::string& glossLang);
    // The kanji cards with a non-blank Hán-Việt reading, in deck order; repeated characters stay.
    static std::vector<Pair> pairsFromCards(const std::vector<Card>& deck);
    // Numbers the pairs in the order given, shuffles them and deals the first board.
    void start(std::vector<Pair> kept);
    // The next board: the first four pairs of `pairs`, shuffled into each column independently.
    void dealBoard();

    // --- State -------------------------------------------------------------------------------------
    const std::vector<Pair>& pairs() const { return pairs_; }
    const std::vector<Pair>& left() const { return left_; }
    const std::vector<Pair>& right() const { return right_; }
    const std::optional<Pair>& selectedKanji() const { return selectedKanji_; }
    const std::optional<Pair>& selectedHanViet() const { return selectedHanViet_; }
    std::optional<Side> flashWrong() const { return flashWrong_; }
    std::int64_t matched() const { return matched_; }
    std::int64_t streak() const { return streak_; }
    std::int64_t mistakes() const { return mistakes_; }
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    // A picked lesson with too few kanji to deal a board: no failure, so nothing to try again.
    const std::optional<std::string>& shortage() const { return shortage_; }
    std::optional<std::int64_t> lessonNo() const { return lessonNo_; }
    bool showLessonPicker() const { return showLessonPicker_; }
    const GameHaptics& haptics() const { return haptics_; }

    // A tile is selected when its side's selection is its pair; it flashes when selected and its side
    // is the flashing one.
    bool isSelected(const Pair& pair, Side side) const;
    bool showsFlash(const Pair& pair, Side side) const;

    // --- Input, as the view forwards it ------------------------------------------------------------
    // Toggles the tapped side's selection; with both sides selected, a match or a miss.
    void pick(const Pair& pair, Side side);
    // Loads a new game from the level or the picked lesson; counters and selections start afresh.
    runtime::Task<void> load();
    void setShowLessonPicker(bool shown) { showLessonPicker_ = shown; }
    // Each of these answers the load it asks for; the screen runs it as a main-actor task.
    runtime::Task<void> retry();   // "Thử lại"
    runtime::Task<void> replay();  // "Ván mới": the same source, the same lesson
    runtime::Task<void> pickLesson(std::int64_t lessonNo);  // the picker's cards are not used
    runtime::Task<void> clearLesson();

    // --- The screen's events -----------------------------------------------------------------------
    void disappear();  // silences speech; the pending reset and loads run on

private:
    static runtime::Task<void> loading(std::shared_ptr<KanjiConnectGame> self);
    void resetAfterMiss();
    void speak(const Pair& pair);

    const std::shared_ptr<AppModel> app_;
    GameRandom random_;
    const GameVoice voice_;

    // Main actor only.
    std::vector<Pair> pairs_, left_, right_;
    std::optional<Pair> selectedKanji_, selectedHanViet_;
    std::optional<Side> flashWrong_;
    std::int64_t matched_ = 0, streak_ = 0, mistakes_ = 0;
    bool loading_ = true;
    std::optional<std::string> error_;
    std::optional<std::string> shortage_;
    std::optional<std::int64_t> lessonNo_;
    bool showLessonPicker_ = false;
    GameHaptics haptics_;
};

}  // namespace velmarin
