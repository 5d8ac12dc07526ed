/*
 * Implements the practice's operations: loading the kanji list from a level search or a lesson
 * deck, starting a kanji by fetching its strokes, judging each finished drag against the due
 * stroke's centre line, and the timed flash and demonstration. Each task is handed to a screen's
 * run together with shared_from_this(), so the practice stays alive while the task runs. The phase
 * moves from picking to loading in start(), to practicing in reset(), and to done in
 * finishUserStroke(); anotherKanji() returns it to picking. acceptedStrokes_ and rejectedStrokes_
 * are only ever incremented, so each judgement changes exactly one of them.
 */
#include "screens/writing/WriterPractice.h"

#include <algorithm>

#include "appmodel/AppModel.h"
#include "shell/ScreenLifetime.h"

namespace velmarin {

WriterPractice::WriterPractice(std::shared_ptr<AppModel> app, KanjiStrokeStore& strokeStore)
    : app_(std::move(app)), strokeStore_(strokeStore) {}

std::int64_t WriterPractice::headerStrokeCount() const {
    // A server entry's own count wins; lesson entries carry none, so the loaded data's count is
    // used instead, and 0 before any data.
    if (current_ && current_->strokes) return *current_->strokes;
    return data_ ? data_->strokeCount() : 0;
}

std::pair<std::int64_t, std::int64_t> WriterPractice::headerProgress() const {
    // Example: with 5 strokes and strokeIndex_ 2 this gives 3/5; after all 5 are accepted
    // strokeIndex_ is 5 and min keeps it at 5/5 rather than 6/5. Without data it reads 1/1.
    const std::int64_t total = data_ ? data_->strokeCount() : 1;
    return {std::min(strokeIndex_ + 1, total), total};
}

int WriterPractice::starCount(std::int64_t errors) {
    if (errors == 0) return 3;
    return errors <= 2 ? 2 : 1;
}

double WriterPractice::canvasSide(double offeredWidth, double offeredHeight) {
    // Example: offered 400 wide with 300 of height gives 300; 500 by 600 gives the 380 cap.
    return std::min({offeredWidth, offeredHeight, kMaxCanvasSide});
}

runtime::Task<void> WriterPractice::loadList() {
    // Cleared first so a retry hides the old message while the new load runs; the picker then
    // shows its loading view or the kept list.
    listError_.reset();
    if (!lessonNo_) {
        // The api handle and the level are captured by value, so a level change during the wait
        // does not alter this query.
        auto search = runtime::onBackground([api = app_->api(), level = level_] { return api->searchKanji("", level, kListLimit); });
        auto found = co_await search;
        if (!found) {
            listError_ = found.error().errorDescription();  // the list loaded before stays, hidden
            co_return;
        }
        std::vector<WriterKanji> list;
        list.reserve(found->size());
        for (const KanjiDTO& kanji : *found) list.push_back({kanji.ch, kanji.hanViet, kanji.strokes});
        kanjiList_ = std::move(list);
        // Said, not spun: an empty level would otherwise show the loading view for ever.
        if (kanjiList_.empty()) listError_ = "Chưa có kanji cấp " + level_ + " để luyện.";
        co_return;
    }
    // No failure branch here: the awaited deck is filtered to kanji cards, each with at most one
    // reading and no stroke count, so the header later falls back to the stroke data's count.
    auto load = app_->lessonDeck(level_, *lessonNo_);
    std::vector<Card> deck = co_await load;
    std::vector<WriterKanji> list;
    for (const Card& card : deck) {
        if (card.kind != CardKind::kanji) continue;
        WriterKanji entry{card.expression, {}, std::nullopt};
        if (card.hanViet) entry.hanViet.push_back(*card.hanViet);
        list.push_back(std::move(entry));
    }
    kanjiList_ = std::move(list);
    if (kanjiList_.empty()) listError_ = "Bài này không có kanji để luyện.";
}

runtime::Task<void> WriterPractice::start(WriterKanji kanji) {
    // Set before the fetch so the view shows its loading view at once.
    current_ = kanji;
    phase_ = Phase::loading;
    auto fetch = runtime::onBackground([&store = strokeStore_, ch = kanji.ch] { return store.strokes(ch); });
    auto strokes = co_await fetch;
    if (!strokes) {
        // The picker shows listError_ in place of the grid, so the message replaces the list until
        // the next load clears it.
        data_.reset();
        listError_ = "Chưa có dữ liệu nét cho " + kanji.ch;
        phase_ = Phase::picking;
        co_return;
    }
    data_ = std::move(*strokes);
    // Clears the previous kanji's progress, errors, points, hint and demonstration flags.
    reset();
    phase_ = Phase::practicing;
}

void WriterPractice::reset() {
    strokeIndex_ = 0;
    errors_ = 0;
    userPoints_.clear();
    animating_ = false;
    animProgress_ = 0;
    showHint_ = false;
    phase_ = Phase::practicing;
}

void WriterPractice::chooseLevel(const ScreenLifetime& screen, std::string level) {
    level_ = std::move(level);
    // lessonNo_ is left as is, so with a lesson chosen the reload reads that lesson's deck under
    // the new level.
    screen.run(shared_from_this(), loadList(), [] {});
}

void WriterPractice::pickLesson(const ScreenLifetime& screen, std::int64_t lessonNo) {
    lessonNo_ = lessonNo;
    screen.run(shared_from_this(), loadList(), [] {});
}

void WriterPractice::clearLesson(const ScreenLifetime& screen) {
    lessonNo_.reset();
    screen.run(shared_from_this(), loadList(), [] {});
}

void WriterPractice::tapKanji(const ScreenLifetime& screen, const WriterKanji& kanji) {
    screen.run(shared_from_this(), start(kanji), [] {});
}

void WriterPractice::anotherKanji() {
    // strokeIndex_ and errors_ stay until start() calls reset() once new strokes arrive.
    phase_ = Phase::picking;
    data_.reset();
    current_.reset();
}

void WriterPractice::dragChanged(ui::Point location) {
    // Drags outside practising or during a demonstration leave no points, so nothing from them
    // reaches the judge.
    if (drawsStroke()) userPoints_.push_back(location);
}

void WriterPractice::finishUserStroke(const ScreenLifetime& screen, double scale) {
    // A kanji without centre lines is never judged: its strokes are discarded and it cannot be finished.
    if (phase_ != Phase::practicing || !data_ || strokeIndex_ >= static_cast<std::int64_t>(data_->medians().size())) {
        userPoints_.clear();
        return;
    }
    std::vector<StrokePoint> drawn;
    drawn.reserve(userPoints_.size());
    // Example: side 380 gives scale 0.37109375, so a touch at (190, 95) becomes (512, 256) in the
    // 1024 stroke space.
    for (ui::Point p : userPoints_) drawn.push_back({p.x / scale, p.y / scale});
    // Only the due stroke's median is offered, which is what keeps the writing order strict.
    const StrokeJudgement verdict = judge_.judge(drawn, data_->medians()[static_cast<std::size_t>(strokeIndex_)]);
    if (verdict.ok) {
        ++strokeIndex_;
        if (strokeIndex_ >= data_->strokeCount()) phase_ = Phase::done;
        ++acceptedStrokes_;
    } else {
        ++errors_;
        flashWrong_ = true;
        showHint_ = true;
        ++rejectedStrokes_;
        // Each rejection starts its own 0.3 s timer, and whichever timer ends first clears
        // flashWrong_.
        screen.run(shared_from_this(), endFlashLater(), [] {});
    }
    // Cleared on both outcomes so the drawn line disappears and the next drag starts empty.
    userPoints_.clear();
}

runtime::Task<void> WriterPractice::endFlashLater() {
    co_await runtime::sleepFor(kFlashTime);
    // Only the flash ends; the hint turned on by the rejection stays.
    flashWrong_ = false;
}

void WriterPractice::animateStrokes(const ScreenLifetime& screen) {
    if (!data_ || animating_) return;
    animating_ = true;
    animProgress_ = 0;
    screen.run(shared_from_this(), demonstrate(data_->strokeCount()), [] {});
}

runtime::Task<void> WriterPractice::demonstrate(std::int64_t strokes) {
    // Runs to strokes inclusive: the view lights stroke i once progress exceeds i, so with 3
    // strokes the steps 0, 1, 2, 3 light none, then one, two and all, taking 1.8 s plus the 0.5 s
    // tail.
    for (std::int64_t i = 0; i <= strokes; ++i) {
        animProgress_ = static_cast<double>(i);
        co_await runtime::sleepFor(kDemonstrationStep);
    }
    co_await runtime::sleepFor(kDemonstrationTail);
    animating_ = false;
    // Back to 0 so unwritten strokes return to their faint colour.
    animProgress_ = 0;
}

}  // namespace velmarin
