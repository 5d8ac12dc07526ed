/*
 * Builds playable pairs from server kanji or from lesson cards, numbers and shuffles them, and
 * deals boards of up to four from the front of that list. pick() compares the two selections as
 * whole pairs: a match removes the pair by id from all three lists and deals again once the board
 * is empty, a miss flashes and schedules a reset. Loads are coroutines that hold the game by
 * shared_ptr, so they write state after each await even if the screen has let go; the miss reset
 * holds only a weak reference.
 */
#include "games/KanjiConnectGame.h"

#include <algorithm>
#include <set>

#include "appmodel/AppModel.h"
#include "runtime/MainActor.h"
#include "system/Trimming.h"

namespace velmarin {

namespace {

// The first Hán-Việt reading trimmed of spaces and tabs; empty when there is none.
std::string firstReading(const std::vector<std::string>& readings) {
    // Only the first reading counts: a blank first reading makes the entry unplayable even when
    // later readings are not blank.
    return readings.empty() ? std::string() : std::string(platform::trimSpacesAndTabs(readings.front()));
}

}  // namespace

KanjiConnectGame::KanjiConnectGame(std::shared_ptr<AppModel> app, GameRandom random, GameVoice voice)
    : app_(std::move(app)), random_(std::move(random)), voice_(voice) {}

std::vector<KanjiConnectGame::Pair> KanjiConnectGame::pairsFromKanji(const std::vector<KanjiDTO>& entries,
                                                                     const std::string& glossLang) {
    std::vector<Pair> kept;
    std::set<std::string> seen;
    for (const KanjiDTO& entry : entries) {
        std::string hanViet = firstReading(entry.hanViet);
        if (hanViet.empty()) continue;
        // Only an entry that can be played reserves its character: a later one may still bring it.
        if (!seen.insert(entry.ch).second) continue;
        std::string reading = !entry.onReadings.empty()    ? entry.onReadings.front()
                              : !entry.kunReadings.empty() ? entry.kunReadings.front()
                                                           : std::string();
        // The id stays 0 here; start() gives every pair its id.
        kept.push_back({0, entry.ch, std::move(hanViet), std::move(reading), entry.displayMeaning(glossLang)});
    }
    return kept;
}

std::vector<KanjiConnectGame::Pair> KanjiConnectGame::pairsFromCards(const std::vector<Card>& deck) {
    std::vector<Pair> kept;
    for (const Card& card : deck) {
        // A kanji card with no Hán-Việt value is skipped, like one whose value is blank.
        if (card.kind != CardKind::kanji || !card.hanViet) continue;
        std::string hanViet(platform::trimSpacesAndTabs(*card.hanViet));
        if (hanViet.empty()) continue;
        // Same-character cards become separate pairs here, told apart only by the ids start()
        // gives them.
        kept.push_back({0, card.expression, std::move(hanViet), card.reading, card.meaning});
    }
    return kept;
}

void KanjiConnectGame::start(std::vector<Pair> kept) {
    // Ids are assigned before the shuffle, so they record build order; being unique, they make
    // operator== tell apart pairs with identical text.
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i].id = static_cast<std::int64_t>(i);
    pairs_ = std::move(kept);
    random_.shuffle(pairs_);
    dealBoard();
}

void KanjiConnectGame::dealBoard() {
    // A short pool gives a short board: with 6 pairs the first board takes 4, and after it is
    // cleared pairs_ holds 2, so the next board has 2.
    const std::size_t size = std::min(kBoardSize, pairs_.size());
    left_.assign(pairs_.begin(), pairs_.begin() + static_cast<std::ptrdiff_t>(size));
    // right_ is copied before either shuffle, so both columns hold the same pairs, each in its own
    // order.
    right_ = left_;
    random_.shuffle(left_);
    random_.shuffle(right_);
}

bool KanjiConnectGame::isSelected(const Pair& pair, Side side) const {
    const std::optional<Pair>& selection = side == Side::kanji ? selectedKanji_ : selectedHanViet_;
    // An empty selection never equals a pair, so no tile of that side counts as selected.
    return selection == pair;
}

bool KanjiConnectGame::showsFlash(const Pair& pair, Side side) const {
    return flashWrong_ == side && isSelected(pair, side);
}

void KanjiConnectGame::pick(const Pair& pair, Side side) {
    std::optional<Pair>& selection = side == Side::kanji ? selectedKanji_ : selectedHanViet_;
    if (selection == pair) selection.reset();
    else selection = pair;
    if (!selectedKanji_ || !selectedHanViet_) return;

    // Whole-pair equality includes the id, so a match needs the very same pair on both sides, not
    // just equal text.
    if (*selectedKanji_ == *selectedHanViet_) {
        const Pair found = *selectedKanji_;
        ++matched_;
        ++streak_;
        const auto sameId = [&found](const Pair& p) { return p.id == found.id; };
        // Removing it from pairs_ as well keeps dealBoard() from dealing it again.
        std::erase_if(pairs_, sameId);
        std::erase_if(left_, sameId);
        std::erase_if(right_, sameId);
        speak(found);
        selectedKanji_.reset();
        selectedHanViet_.reset();
        // Matching the last pair empties pairs_ too, so no board is dealt and the game stands
        // over.
        if (left_.empty() && !pairs_.empty()) dealBoard();
        return;
    }
    streak_ = 0;
    ++mistakes_;
    flashWrong_ = Side::hanviet;  // the reading's tile flashes, whichever side was tapped last
    haptics_.tapHeavy();
    // Each miss's reset fires on its own, uncancelled, while the screen still holds the game.
    runtime::MainActor::after(kMissReset, [weak = weak_from_this()] {
        // The lock fails once the last shared_ptr to the game is gone, and the reset is then
        // skipped.
        if (auto self = weak.lock()) self->resetAfterMiss();
    });
}

void KanjiConnectGame::speak(const Pair& pair) {
    // The kanji alone, or the kanji, an ideographic comma and its reading.
    voice_.speak(pair.reading.empty() ? pair.kanji : pair.kanji + "、" + pair.reading);
}

// Clears whatever is selected then.
void KanjiConnectGame::resetAfterMiss() {
    flashWrong_.reset();
    selectedKanji_.reset();
    selectedHanViet_.reset();
}

// The coroutine takes the shared_ptr by value, so the game lives until the load finishes.
runtime::Task<void> KanjiConnectGame::load() { return loading(shared_from_this()); }

runtime::Task<void> KanjiConnectGame::loading(std::shared_ptr<KanjiConnectGame> self) {
    // Counters and selections are cleared before the await, while the previous board stays in
    // place until start() replaces it.
    self->loading_ = true;
    self->error_.reset();
    self->shortage_.reset();
    self->selectedKanji_.reset();
    self->selectedHanViet_.reset();
    self->matched_ = 0;
    self->streak_ = 0;
    self->mistakes_ = 0;
    AppModel& app = *self->app_;
    const std::string level = app.selectedLevel();
    if (!self->lessonNo_) {
        auto search = runtime::onBackground([api = app.api(), level] {
            auto found = api->searchKanji("", level, kSearchLimit);
            // Too little at this level: every level instead, whatever that gives.
            if (found && found->size() < kMinPairs) found = api->searchKanji("", std::nullopt, kSearchLimit);
            return found;
        });
        auto found = co_await search;
        if (!found) {
            self->error_ = found.error().errorDescription();  // the last game stays behind the message
            self->loading_ = false;
            co_return;
        }
        self->start(pairsFromKanji(*found, app.glossLang()));
        self->loading_ = false;
        co_return;
    }
    auto fetch = app.lessonDeck(level, *self->lessonNo_);
    std::vector<Card> deck = co_await fetch;
    std::vector<Pair> kept = pairsFromCards(deck);
    // The minimum applies only to lesson decks; a level search plays whatever its fallback
    // returned, and an empty result deals an empty board, which reads as a finished game.
    if (kept.size() < kMinPairs) {
        self->shortage_ = "Bài này chưa đủ kanji để chơi. Hãy chọn bài khác.";
        self->loading_ = false;
        co_return;
    }
    self->start(std::move(kept));
    self->loading_ = false;
}

runtime::Task<void> KanjiConnectGame::retry() { return load(); }

runtime::Task<void> KanjiConnectGame::replay() { return load(); }

runtime::Task<void> KanjiConnectGame::pickLesson(std::int64_t lessonNo) {
    lessonNo_ = lessonNo;
    return load();
}

runtime::Task<void> KanjiConnectGame::clearLesson() {
    lessonNo_.reset();
    return load();
}

void KanjiConnectGame::disappear() { voice_.stop(); }

}  // namespace velmarin
