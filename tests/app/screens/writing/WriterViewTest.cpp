// The handwriting screen in the inspector over the real model on the local study server and its stroke
// data: the picker, strokes written by located drags on the measured canvas, the flash and the hint, the
// result card, and the shared lesson button.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/writing/WriterView.h"
#include "shell/design/VLTheme.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;

namespace {

class WriterViewTest : public vt::ShellFixture {
protected:
    void SetUp() override {
        vt::ShellFixture::SetUp();
        strokes = std::make_shared<KanjiStrokeStore>(server->rootUrl(), 5s);
        ui = std::make_unique<ui::Inspector>(vt::Gate<WriterView>{});
        ui->put(strokes);
        ui->put(model);
        waitFor("writer-kanji-口");
    }
    void TearDown() override {
        ui.reset();
        vt::ShellFixture::TearDown();
    }

    void waitFor(const std::string& identifier) {
        serveUntil([&] {
            ui->render();
            return ui->hasId(identifier);
        });
    }
    // Picks 口 and lets the page measure the practice area (a phone's height) and the canvas in it at `width`.
    void startKou(double width) {
        ui->tapId("writer-kanji-口");
        serveUntil([&] {
            ui->render();
            return !ui->findAll(ui::Kind::geometryReader).empty();
        });
        ASSERT_TRUE(ui->offerSize(ui->find(ui::Kind::geometryReader), {width, 700}));
        waitFor("writer-canvas");
        ASSERT_TRUE(ui->offerSize(ui->findId("writer-canvas"), {width, 0}));
        kou = *strokes->strokes("口");
    }
    // The centre line of `stroke` on a square of `side` points, every 10 units along it.
    std::vector<ui::Point> alongMedian(std::size_t stroke, double side, bool backwards = false) const {
        StrokePolyline median = kou->medians().at(stroke);
        if (backwards) std::reverse(median.begin(), median.end());
        const double scale = side / WriterPractice::kCanvasSpace;
        std::vector<ui::Point> points;
        for (std::size_t i = 0; i + 1 < median.size(); ++i)
            for (int k = 0; k < 10; ++k) {
                const double t = k / 10.0;
                points.push_back({(median[i].x + (median[i + 1].x - median[i].x) * t) * scale,
                                  (median[i].y + (median[i + 1].y - median[i].y) * t) * scale});
            }
        points.push_back({median.back().x * scale, median.back().y * scale});
        return points;
    }
    bool draw(const std::vector<ui::Point>& points) {
        return ui->dragThrough(ui->findId("writer-square"), points);
    }
    double squareSide() const {
        // The square's own frame, inside the one that centres it in the offered width.
        const auto frames = ui->findId("writer-square").modifiersOf<ui::mod::Frame>();
        return frames.empty() || !frames.front()->width ? 0 : *frames.front()->width;
    }
    std::size_t count(ui::Feedback feedback) const {
        return static_cast<std::size_t>(std::count_if(ui->haptics().begin(), ui->haptics().end(),
                                                      [&](const ui::HapticRecord& h) { return h.feedback == feedback; }));
    }
    std::size_t filledStars() const {
        return ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::image && n.symbol == "star.fill"; }).size();
    }
    bool flashing() const {
        return !ui->findAll([](const ui::Node& n) {
                      if (n.kind != ui::Kind::shape) return false;
                      const auto& shape = n.as<ui::ShapeData>();
                      return shape.stroke && shape.stroke->lineWidth == 3 && shape.strokeColor == VLColor::seal;
                  }).empty();
    }

    // Whether the page inks a drag on the square itself, as the canvas draws the learner's stroke.
    bool inked() const {
        const auto drags = ui->findId("writer-square").modifiersOf<ui::mod::LocatedDrag>();
        return !drags.empty() && drags.front()->ink && drags.front()->ink->color == VLColor::seal &&
               drags.front()->ink->style.lineWidth == 10 && drags.front()->ink->style.lineCap == ui::LineCap::round;
    }

    std::shared_ptr<KanjiStrokeStore> strokes;
    std::unique_ptr<ui::Inspector> ui;
    std::optional<KanjiStrokeData> kou;
};

}  // namespace

TEST_F(WriterViewTest, KouWrittenByDragsOnTheMeasuredCanvasEndsPerfect) {
    EXPECT_TRUE(ui->hasText("Bài"));
    EXPECT_FALSE(ui->hasText("Về deck cả level"));
    startKou(500);
    EXPECT_EQ(squareSide(), 380) << "a wider offer gives a 380-point square";
    // A short practice area (a phone held sideways): the square keeps to the height left under the
    // header (the area's padding, the header and the space under it: 64 points).
    ASSERT_TRUE(ui->offerSize(ui->find(ui::Kind::geometryReader), {500, 300}));
    EXPECT_EQ(squareSide(), 236);
    ASSERT_TRUE(ui->offerSize(ui->find(ui::Kind::geometryReader), {500, 700}));
    ASSERT_TRUE(ui->offerSize(ui->findId("writer-canvas"), {300, 0}));
    EXPECT_EQ(squareSide(), 300);
    EXPECT_TRUE(ui->hasText("3 nét"));
    EXPECT_TRUE(ui->hasText("Nét 1/3"));
    EXPECT_TRUE(ui->isEnabled(ui->findText("Gợi ý")));

    for (std::size_t stroke = 0; stroke < 3; ++stroke) {
        SCOPED_TRACE(stroke);
        ASSERT_TRUE(draw(alongMedian(stroke, 300)));
        EXPECT_FALSE(ui->hasId("writer-user-stroke")) << "the stroke judged is cleared";
    }
    EXPECT_EQ(count(ui::Feedback::impact(ui::Feedback::ImpactWeight::light)), 3u);
    EXPECT_EQ(count(ui::Feedback::error()), 0u);
    EXPECT_TRUE(ui->hasText("Nét 3/3"));
    ASSERT_TRUE(ui->hasId("writer-result"));
    EXPECT_TRUE(ui->hasText("Hoàn hảo — không lỗi nét nào!"));
    EXPECT_EQ(filledStars(), 3u);
    EXPECT_FALSE(ui->isEnabled(ui->findText("Gợi ý")));
    EXPECT_TRUE(ui->isEnabled(ui->findText("Xem mẫu")));

    // Done: a drag draws nothing (the page inks none) and is not judged; "Làm lại" writes it again.
    EXPECT_FALSE(inked());
    draw({{10, 10}, {200, 200}});
    EXPECT_TRUE(ui->hasText("Hoàn hảo — không lỗi nét nào!"));
    ui->tap("Làm lại");
    EXPECT_FALSE(ui->hasId("writer-result"));
    EXPECT_TRUE(ui->hasText("Nét 1/3"));
    ui->tap("Kanji khác");
    waitFor("writer-kanji-口");
}

TEST_F(WriterViewTest, RejectedStrokesFlashTheFrameAndOutlineTheNextStroke) {
    startKou(358);
    ASSERT_TRUE(draw(alongMedian(0, 358, /*backwards=*/true)));
    EXPECT_TRUE(flashing());
    EXPECT_TRUE(ui->hasId("writer-hint"));
    EXPECT_EQ(count(ui::Feedback::error()), 1u);
    ui->advance(299ms);
    EXPECT_TRUE(flashing());
    ui->advance(1ms);
    EXPECT_FALSE(flashing());

    // A tap without movement is a stroke of one point, judged (and rejected) like any other.
    ASSERT_TRUE(draw({{179, 179}}));
    EXPECT_EQ(count(ui::Feedback::error()), 2u);
    ui->advance(300ms);

    for (std::size_t stroke = 0; stroke < 3; ++stroke) ASSERT_TRUE(draw(alongMedian(stroke, 358)));
    EXPECT_TRUE(ui->hasText("Viết xong — 2 nét cần viết lại đúng hơn."));
    EXPECT_EQ(filledStars(), 2u);
    EXPECT_FALSE(ui->hasId("writer-hint")) << "no hint once done";

    // During the demonstration "Xem mẫu" is disabled, the page inks no stroke and a drag counts as a
    // wrong stroke.
    ui->tap("Làm lại");
    EXPECT_TRUE(inked());
    ui->tap("Xem mẫu");
    EXPECT_FALSE(ui->isEnabled(ui->findText("Xem mẫu")));
    EXPECT_FALSE(inked());
    ASSERT_TRUE(draw(alongMedian(0, 358)));
    EXPECT_EQ(count(ui::Feedback::error()), 3u);
    ui->advance(3s);
    EXPECT_TRUE(ui->isEnabled(ui->findText("Xem mẫu")));
    EXPECT_TRUE(inked());
}

TEST_F(WriterViewTest, TheLessonButtonPicksALessonAndGoesBackToTheLevel) {
    ui->tapId("game-lesson-picker");
    ASSERT_EQ(ui->sheets().size(), 1u);
    waitFor("lesson-pick-1");
    ui->tapId("lesson-pick-1");
    serveUntil([&] {
        ui->render();
        return ui->hasText("Bài 1") && !ui->hasId("writer-kanji-口");
    });
    EXPECT_TRUE(ui->sheets().empty());
    EXPECT_TRUE(ui->hasId("writer-kanji-人"));
    const auto clear = ui->findAll([](const ui::Node& n) {
        const auto* label = n.modifier<ui::mod::AccessibilityLabel>();
        return n.kind == ui::Kind::button && label && label->text == "Về deck cả level";
    });
    ASSERT_EQ(clear.size(), 1u);
    ui->tap(*clear.front());
    waitFor("writer-kanji-口");
    EXPECT_TRUE(ui->hasText("Bài"));
    EXPECT_FALSE(ui->hasText("Bài 1"));
}
