/*
 * Turns server words or lesson vocabulary cards into tatami cards, keeps them as a shuffled pool
 * and deals each board from the front of the pool. pick() scores against the target, removes a
 * rightly taken card from the pool only, and schedules endPause(), which either clears the target
 * to end the game or deals the next round. Loads are coroutines holding the game by shared_ptr;
 * the pause holds it weakly. The best score is offered after every right grab and reread on
 * appear().
 */
#include "games/KarutaGame.h"

#include <algorithm>

#include "appmodel/AppModel.h"
#include "runtime/MainActor.h"

namespace velmarin {

namespace {

// An empty gloss becomes "?", so a card's meaning is never empty.
std::string meaningOrQuestionMark(std::string meaning) { return meaning.empty() ? "?" : meaning; }

}  // namespace

KarutaGame::KarutaGame(std::shared_ptr<AppModel> app, std::shared_ptr<platform::DefaultsStore> defaults,
                       GameRandom random, GameVoice voice)
    : app_(std::move(app)), random_(std::move(random)), voice_(voice), best_(std::move(defaults), kBestKey) {}

std::vector<KarutaGame::Tatami> KarutaGame::cardsFromWords(const std::vector<VocabDTO>& words,
                                                           const std::string& glossLang) {
    std::vector<Tatami> cards;
    cards.reserve(words.size());
    for (const VocabDTO& word : words) {
        std::optional<std::string> picture;
        if (word.imageUrls && !word.imageUrls->empty()) picture = word.imageUrls->front();
        cards.push_back({"v" + std::to_string(word.id), word.expression, word.reading,
                         meaningOrQuestionMark(word.displayMeaning(glossLang)), std::move(picture)});
    }
    return cards;
}

std::vector<KarutaGame::Tatami> KarutaGame::cardsFromDeck(const std::vector<Card>& deck) {
    std::vector<Tatami> cards;
    for (const Card& card : deck)
        if (card.kind == CardKind::vocab)
            cards.push_back({card.itemKey, card.expression, card.reading, meaningOrQuestionMark(card.meaning), card.imagePath});
    return cards;
}

void KarutaGame::setPool(std::vector<Tatami> cards) {
    random_.shuffle(cards);
    pool_ = std::move(cards);
}

void KarutaGame::newRound() {
    // Below six cards the pool is reshuffled before each deal; at six or more its order is kept.
    // With 6 cards, for example, the board is all six in pool order.
    if (pool_.size() < kDeckSize) random_.shuffle(pool_);
    const std::size_t size = std::min(kDeckSize, pool_.size());
    board_.assign(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(size));
    // An empty pool leaves the round count, the target and the picked key as they were, and
    // nothing is spoken.
    if (board_.empty()) return;
    target_ = board_[random_.below(board_.size())];
    ++round_;
    pickedKey_.reset();
    speakTarget();
}

void KarutaGame::pick(const Tatami& card) {
    pickedKey_ = card.key;
    // Equality covers all five fields, not just the key.
    pickedRight_ = target_ == card;
    if (pickedRight_) {
        // With a streak of 3 the grab scores 10 + 6 = 16 and the streak becomes 4.
        score_ += 10 + 2 * streak_;
        ++streak_;
        best_.offer(score_);  // written at once when passed
        const Tatami taken = *target_;
        std::erase(pool_, taken);  // the board keeps it in view through the pause
        haptics_.tapMedium();
    } else {
        // A wrong grab leaves the pool alone, so the same target may come up again.
        streak_ = 0;
        haptics_.tapHeavy();
    }
    // Not cancelled by a reload: a pause that outlives one deals once more over the new pool. It does
    // not keep the game: once the screen has dropped it, nothing is dealt or spoken.
    runtime::MainActor::after(kPause, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->endPause();
    });
}

void KarutaGame::endPause() {
    // Under four cards left, clearing the target ends the game; the board stays as it was.
    if (pool_.size() < kMinDeck) target_.reset();
    else newRound();
}

void KarutaGame::hear() { speakTarget(); }

void KarutaGame::speakTarget() {
    if (target_) voice_.speak(target_->reading.empty() ? target_->text : target_->reading);
}

void KarutaGame::appear() { best_.reload(); }

void KarutaGame::disappear() { voice_.stop(); }

runtime::Task<void> KarutaGame::load() { return loading(shared_from_this()); }

// Score, streak and round are not touched here; only replay() zeroes them, before it loads.
runtime::Task<void> KarutaGame::loading(std::shared_ptr<KarutaGame> self) {
    self->loading_ = true;
    self->error_.reset();
    self->shortage_.reset();
    AppModel& app = *self->app_;
    const std::string level = app.selectedLevel();
    if (!self->lessonNo_) {
        auto search = runtime::onBackground([api = app.api(), level] {
            auto found = api->searchVocab("", level, kSearchLimit, false);
            // Too few at this level: every level instead, whatever that gives.
            if (found && found->size() < kMinDeck) found = api->searchVocab("", std::nullopt, kSearchLimit, false);
            return found;
        });
        auto found = co_await search;
        if (found) self->setPool(cardsFromWords(*found, app.glossLang()));
        else self->error_ = found.error().errorDescription();  // the pool stays as it was
    } else {
        auto fetch = app.lessonDeck(level, *self->lessonNo_);
        std::vector<Card> deck = co_await fetch;
        // The short pool is still installed, so a pause still pending then ends the game rather
        // than dealing.
        self->setPool(cardsFromDeck(deck));
        if (self->pool_.size() < kMinDeck) self->shortage_ = "Bài này chưa đủ từ vựng để chơi. Hãy chọn bài khác.";
    }
    // A round is dealt only when the load neither failed nor fell short.
    if (!self->error_ && !self->shortage_) self->newRound();
    self->loading_ = false;
}

runtime::Task<void> KarutaGame::retry() { return load(); }

runtime::Task<void> KarutaGame::replay() {
    // Zeroed at once, before the load's first await.
    score_ = 0;
    streak_ = 0;
    round_ = 0;
    return load();
}

runtime::Task<void> KarutaGame::pickLesson(std::int64_t lessonNo) {
    lessonNo_ = lessonNo;
    return load();
}

runtime::Task<void> KarutaGame::clearLesson() {
    lessonNo_.reset();
    return load();
}

}  // namespace velmarin
