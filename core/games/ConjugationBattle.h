#pragma once
// ConjugationBattle: the rules and state of the conjugation battle, a timed boss fight over verb forms,
// which ConjugationBattleView draws and forwards taps to. Each round shows one verb in its dictionary
// form and names one of ten forms; four conjugated texts are offered for 7 s (70 ticks of 100/70 bar
// units, the 70th empties the bar). A right answer deals 25 to the boss (38 from the third in a row)
// and scores 100 + 20 × combo; a wrong one or a timeout costs the player 20. After every judged round
// a 1.0 s pause keeps it on screen, then the battle ends (boss at 0: victory; player at 0: defeat) or
// the next round is dealt, so a battle ends at the fourth right answer or the fifth miss.
// The clock, the judgement, the points and the pause are the timed games' shared rules (TimedQuestions);
// the clock waits while the lesson picker sheet covers the game.
//
// Material: the selected level's words (80; fewer than 8 verbs: one more search without a level,
// which replaces the first whatever it brings) or a picked lesson's vocabulary cards, made verbs by
// the conjugator (buildVerbs). A failed search ends in `over` with no verbs and no message; a lesson
// without verbs ends at once as a defeat with 0 points.
//
// Lifetime of a battle: every load, every start and the screen going away end the running battle's
// generation: its ticker stops and its pause never runs, so nothing is dealt, spoken or timed after
// the screen is gone, and a replay's first round is never advanced by the old pause. Two loads may
// overlap; the one that finishes last decides, but a load started before the screen went away lands
// nothing. A battle whose verbs all lack the ten forms ends instead of dealing for ever.
//
// Haptics: haptics().medium counts right answers, haptics().heavy wrong ones and timeouts (the view
// plays an impact per change). Speech: the verb's reading (its expression when the reading is empty)
// at every judgement. Best: "velmarin_game_battle_best" in the defaults store given, reread at each
// appearance and written whenever the score passes it.
//
// Lifetime: the view holds it in a shared_ptr; loads hold it while they wait, timers hold it weakly.
// Thread safety: main actor only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"
#include "games/GameRandom.h"
#include "games/TimedQuestions.h"
#include "native/NativeCore.h"
#include "runtime/Task.h"

namespace velmarin {

class AppModel;

class ConjugationBattle : public std::enable_shared_from_this<ConjugationBattle> {
public:
    struct Verb {
        std::string expression;  // the dictionary form as written
        std::string reading;     // may be empty
        std::string meaning;     // may be empty
        std::string group;       // the conjugator's group code
        std::map<std::string, NativeCore::ConjugatedForm> forms;  // by form name
    };

    struct Round {
        Verb verb;
        std::string formKey, formLabel, formHint;
        std::string answer;                // the asked form's expression
        std::vector<std::string> options;  // four texts, `answer` once
    };

    enum class Phase { loading, fighting, over };

    struct BattleForm {
        const char* key;
        const char* label;
        const char* hint;
    };
    // The ten forms a round can ask, in this order.
    static const std::array<BattleForm, 10> battleForms;

    // One word offered to buildVerbs; pos none: no tags at all.
    struct Word {
        std::string expression, reading, meaning;
        std::optional<std::vector<std::string>> pos;
    };

    static constexpr const char* kBestKey = "velmarin_game_battle_best";
    static constexpr double kTickStep = 100.0 / 70;
    static constexpr int kFullHp = 100;
    static constexpr int kBossDamage = 25, kComboBossDamage = 38, kPlayerDamage = 20;
    static constexpr std::int64_t kSearchLimit = 80;
    static constexpr std::size_t kMinimumVerbs = 8;
    static constexpr std::chrono::milliseconds kPause{1000};
    static constexpr std::array<const char*, 4> kTopUpEndings = {"て", "ない", "った", "れる"};
    static constexpr std::size_t kTopUpWhileAtMost = 5;

    // Verbs of the words that carry a tag starting with "v", through the conjugator with all their
    // tags; words it fails on or gives no forms for are passed over. Order kept, nothing merged.
    static std::vector<Verb> buildVerbs(const std::vector<Word>& words);
    // The Vietnamese label of a group code; an unknown code is its own label.
    static std::string groupLabel(const std::string& group);

    using Services = TimedGameServices;
    explicit ConjugationBattle(Services services);
    ConjugationBattle(const ConjugationBattle&) = delete;
    ConjugationBattle& operator=(const ConjugationBattle&) = delete;

    // --- State -------------------------------------------------------------------------------------
    Phase phase() const { return phase_; }
    const std::vector<Verb>& verbs() const { return verbs_; }
    std::size_t verbIndex() const { return verbIndex_; }
    const std::optional<Round>& round() const { return round_; }
    const std::optional<std::string>& picked() const { return questions_.picked(); }
    int playerHp() const { return playerHp_; }
    int bossHp() const { return bossHp_; }
    std::int64_t score() const { return questions_.score(); }
    std::int64_t combo() const { return questions_.combo(); }
    std::int64_t best() const { return questions_.best(); }
    double timeLeft() const { return questions_.timeLeft(); }
    bool victory() const { return victory_; }
    std::optional<std::int64_t> lessonNo() const { return lessonNo_; }
    bool showLessonPicker() const { return showLessonPicker_; }
    const GameHaptics& haptics() const { return questions_.haptics(); }
    bool isTicking() const { return questions_.isTicking(); }
    bool isPausing() const { return questions_.isPausing(); }

    // --- Operations --------------------------------------------------------------------------------
    // Loads the battle's verbs (the level's words, or the lesson's chosen now) and starts a battle.
    runtime::Task<void> load();
    // A new battle over `built`, in a random order, from full hit points.
    void start(std::vector<Verb> built);
    // The next verb's round, or the end when no verb has any of the ten forms.
    void deal();
    void tick();
    // The open round judged with the tapped text, or none for a timeout; ignored once judged.
    void resolve(std::optional<std::string> picked);

    // --- The screen's events -----------------------------------------------------------------------
    void appear();     // rereads the best
    void disappear();  // ends the battle's timer, pause and loads, and silences speech
    // The lesson picker sheet shown or taken away: the clock waits while it covers the game.
    void setShowLessonPicker(bool shown) {
        showLessonPicker_ = shown;
        questions_.cover(shown);
    }
    // Each of these answers the load it asks for; the screen runs it as a main-actor task.
    runtime::Task<void> pickLesson(std::int64_t lessonNo);  // the picker's cards are not used
    runtime::Task<void> clearLesson();                      // back to the level's words
    runtime::Task<void> replay();                           // "Chiến tiếp": a new battle, fresh words

private:
    runtime::Task<void> loadFrom(std::optional<std::int64_t> lessonNo);
    void afterPause();
    std::vector<Verb> verbsOf(const std::vector<VocabDTO>& words) const;

    const std::shared_ptr<AppModel> app_;
    GameRandom random_;

    // Main actor only.
    Phase phase_ = Phase::loading;
    std::vector<Verb> verbs_;
    std::size_t verbIndex_ = 0;
    std::optional<Round> round_;
    int playerHp_ = kFullHp;
    int bossHp_ = kFullHp;
    bool victory_ = false;
    std::optional<std::int64_t> lessonNo_;
    bool showLessonPicker_ = false;
    // Changes when the screen goes away: a load started before lands nothing.
    std::uint64_t visit_ = 0;
    // Last: its clock and pause call into the state above.
    TimedQuestions questions_;
};

}  // namespace velmarin
