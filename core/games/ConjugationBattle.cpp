/*
 * Builds verbs from vocabulary through the conjugator and runs one battle over them. A load
 * fetches words, start shuffles them and resets hit points, and deal prepares a round.
 * TimedQuestions times and judges the round, calling resolve on a timeout and afterPause once the
 * pause ends; afterPause deals again or ends the battle. The visit_ snapshot taken when a load
 * starts is compared after every await, so a load outlived by disappear changes nothing.
 */
#include "games/ConjugationBattle.h"

#include <algorithm>
#include <set>

#include "appmodel/AppModel.h"
#include "system/Graphemes.h"
#include "system/Log.h"

namespace velmarin {

const std::array<ConjugationBattle::BattleForm, 10> ConjugationBattle::battleForms = {{
    {"te", "Thể て", "Nối câu, nhờ vả (~てください)"},
    {"ta", "Thể た", "Quá khứ ngắn (~たことがある)"},
    {"nai", "Thể ない", "Phủ định ngắn (~ないでください)"},
    {"nakatta", "Thể なかった", "Quá khứ phủ định ngắn"},
    {"potential", "Thể khả năng", "Có thể (~られる / ~る)"},
    {"volitional", "Thể ý chí", "Rủ rê, quyết tâm (~よう / ~おう)"},
    {"passive", "Thể bị động", "Bị/được (~られる / ~れる)"},
    {"causative", "Thể sai khiến", "Bắt/cho phép (~させる / ~せる)"},
    {"ba", "Thể điều kiện", "Nếu… thì… (~えば / ~れば)"},
    {"tara", "Thể たら", "Sau khi / nếu (~たら)"},
}};

namespace {
// The expression without its last character (a grapheme: a kana with a combining mark is one).
std::string withoutLastCharacter(const std::string& text) {
    // An empty expression gives an empty stem, so its top-up distractors are the bare endings.
    auto characters = platform::splitGraphemes(text);
    if (characters.empty()) return {};
    characters.pop_back();
    std::string stem;
    for (const auto& character : characters) stem += character;
    return stem;
}

bool hasVerbTag(const std::vector<std::string>& tags) {
    // Only the first letter is checked, so a bare "v" tag counts too.
    return std::any_of(tags.begin(), tags.end(), [](const std::string& tag) { return tag.starts_with("v"); });
}
}  // namespace

std::vector<ConjugationBattle::Verb> ConjugationBattle::buildVerbs(const std::vector<Word>& words) {
    std::vector<Verb> verbs;
    for (const Word& word : words) {
        if (!word.pos || !hasVerbTag(*word.pos)) continue;
        auto result = NativeCore::conjugate(word.expression, word.reading, *word.pos);
        if (!result) {
            platform::Log::debug("games", "no battle verb for " + word.expression + ": " + result.error().message);
            continue;
        }
        // A success with no result or an empty form list is skipped without a log line, unlike a
        // conjugator error.
        if (!*result || (*result)->forms.empty()) continue;
        Verb verb{word.expression, word.reading, word.meaning, (*result)->group, {}};
        for (const auto& form : (*result)->forms) verb.forms.emplace(form.name, form);  // the first of a name stays
        verbs.push_back(std::move(verb));
    }
    return verbs;
}

std::string ConjugationBattle::groupLabel(const std::string& group) {
    static const std::map<std::string, std::string> labels = {
        {"ichidan", "Động từ nhóm 2 (ichidan)"}, {"godan", "Động từ nhóm 1 (godan)"}, {"suru", "する (nhóm 3)"},
        {"kuru", "来る (nhóm 3)"}, {"aru", "ある (đặc biệt)"}, {"iku", "行く (ngoại lệ)"},
    };
    auto found = labels.find(group);
    return found == labels.end() ? group : found->second;
}

// The timeout callback judges the open round as unanswered, through the same path as a tap.
ConjugationBattle::ConjugationBattle(Services services)
    : app_(std::move(services.app)),
      random_(std::move(services.random)),
      questions_({kTickStep, kPause}, std::move(services.defaults), kBestKey, services.speech, [this] { resolve(std::nullopt); }) {}

std::vector<ConjugationBattle::Verb> ConjugationBattle::verbsOf(const std::vector<VocabDTO>& words) const {
    std::vector<Word> items;
    items.reserve(words.size());
    for (const VocabDTO& word : words)
        items.push_back({word.expression, word.reading, word.displayMeaning(app_->glossLang()), word.pos});
    return buildVerbs(items);
}

runtime::Task<void> ConjugationBattle::load() { return loadFrom(lessonNo_); }

runtime::Task<void> ConjugationBattle::loadFrom(std::optional<std::int64_t> lessonNo) {
    auto self = shared_from_this();  // the load may outlive the screen
    const std::uint64_t visit = visit_;
    phase_ = Phase::loading;
    // The old battle's ticker and pause stop before the fetch, so nothing runs while the phase is
    // loading.
    questions_.endRun();
    std::vector<Verb> built;
    if (lessonNo) {
        auto fetch = app_->lessonDeck(app_->selectedLevel(), *lessonNo);
        const std::vector<Card> deck = co_await fetch;
        if (visit != visit_) co_return;
        std::vector<Word> items;
        for (const Card& card : deck)
            if (card.kind == CardKind::vocab) items.push_back({card.expression, card.reading, card.meaning, card.pos});
        built = buildVerbs(items);
    } else {
        // The API handle and level are captured by value, so the background closure does not touch
        // this object.
        auto search = runtime::onBackground([api = app_->api(), level = app_->selectedLevel()] {
            return api->searchVocab("", level, kSearchLimit, false);
        });
        auto words = co_await search;
        if (visit != visit_) co_return;
        if (words) {
            built = verbsOf(*words);
            // The unlevelled search replaces the first result whatever it brings; if it fails, the
            // check below ends the battle and drops the verbs already built.
            if (built.size() < kMinimumVerbs) {
                auto again = runtime::onBackground([api = app_->api()] { return api->searchVocab("", std::nullopt, kSearchLimit, false); });
                words = co_await again;
                if (visit != visit_) co_return;
                if (words) built = verbsOf(*words);
            }
        }
        if (!words) {
            // The battle ends without a word: the result card keeps what it showed, "Chiến tiếp" tries again.
            platform::Log::info("games", "battle search failed: " + words.error().errorDescription());
            verbs_.clear();
            phase_ = Phase::over;
            co_return;
        }
    }
    // A lesson without verbs reaches start with an empty list, so deal's loop never runs and the
    // battle is over with victory false.
    start(std::move(built));
}

void ConjugationBattle::start(std::vector<Verb> built) {
    // The restart comes first, so the clock and score are fresh before the first deal asks a
    // question.
    questions_.restart();
    verbs_ = std::move(built);
    random_.shuffle(verbs_);
    verbIndex_ = 0;
    playerHp_ = kFullHp;
    bossHp_ = kFullHp;
    victory_ = false;
    phase_ = Phase::fighting;
    deal();
}

void ConjugationBattle::deal() {
    // Each verb is tried at most once per deal: verbs that all lack the ten forms end the battle.
    for (std::size_t tried = 0; tried < verbs_.size(); ++tried) {
        // verbIndex_ keeps counting across deals and wraps through the shuffled order; with 3
        // verbs, index 4 gives verb 1.
        const Verb& verb = verbs_[verbIndex_ % verbs_.size()];
        ++verbIndex_;
        std::vector<const BattleForm*> available;
        for (const BattleForm& row : battleForms)
            if (verb.forms.contains(row.key)) available.push_back(&row);
        if (available.empty()) continue;
        // The form is drawn uniformly among those this verb actually has.
        const BattleForm& row = *available[random_.below(available.size())];
        const std::string answer = verb.forms.at(row.key).expression;

        // The set drops duplicates, and texts canonically equal to the answer are left out, so the
        // answer appears only once.
        std::set<std::string> pool;
        for (const auto& [name, form] : verb.forms)
            if (!sameAnswerText(form.expression, answer)) pool.insert(form.expression);
        const std::string stem = withoutLastCharacter(verb.expression);
        // Each ending is added while the pool has at most 5 texts. A pool of 5 takes "て" and
        // reaches 6, and the remaining endings are skipped.
        for (const char* ending : kTopUpEndings)
            if (pool.size() <= kTopUpWhileAtMost) pool.insert(stem + ending);
        // A top-up text is often the very form asked (stem + "て" of an ichidan verb).
        std::erase_if(pool, [&](const std::string& text) { return sameAnswerText(text, answer); });

        // The set iterates in sorted order, so the distractors are shuffled before the first three
        // are taken.
        std::vector<std::string> distractors(pool.begin(), pool.end());
        random_.shuffle(distractors);
        std::vector<std::string> options{answer};
        options.insert(options.end(), distractors.begin(), distractors.begin() + std::min<std::size_t>(3, distractors.size()));
        random_.shuffle(options);

        round_ = Round{verb, row.key, row.label, row.hint, answer, std::move(options)};
        questions_.ask();
        return;
    }
    // Nothing was dealt, so the clock is stopped rather than left running on the previous round.
    questions_.stopClock();
    phase_ = Phase::over;  // no verbs, or none with a form to ask; `victory` keeps its value
}

void ConjugationBattle::tick() {
    // Before the first deal there is no round, and nothing is timed.
    if (round_) questions_.tick();
}

void ConjugationBattle::resolve(std::optional<std::string> picked) {
    if (!round_) return;
    const Verb& verb = round_->verb;
    // The verdict is neither right nor wrong for a round that was already judged, and then no hit
    // points change.
    const auto verdict = questions_.judge(picked, round_->answer, verb.reading.empty() ? verb.expression : verb.reading,
                                          [this] { afterPause(); });
    // The combo is read after judging. Four right answers in a row take the boss from 100 to 75,
    // 50, 12 and then 0. Five misses take the player from 100 to 0.
    if (verdict == TimedQuestions::Verdict::right)
        bossHp_ = std::max(0, bossHp_ - (questions_.combo() >= 3 ? kComboBossDamage : kBossDamage));
    else if (verdict == TimedQuestions::Verdict::wrong)
        playerHp_ = std::max(0, playerHp_ - kPlayerDamage);
}

void ConjugationBattle::afterPause() {
    // The boss is checked first, so a boss at 0 always gives a victory.
    if (bossHp_ <= 0) {
        victory_ = true;
        phase_ = Phase::over;
    } else if (playerHp_ <= 0) {
        victory_ = false;
        phase_ = Phase::over;
    } else {
        deal();
    }
}

void ConjugationBattle::appear() { questions_.rereadBest(); }

void ConjugationBattle::disappear() {
    // Bumping the visit makes every load still waiting return without landing.
    ++visit_;
    questions_.endRun();
    questions_.silence();
}

runtime::Task<void> ConjugationBattle::pickLesson(std::int64_t lessonNo) {
    // load reads lessonNo_ when it is called, so the lesson must be set first.
    lessonNo_ = lessonNo;
    return load();
}

runtime::Task<void> ConjugationBattle::clearLesson() {
    lessonNo_.reset();
    return load();
}

runtime::Task<void> ConjugationBattle::replay() { return load(); }

}  // namespace velmarin
