#include "screens/exam/OMRScanView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AnswerSheet.h"
#include "TestRuntime.h"
#include "exam/OMRSheetGeometry.h"
#include "shell/design/VLTheme.h"
#include "ui/Inspector.h"

using namespace velmarin;
namespace vt = velmarin::testing;

namespace {

// The taking screen's part: the scan presented as a sheet, so its dismissal shows.
struct ExamWithScan {
    int questionCount = 0;
    std::function<void(const OMRAnswers&)> onApply{};
    struct State {
        bool scanning = true;
    };
    ui::View body(State& s) const {
        return ui::Text("Đề thi").sheet(ui::bind(s.scanning),
                                         OMRScanView{.questionCount = questionCount, .onApply = onApply});
    }
};

// An 800 × 1131 page with a pencil mark on each answer's bubble.
ui::Rgba8Image sheetWith(int questionCount, const OMRAnswers& answers) {
    ui::Rgba8Image page = ui::Rgba8Image::filled(800, 1131);
    const auto sheet = OMRSheetGeometry::of(1131, questionCount);
    for (const auto& [q, option] : answers) {
        const auto c = sheet.centre(q, option);
        const int r = sheet.radius + 2;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) {
                    std::uint8_t* p = page.pixel(c.x + dx, c.y + dy);
                    p[0] = p[1] = p[2] = 30;
                }
    }
    return page;
}

struct ScanFixture {
    vt::TestRuntime runtime;
    platform::FakeDocumentScanner scanner;
    std::vector<OMRAnswers> applied;
    std::unique_ptr<ui::Inspector> ui;

    explicit ScanFixture(int questionCount, bool supported = true) : scanner(supported) {
        ui = std::make_unique<ui::Inspector>(ExamWithScan{
            .questionCount = questionCount,
            .onApply = [this](const OMRAnswers& answers) { applied.push_back(answers); },
        });
        ui->put(std::shared_ptr<platform::DocumentScanner>(std::shared_ptr<void>(), &scanner));
    }
    bool sheetOpen() const { return !ui->sheets().empty(); }
    bool gridShown() const { return ui->hasId("omr-apply"); }
    std::string header() const {
        for (const ui::Node* n : ui->findAll(ui::Kind::text))
            if (n->text.starts_with("Nhận ")) return n->text;
        return {};
    }
    const ui::Node& apply() const { return ui->findId("omr-apply"); }
    std::string applyLabel() const { return ui->texts(apply()).front(); }
    bool selected(int q, int option) const {
        const ui::Node& bubble = ui->findId("omr-q" + std::to_string(q) + "-" + std::to_string(option));
        const auto& letter = bubble.children.front().node();
        return letter.modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>().fill == VLColor::seal;
    }
};

}  // namespace

// The camera first; the page it delivers pre-fills the grid with what was read.
TEST(OMRScanView, ScanFillsTheGrid) {
    ScanFixture f(30);
    EXPECT_EQ(f.scanner.presentations(), 1);
    EXPECT_FALSE(f.gridShown());

    OMRAnswers marked;
    for (int q = 0; q < 12; ++q) marked[q * 2 + 1] = q % 4;
    ASSERT_TRUE(f.scanner.deliver(sheetWith(30, marked)));
    f.ui->runUntilIdle();

    ASSERT_TRUE(f.gridShown());
    EXPECT_EQ(f.header(), "Nhận 12/30 ô — chạm ô sai để sửa");
    EXPECT_EQ(f.applyLabel(), "Áp dụng 12 câu đã nhận");
    EXPECT_TRUE(f.ui->isEnabled(f.apply()));
    for (int q = 0; q < 30; ++q) {
        SCOPED_TRACE(q);
        const auto found = marked.find(q);
        for (int option = 0; option < 4; ++option)
            EXPECT_EQ(f.selected(q, option), found != marked.end() && found->second == option);
        const ui::Node& number = f.ui->findText(std::to_string(q + 1));
        EXPECT_EQ(number.modifier<ui::mod::Foreground>()->color, found != marked.end() ? VLColor::ink : VLColor::inkSubtle);
    }
    // Two questions to a grid row, in index order.
    const ui::Node& grid = f.ui->find(ui::Kind::grid);
    EXPECT_EQ(grid.as<ui::GridData>().columns.size(), 2u);
    EXPECT_EQ(grid.children.size(), 30u);
    EXPECT_EQ(f.ui->findId("omr-q0-2").modifier<ui::mod::AccessibilityLabel>()->text, "Câu 1, đáp án C");
    EXPECT_EQ(f.ui->findId("omr-q29-3").modifier<ui::mod::AccessibilityLabel>()->text, "Câu 30, đáp án D");
}

TEST(OMRScanView, TapsToggleOrMoveAndApplyOnceThenClose) {
    ScanFixture f(5);
    f.scanner.deliver(sheetWith(5, {{0, 2}, {3, 1}}));
    f.ui->runUntilIdle();
    ASSERT_EQ(f.header(), "Nhận 2/5 ô — chạm ô sai để sửa");

    f.ui->tapId("omr-q0-2");  // the chosen bubble clears the question
    EXPECT_EQ(f.header(), "Nhận 1/5 ô — chạm ô sai để sửa");
    EXPECT_FALSE(f.selected(0, 2));
    f.ui->tapId("omr-q3-3");  // another bubble moves the choice
    EXPECT_EQ(f.header(), "Nhận 1/5 ô — chạm ô sai để sửa");
    EXPECT_TRUE(f.selected(3, 3));
    EXPECT_FALSE(f.selected(3, 1));
    f.ui->tapId("omr-q4-0");
    EXPECT_EQ(f.applyLabel(), "Áp dụng 2 câu đã nhận");
    EXPECT_TRUE(f.applied.empty());

    f.ui->tapId("omr-apply");
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0], (OMRAnswers{{3, 3}, {4, 0}}));
    EXPECT_FALSE(f.sheetOpen());
}

// "Quét lại" drops the page and every correction and opens the camera again.
TEST(OMRScanView, RescanStartsOver) {
    ScanFixture f(5);
    f.scanner.deliver(sheetWith(5, {{1, 1}}));
    f.ui->runUntilIdle();
    f.ui->tapId("omr-q2-0");
    f.ui->tapId("omr-rescan");
    EXPECT_FALSE(f.gridShown());
    EXPECT_EQ(f.scanner.presentations(), 2);

    f.scanner.deliver(ui::Rgba8Image::filled(800, 1131));  // a blank page reads nothing
    f.ui->runUntilIdle();
    EXPECT_EQ(f.header(), "Nhận 0/5 ô — chạm ô sai để sửa");
    EXPECT_FALSE(f.ui->isEnabled(f.apply()));
    EXPECT_FALSE(f.selected(1, 1));
    EXPECT_FALSE(f.selected(2, 0));
    EXPECT_TRUE(f.sheetOpen());
}

// Cancelling, a failure, Escape and the backdrop all close the sheet and apply nothing; a page that
// arrives after the sheet closed goes nowhere.
TEST(OMRScanView, EveryWayOutWithoutApplying) {
    struct Case { const char* name; std::function<void(ScanFixture&)> leave; };
    const Case cases[] = {
        {"camera cancelled", [](ScanFixture& f) { EXPECT_TRUE(f.scanner.cancel()); }},
        {"camera failed", [](ScanFixture& f) { EXPECT_TRUE(f.scanner.fail(Error{"decode", "cut short"})); }},
        {"escape", [](ScanFixture& f) { f.ui->pressKey("escape"); }},
        {"backdrop", [](ScanFixture& f) { f.ui->tapBackdrop(); }},
        {"the panel's cancel", [](ScanFixture& f) { f.ui->tapId("omr-scanner-cancel"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanFixture f(5);
        ASSERT_TRUE(f.sheetOpen());
        c.leave(f);
        f.ui->runUntilIdle();
        EXPECT_FALSE(f.sheetOpen());
        EXPECT_FALSE(f.scanner.isPresented());
        EXPECT_FALSE(f.scanner.deliver(sheetWith(5, {{0, 0}})));
        f.ui->runUntilIdle();
        EXPECT_TRUE(f.applied.empty());
    }
}

// Without a camera the grid is there at once, for entry by hand; "Quét lại" only clears it.
TEST(OMRScanView, WithoutACameraTheGridAtOnce) {
    ScanFixture f(5, false);
    EXPECT_EQ(f.scanner.presentations(), 0);
    ASSERT_TRUE(f.gridShown());
    EXPECT_EQ(f.header(), "Nhận 0/5 ô — chạm ô sai để sửa");
    EXPECT_FALSE(f.ui->isEnabled(f.apply()));
    f.ui->tapId("omr-q4-3");
    EXPECT_TRUE(f.ui->isEnabled(f.apply()));
    EXPECT_EQ(f.applyLabel(), "Áp dụng 1 câu đã nhận");
    f.ui->tapId("omr-rescan");
    EXPECT_TRUE(f.gridShown());
    EXPECT_EQ(f.scanner.presentations(), 0);
    EXPECT_EQ(f.header(), "Nhận 0/5 ô — chạm ô sai để sửa");

    ScanFixture none(0, false);
    EXPECT_EQ(none.header(), "Nhận 0/0 ô — chạm ô sai để sửa");
    EXPECT_TRUE(none.ui->findAll([](const ui::Node& n) {
        const auto* id = n.modifier<ui::mod::AccessibilityIdentifier>();
        return id && id->text.starts_with("omr-q");
    }).empty());
    EXPECT_FALSE(none.ui->isEnabled(none.apply()));
}

// The photo scanner's panel takes a photo file: a file that is no photo, or one the page could not
// send, is refused with its reason and the panel stays for another; a photo of the sheet (a JPEG turned
// sideways, as a phone stores it) fills the grid.
TEST(OMRScanView, ThePhotoPanelRefusesWhatItCannotReadAndReadsASheet) {
    vt::TestRuntime runtime;
    platform::PhotoDocumentScanner scanner;
    std::vector<OMRAnswers> applied;
    ui::Inspector ui(ExamWithScan{.questionCount = 5, .onApply = [&](const OMRAnswers& a) { applied.push_back(a); }});
    ui.put(std::shared_ptr<platform::DocumentScanner>(std::shared_ptr<void>(), &scanner));
    const auto refusal = [&] { return ui.hasId("omr-photo-error") ? ui.findId("omr-photo-error").text : std::string(); };

    ASSERT_TRUE(ui.hasId("omr-photo"));
    EXPECT_FALSE(ui.hasId("omr-apply"));
    ui.chooseFile(ui.findId("omr-photo"), std::vector<std::uint8_t>{'%', 'P', 'D', 'F', '-', '1', '.', '7'});
    ASSERT_TRUE(runtime.runUntil([&] { return !refusal().empty(); }));
    EXPECT_EQ(refusal(), "Tệp này không phải ảnh PNG hay JPEG.");
    EXPECT_TRUE(scanner.isPresented());

    ui.chooseFile(ui.findId("omr-photo"), fail("too-large", "past the cap"));
    EXPECT_EQ(refusal(), "Ảnh quá lớn (tối đa 32 MB) — hãy chọn ảnh nhỏ hơn.");

    // Photos with no answer sheet in them: nothing is read, the grid does not come, the reason shows.
    const auto plain = [](int width, int height, std::uint8_t grey) {
        ui::Rgba8Image picture = ui::Rgba8Image::filled(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) std::fill_n(picture.pixel(x, y), 3, grey);
        return picture;
    };
    // Dark on the bubbles' places, but no sheet printed around them: the reader alone would take them.
    const ui::Rgba8Image marksOnly = sheetWith(5, {{0, 2}, {1, 0}, {3, 3}});
    const std::pair<const char*, ui::Rgba8Image> noSheet[] = {
        {"a blank white page", plain(1200, 1600, 255)},
        {"a grey rectangle", plain(900, 600, 128)},
        {"marks without a sheet", marksOnly},
        {"an answer sheet of another exam", tools::drawAnswerSheet({.questionCount = 20, .answers = {}, .width = 800})},
    };
    for (const auto& [name, picture] : noSheet) {
        SCOPED_TRACE(name);
        ui.chooseFile(ui.findId("omr-photo"), tools::encodeAnswerSheet(picture, tools::SheetFormat::png, 0, false));
        ASSERT_TRUE(runtime.runUntil([&] { return !refusal().empty() && !ui.hasId("omr-apply"); }));
        runtime.runUntilIdle();
        EXPECT_EQ(refusal(), "Không tìm thấy phiếu trả lời của bài thi này trong ảnh — hãy chụp cả tờ phiếu, trên nền tối hơn phiếu.");
        EXPECT_FALSE(ui.hasId("omr-apply"));
        EXPECT_TRUE(scanner.isPresented());
    }
    EXPECT_TRUE(applied.empty());

    tools::AnswerSheetLayout sheet{.questionCount = 5, .answers = {}, .width = 1200, .sideways = true};
    sheet.answers[0] = {.mark = tools::SheetMark::full, .option = 2, .second = 0};
    sheet.answers[4] = {.mark = tools::SheetMark::full, .option = 1, .second = 0};
    auto photo = tools::renderAnswerSheet(sheet, tools::SheetFormat::jpeg);
    ASSERT_TRUE(photo);
    ui.chooseFile(ui.findId("omr-photo"), std::move(*photo));
    ASSERT_TRUE(runtime.runUntil([&] { return ui.hasId("omr-apply"); }));
    ui.render();
    EXPECT_TRUE(ui.hasText("Nhận 2/5 ô — chạm ô sai để sửa"));
    EXPECT_TRUE(applied.empty());
    ui.tapId("omr-apply");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], (OMRAnswers{{0, 2}, {4, 1}}));
}
