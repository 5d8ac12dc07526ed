/*
 * Runs one vocabulary-rush game on the shared TimedQuestions rules. loadFrom gathers entries from
 * a lesson deck or a level search. buildRounds turns them into items with three distractors each,
 * start resets the run, and deal shuffles an item's options and asks it. A tap or a timeout
 * reaches resolve, which judges through questions_ and takes a life on a miss; afterPause then
 * deals the next item or ends the game. loadToken_ and endRun tie loads, ticks and pauses to the
 * latest run.
 */
#include "games/VocabRush.h"

#include <set>

#include "appmodel/AppModel.h"
#include "system/CaseMapping.h"
#include "system/Log.h"
#include "system/Normalization.h"
#include "system/Trimming.h"

namespace velmarin {

namespace {
std::string trimmed(const std::string& text) { return std::string(platform::trimSpacesAndTabs(text)); }

// Meanings that differ only in letter case or canonical form are one meaning.
std::string meaningKey(const std::string& meaning) {
    std::string lower = platform::lowercased(meaning);
    // When NFC normalization gives none, the lower-cased text is used as the key.
    return platform::nfc(lower).value_or(lower);
}
}  // namespace

VocabRush::VocabRush(Services services)
    : app_(std::move(services.app)),
      random_(std::move(services.random)),
      questions_({kTickStep, kPause}, std::move(services.defaults), kBestKey, services.speech, [this] { resolve(std::nullopt); }) {}

std::vector<RushItem> VocabRush::buildRounds(const std::vector<Entry>& entries) {
    std::vector<std::string> trimmedMeanings;
    trimmedMeanings.reserve(entries.size());
    for (const Entry& entry : entries) trimmedMeanings.push_back(trimmed(entry.meaning));

    // Items are built in a shuffled order of entry indices, so which of several entries sharing a
    // meaning becomes the item is random.
    std::vector<std::size_t> pool(entries.size());
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = i;
    random_.shuffle(pool);

    std::set<std::string> seen;
    std::vector<RushItem> rounds;
    for (std::size_t at : pool) {
        const std::string& meaning = trimmedMeanings[at];
        // Meanings of only spaces or tabs trim to empty and never become items.
        if (meaning.empty()) continue;
        // For meanings "Dog" and " dog", whichever comes second in the shuffled order is skipped,
        // since both give the key "dog".
        if (!seen.insert(meaningKey(meaning)).second) continue;
        std::vector<std::size_t> candidates;
        for (std::size_t other = 0; other < entries.size(); ++other)
            if (!sameAnswerText(trimmedMeanings[other], meaning)) candidates.push_back(other);
        // Only the first three shuffled candidates are used; with fewer than three the entry
        // yields no item.
        if (candidates.size() < 3) continue;
        random_.shuffle(candidates);
        // The answer is the trimmed meaning, while the distractors keep their untrimmed text.
        rounds.push_back({entries[at].expression, entries[at].reading, meaning,
                          {entries[candidates[0]].meaning, entries[candidates[1]].meaning, entries[candidates[2]].meaning}});
    }
    return rounds;
}

void VocabRush::failLoad(std::string message) {
    error_ = std::move(message);
    phase_ = Phase::gameOver;
}

runtime::Task<void> VocabRush::load() { return loadFrom(lessonNo_); }

runtime::Task<void> VocabRush::loadFrom(std::optional<std::int64_t> lessonNo) {
    auto self = shared_from_this();  // the load may outlive the screen
    // Each load takes a new token; a later load or disappear raises loadToken_, and every resume
    // below returns without touching state when its token is stale.
    const std::uint64_t token = ++loadToken_;
    phase_ = Phase::loading;
    error_.reset();
    // Ending the run here stops the old question's clock and cancels its pause while the words
    // load.
    questions_.endRun();
    std::vector<Entry> entries;
    if (lessonNo) {
        auto fetch = app_->lessonDeck(app_->selectedLevel(), *lessonNo);
        const std::vector<Card> deck = co_await fetch;
        if (token != loadToken_) co_return;
        for (const Card& card : deck)
            if (card.kind == CardKind::vocab) entries.push_back({card.expression, card.reading, card.meaning});
        auto built = buildRounds(entries);
        // A lesson must give at least four items, whereas the level path starts with any number.
        if (built.size() < kLessonMinimumItems) {
            failLoad(kTooFewWords);
            co_return;
        }
        start(std::move(built));
        co_return;
    }
    // The api and level are captured when the search starts, so a level change during the wait
    // does not alter this request.
    auto search = runtime::onBackground([api = app_->api(), level = app_->selectedLevel()] {
        return api->searchVocab("", level, kSearchLimit, false);
    });
    auto words = co_await search;
    if (token != loadToken_) co_return;
    // A failed first search skips the retry and reaches the error below; three or fewer words are
    // replaced by a search with no level, whatever it returns.
    if (words && words->size() <= kRetryAtMostWords) {
        auto again = runtime::onBackground([api = app_->api()] { return api->searchVocab("", std::nullopt, kSearchLimit, false); });
        words = co_await again;
        if (token != loadToken_) co_return;
    }
    if (!words) {
        platform::Log::info("games", "rush search failed: " + words.error().errorDescription());
        // The error text becomes error_ and the phase becomes gameOver, so the result card shows
        // it instead of a game.
        failLoad(words.error().errorDescription());
        co_return;
    }
    for (const VocabDTO& word : *words) entries.push_back({word.expression, word.reading, word.displayMeaning(app_->glossLang())});
    start(buildRounds(entries));  // none built: the game ends at once, without a message
}

void VocabRush::start(std::vector<RushItem> items) {
    // restart ends the old generation and zeroes score and combo before the new items replace the
    // old ones.
    questions_.restart();
    items_ = std::move(items);
    lives_ = kLives;
    index_ = 0;
    phase_ = Phase::playing;
    deal();
}

void VocabRush::deal() {
    const RushItem* item = current();
    // An empty item list makes current() null at index 0, so the game ends here with the clock
    // stopped.
    if (!item) {
        questions_.stopClock();
        phase_ = Phase::gameOver;
        return;
    }
    options_ = {item->answer};
    options_.insert(options_.end(), item->distractors.begin(), item->distractors.end());
    // The right answer is shuffled in with the three distractors, so its position changes from
    // question to question.
    random_.shuffle(options_);
    questions_.ask();
}

void VocabRush::tick() {
    // Ticks that arrive with no current item are ignored.
    if (current()) questions_.tick();
}

void VocabRush::resolve(std::optional<std::string> picked) {
    const RushItem* item = current();
    if (!item) return;
    const auto verdict =
        questions_.judge(picked, item->answer, item->reading.empty() ? item->expression : item->reading, [this] { afterPause(); });
    // A judge that returns none, for an already judged question, leaves lives alone; std::max
    // keeps lives at zero or above.
    if (verdict == TimedQuestions::Verdict::wrong) lives_ = std::max(0, lives_ - 1);
}

void VocabRush::afterPause() {
    // For example, at index 9 of 10 items, or with lives at 0, the phase becomes gameOver instead
    // of dealing.
    if (lives_ > 0 && index_ + 1 < items_.size()) {
        ++index_;
        deal();
    } else {
        phase_ = Phase::gameOver;
    }
}

void VocabRush::appear() { questions_.rereadBest(); }

void VocabRush::disappear() {
    // Raising the token makes any load still waiting drop its result.
    ++loadToken_;
    questions_.endRun();
    questions_.silence();
}

runtime::Task<void> VocabRush::pickLesson(std::int64_t lessonNo) {
    // The lesson number is stored before loading, so replay and later loads use it as well.
    lessonNo_ = lessonNo;
    return load();
}

runtime::Task<void> VocabRush::clearLesson() {
    // With no lesson set, the next load uses the level's search.
    lessonNo_.reset();
    return load();
}

runtime::Task<void> VocabRush::replay() { return load(); }

}  // namespace velmarin
