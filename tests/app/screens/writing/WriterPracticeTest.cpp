// WriterPractice: the handwriting screen's flow and canvas rules over the real model on the local study
// server (kanji search, lesson decks, the installed stroke data), on the manual clock.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/writing/WriterPractice.h"
#include "shell/ScreenLifetime.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using Phase = WriterPractice::Phase;

namespace {

class WriterPracticeTest : public vt::ShellFixture {
protected:
    void SetUp() override {
        vt::ShellFixture::SetUp();
        strokes = std::make_unique<KanjiStrokeStore>(server->rootUrl(), 5s);
        writer = std::make_shared<WriterPractice>(model, *strokes);
    }
    void TearDown() override {
        writer.reset();
        vt::ShellFixture::TearDown();
    }

    // Runs one of the model's tasks to its end, serving the loop (replies arrive from the pool).
    void run(runtime::Task<void> task) {
        bool done = false;
        runtime::spawn([](runtime::Task<void> inner, bool& flag) -> runtime::Task<void> {
            co_await inner;
            flag = true;
        }(std::move(task), done));
        serveUntil([&] { return done; });
    }
    void load() { run(writer->loadList()); }
    void startKanji(const std::string& ch, std::optional<std::int64_t> count = std::nullopt) {
        run(writer->start({ch, {}, count}));
    }
    // Drags along the stroke's centre line on a canvas of `side` points, optionally from its end.
    void drawStroke(std::size_t stroke, double side, bool backwards = false) {
        const double scale = side / WriterPractice::kCanvasSpace;
        StrokePolyline median = writer->data()->medians().at(stroke);
        if (backwards) std::reverse(median.begin(), median.end());
        for (std::size_t i = 0; i + 1 < median.size(); ++i)
            for (int k = 0; k < 10; ++k) {
                const double t = k / 10.0;
                writer->dragChanged({(median[i].x + (median[i + 1].x - median[i].x) * t) * scale,
                                     (median[i].y + (median[i + 1].y - median[i].y) * t) * scale});
            }
        writer->dragChanged({median.back().x * scale, median.back().y * scale});
        writer->finishUserStroke(screen, scale);
    }

    ScreenLifetime screen;  // the handwriting screen's, which runs the practice's work
    std::unique_ptr<KanjiStrokeStore> strokes;
    std::shared_ptr<WriterPractice> writer;
};

std::vector<std::string> characters(const std::vector<WriterPractice::WriterKanji>& list) {
    std::vector<std::string> out;
    for (const auto& k : list) out.push_back(k.ch);
    return out;
}

}  // namespace

TEST_F(WriterPracticeTest, ListsTheLevelsKanjiAndKeepsThemWhenASearchFails) {
    load();
    const auto& request = server->lastRequest();
    EXPECT_EQ(request.path, "/api/v1/kanji/search");
    EXPECT_EQ(request.query, (QueryItems{{"q", ""}, {"limit", "60"}, {"level", "N5"}}));
    ASSERT_FALSE(writer->kanjiList().empty());
    EXPECT_EQ(writer->kanjiList().front(), (WriterPractice::WriterKanji{"日", {"NHẬT"}, 4}));
    const auto list = characters(writer->kanjiList());
    for (const char* ch : {"口", "曜", "駅"}) EXPECT_NE(std::find(list.begin(), list.end(), ch), list.end()) << ch;
    EXPECT_FALSE(writer->listError());
    EXPECT_EQ(writer->phase(), Phase::picking);

    server->stop();
    load();
    ASSERT_TRUE(writer->listError());
    EXPECT_EQ(writer->listError()->rfind("Lỗi kết nối: ", 0), 0u) << *writer->listError();
    EXPECT_EQ(characters(writer->kanjiList()), list);
}

TEST_F(WriterPracticeTest, ALessonsKanjiCardsAndALessonWithout) {
    writer->pickLesson(screen, 1);
    serveUntil([&] { return !writer->kanjiList().empty(); });
    EXPECT_EQ(characters(writer->kanjiList()), (std::vector<std::string>{"人", "日", "本", "学"}));
    for (const auto& entry : writer->kanjiList()) {
        EXPECT_LE(entry.hanViet.size(), 1u);
        EXPECT_FALSE(entry.strokes);
    }
    // The level changes, the lesson number stays.
    writer->chooseLevel(screen, "N4");
    serveUntil([&] { return characters(writer->kanjiList()) == std::vector<std::string>{"集"}; });
    EXPECT_EQ(writer->lessonNo(), 1);

    // A lesson load in flight alone: started (its message cleared), then served until it gives one.
    const auto loaded = [&] {
        runtime.runUntilIdle();
        serveUntil([&] { return writer->listError().has_value(); });
    };
    writer->pickLesson(screen, 3);  // N4 has no lesson 3
    loaded();
    EXPECT_EQ(writer->listError(), "Bài này không có kanji để luyện.");
    EXPECT_TRUE(writer->kanjiList().empty());
    writer->chooseLevel(screen, "N5");  // N5's lesson 3 holds vocabulary only
    loaded();
    EXPECT_EQ(writer->listError(), "Bài này không có kanji để luyện.");
    EXPECT_TRUE(writer->kanjiList().empty());
    EXPECT_EQ(writer->phase(), Phase::picking);
    writer->clearLesson(screen);  // the level's search again
    serveUntil([&] { return writer->kanjiList().size() > 10; });
    EXPECT_FALSE(writer->listError());

    writer->chooseLevel(screen, "N6");  // a level the server holds nothing of: said, not a spinner for ever
    loaded();
    EXPECT_EQ(writer->listError(), "Chưa có kanji cấp N6 để luyện.");
}

TEST_F(WriterPracticeTest, WritingKouAlongItsCentreLinesToDone) {
    startKanji("口", 3);
    ASSERT_EQ(writer->phase(), Phase::practicing);
    ASSERT_EQ(writer->data()->strokeCount(), 3);
    EXPECT_EQ(writer->headerProgress(), (std::pair<std::int64_t, std::int64_t>{1, 3}));
    for (std::size_t stroke = 0; stroke < 3; ++stroke) {
        drawStroke(stroke, 300);
        EXPECT_EQ(writer->strokeIndex(), static_cast<std::int64_t>(stroke + 1));
        EXPECT_TRUE(writer->userPoints().empty());
    }
    EXPECT_EQ(writer->phase(), Phase::done);
    EXPECT_EQ(writer->errors(), 0);
    EXPECT_EQ(writer->acceptedStrokes(), 3);  // a light tap for each, the last one too
    EXPECT_EQ(writer->rejectedStrokes(), 0);
    EXPECT_EQ(writer->headerProgress(), (std::pair<std::int64_t, std::int64_t>{3, 3}));
    EXPECT_EQ(WriterPractice::starCount(writer->errors()), 3);

    // In done, drags draw nothing and are not judged; "Làm lại" writes it again from the start.
    writer->dragChanged({10, 10});
    EXPECT_TRUE(writer->userPoints().empty());
    writer->finishUserStroke(screen, 300 / 1024.0);
    EXPECT_EQ(writer->errors(), 0);
    writer->reset();
    EXPECT_EQ(writer->phase(), Phase::practicing);
    EXPECT_EQ(writer->strokeIndex(), 0);
}

TEST_F(WriterPracticeTest, ARejectedStrokeFlashesAndLeavesTheHintOn) {
    startKanji("口");
    drawStroke(0, 380, /*backwards=*/true);
    EXPECT_EQ(writer->errors(), 1);
    EXPECT_EQ(writer->strokeIndex(), 0);
    EXPECT_TRUE(writer->flashWrong());
    EXPECT_TRUE(writer->showHint());
    EXPECT_EQ(writer->rejectedStrokes(), 1);  // the error notification
    runtime.advance(150ms);
    drawStroke(0, 380, true);  // a second rejection inside the first one's flash
    EXPECT_EQ(writer->errors(), 2);
    runtime.advance(149ms);
    EXPECT_TRUE(writer->flashWrong());
    runtime.advance(1ms);  // 0.3 s after the first rejection its task ends the flash
    EXPECT_FALSE(writer->flashWrong());

    drawStroke(0, 380);
    EXPECT_EQ(writer->strokeIndex(), 1);
    EXPECT_TRUE(writer->showHint());  // stays on for the next stroke
    writer->toggleHint();
    EXPECT_FALSE(writer->showHint());
    runtime.advance(1s);
    EXPECT_FALSE(writer->flashWrong());

    // "Kanji khác" keeps the counters until the next start clears them.
    writer->anotherKanji();
    EXPECT_EQ(writer->phase(), Phase::picking);
    EXPECT_FALSE(writer->data());
    EXPECT_EQ(writer->errors(), 2);
    startKanji("口");
    EXPECT_EQ(writer->errors(), 0);
    EXPECT_EQ(WriterPractice::starCount(2), 2);
}

TEST_F(WriterPracticeTest, TheDemonstrationTimelineAndADragEndedDuringIt) {
    writer->tapKanji(screen, {"口", {}, 3});  // as a tile does: in a task of its own
    serveUntil([&] { return writer->phase() == Phase::practicing; });
    EXPECT_EQ(writer->current()->ch, "口");
    writer->animateStrokes(screen);
    EXPECT_TRUE(writer->animating());
    runtime.runUntilIdle();
    struct Step {
        std::chrono::milliseconds at;
        double progress;
        bool animating;
    };
    const Step steps[] = {{0ms, 0, true}, {449ms, 0, true}, {450ms, 1, true}, {900ms, 2, true},
                          {1350ms, 3, true}, {2299ms, 3, true}, {2300ms, 0, false}};
    std::chrono::milliseconds now{0};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at.count());
        runtime.advance(step.at - now);
        now = step.at;
        EXPECT_EQ(writer->animProgress(), step.progress);
        EXPECT_EQ(writer->animating(), step.animating);
        if (step.at == 450ms) {
            writer->animateStrokes(screen);  // no second demonstration while one runs
            writer->dragChanged({100, 100});
            EXPECT_TRUE(writer->userPoints().empty());
            writer->finishUserStroke(screen, 380 / 1024.0);  // judged as an empty stroke: wrong
            EXPECT_EQ(writer->errors(), 1);
            EXPECT_TRUE(writer->flashWrong());
            EXPECT_EQ(writer->rejectedStrokes(), 1);
        }
    }

    // reset() ends it at once but not its task, which keeps stepping until its own end.
    writer->animateStrokes(screen);
    runtime.runUntilIdle();
    runtime.advance(900ms);
    writer->reset();
    EXPECT_FALSE(writer->animating());
    EXPECT_EQ(writer->animProgress(), 0);
    runtime.advance(450ms);
    EXPECT_EQ(writer->animProgress(), 3);
    runtime.advance(1400ms);
    EXPECT_FALSE(writer->animating());
    EXPECT_EQ(writer->animProgress(), 0);
}

// A demonstration started again after reset() runs beside the first one, which nothing stops: both
// write the progress, and each ends the demonstration when it ends, even while a later one runs.
TEST_F(WriterPracticeTest, OverlappingDemonstrationsEachEndIt) {
    startKanji("口");  // 3 strokes: a demonstration lasts 4 x 0.45 + 0.5 = 2.3 s
    writer->animateStrokes(screen);  // A, from 0 s
    runtime.runUntilIdle();
    runtime.advance(450ms);
    EXPECT_EQ(writer->animProgress(), 1);
    writer->reset();
    writer->animateStrokes(screen);  // B, from 0.45 s
    runtime.runUntilIdle();
    runtime.advance(450ms);
    EXPECT_EQ(writer->animProgress(), 1);  // A wrote 2, then B 1
    runtime.advance(1399ms);               // 2.299 s
    EXPECT_TRUE(writer->animating());
    runtime.advance(1ms);                  // A ends
    EXPECT_FALSE(writer->animating());
    EXPECT_EQ(writer->animProgress(), 0);
    writer->animateStrokes(screen);  // C, from 2.3 s, while B still runs
    runtime.runUntilIdle();
    runtime.advance(449ms);
    EXPECT_TRUE(writer->animating());
    runtime.advance(1ms);  // B ends at 2.75 s and ends C's demonstration with it
    EXPECT_FALSE(writer->animating());
    runtime.advance(3s);
    EXPECT_FALSE(writer->animating());
    EXPECT_EQ(writer->animProgress(), 0);
}

TEST_F(WriterPracticeTest, AKanjiWithoutStrokeDataGoesBackToThePickerForGood) {
    load();
    startKanji("☃");
    EXPECT_EQ(writer->phase(), Phase::picking);
    EXPECT_EQ(writer->listError(), "Chưa có dữ liệu nét cho ☃");
    EXPECT_EQ(writer->current()->ch, "☃");
    EXPECT_FALSE(writer->data());
    const std::size_t asked = server->seenRequests().size();
    load();  // the next list load clears the message
    EXPECT_FALSE(writer->listError());
    startKanji("☃");
    EXPECT_EQ(writer->listError(), "Chưa có dữ liệu nét cho ☃");
    EXPECT_EQ(server->seenRequests().size(), asked + 1);  // the list's search only: the failure is remembered
}

TEST_F(WriterPracticeTest, HeaderAndCanvasFigures) {
    startKanji("学");  // from a lesson: no count of its own
    EXPECT_EQ(writer->headerStrokeCount(), 8);
    EXPECT_EQ(writer->headerProgress(), (std::pair<std::int64_t, std::int64_t>{1, 8}));
    startKanji("曜", 18);
    EXPECT_EQ(writer->headerStrokeCount(), 18);
    writer->anotherKanji();
    EXPECT_EQ(writer->headerStrokeCount(), 0);
    EXPECT_EQ(writer->headerProgress(), (std::pair<std::int64_t, std::int64_t>{1, 1}));

    const std::pair<std::int64_t, int> stars[] = {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {5, 1}};
    for (auto [errors, count] : stars) EXPECT_EQ(WriterPractice::starCount(errors), count) << errors;
    EXPECT_EQ(WriterPractice::canvasSide(300, 900), 300);
    EXPECT_EQ(WriterPractice::canvasSide(500, 900), 380);
    EXPECT_EQ(WriterPractice::canvasSide(500, 260), 260) << "a short window's square keeps to its height";
}
