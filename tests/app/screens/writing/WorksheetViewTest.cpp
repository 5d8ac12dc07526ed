// The worksheet screen in the inspector over an AppModel on the local study server: the level's kanji
// and the all-levels second try, paging to the ends, the error view and its retry, the preview drawn
// per page at the width offered, and the export into the temporary folder with its share link.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/writing/WorksheetView.h"
#include "system/RunFolder.h"

namespace velmarin::testing {
namespace {

namespace fs = std::filesystem;

struct InStack {
    ui::View body() const { return ui::NavigationStack(ui::View(WorksheetView{})); }
};

class WorksheetScreen : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
    }
    void TearDown() override {
        ui.reset();
        ::unsetenv("TMPDIR");
        ShellFixture::TearDown();
    }
    const WorksheetView::State& state() {
        auto found = ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(WorksheetView); });
        return ui->state<WorksheetView::State>(*found.at(0));
    }
    void renderUntil(const std::function<bool()>& done) {
        serveUntil([&] {
            ui->render();
            return done();
        });
    }
    void open() {
        ui = show(InStack{});
        renderUntil([&] { return !state().loading; });
    }
    // The page measures the preview's width; the page's drawing lands.
    void offerWidth(double width) {
        for (const ui::Node* reader : ui->findAll(ui::Kind::geometryReader)) ui->offerSize(*reader, {width, 600});
        renderUntil([&] { return state().preview && ui->hasId("worksheet-preview"); });
    }
    bool disabled(const std::string& id) {
        const auto* off = ui->findId(id).modifier<ui::mod::Disabled>();
        return off && off->disabled;
    }
    std::vector<std::string> levelsAsked() {
        std::vector<std::string> levels;
        for (const auto& request : AppModelFixture::requestsTo("kanji/search")) {
            const auto at = request.target.find("level=");
            levels.push_back(at == std::string::npos ? "" : request.target.substr(at + 6, 2));
        }
        return levels;
    }

    TempFolder temporary;
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(WorksheetScreen, PagesThroughTheLevelsKanjiToTheEnds) {
    model->selectLevel("N5");
    open();
    EXPECT_EQ(levelsAsked(), std::vector<std::string>{"N5"});
    ASSERT_TRUE(ui->hasId("worksheet"));
    EXPECT_TRUE(ui->hasText("Phiếu luyện viết N5"));
    EXPECT_TRUE(ui->hasText("Bố cục 5 chữ/trang · 18 chữ · lưới Mễ tự cách"));
    EXPECT_EQ(ui->texts(ui->findId("worksheet-page")), std::vector<std::string>{"1/4"});
    EXPECT_TRUE(disabled("worksheet-previous"));
    EXPECT_FALSE(disabled("worksheet-export"));

    for (int i = 0; i < 3; ++i) ui->tapId("worksheet-next");
    ui->render();
    EXPECT_EQ(ui->texts(ui->findId("worksheet-page")), std::vector<std::string>{"4/4"});
    EXPECT_TRUE(disabled("worksheet-next"));
    ui->tapId("worksheet-next");  // disabled: stays on the last page
    ui->render();
    EXPECT_EQ(state().page, 3);
    ui->tapId("worksheet-previous");
    ui->render();
    EXPECT_EQ(ui->texts(ui->findId("worksheet-page")), std::vector<std::string>{"3/4"});
}

TEST_F(WorksheetScreen, ALevelWithoutKanjiTriesEveryLevelOnce) {
    model->selectLevel("N6");  // every level of the sample has kanji: one the server does not know
    open();
    EXPECT_EQ(levelsAsked(), (std::vector<std::string>{"N6", ""}));
    EXPECT_TRUE(ui->hasText("Phiếu luyện viết")) << "a level that is not N5…N1 is printed nowhere";
    EXPECT_TRUE(ui->hasText("Bố cục 5 chữ/trang · 36 chữ · lưới Mễ tự cách"));
    EXPECT_EQ(ui->texts(ui->findId("worksheet-page")), std::vector<std::string>{"1/8"});
}

TEST_F(WorksheetScreen, AFailedLoadShowsItsErrorUntilARetrySucceeds) {
    model->selectLevel("N5");
    stopServer();
    open();
    ASSERT_TRUE(ui->hasId("worksheet-retry"));
    EXPECT_TRUE(ui->hasText("Không tải được"));
    EXPECT_TRUE(state().error && !state().error->empty()) << "the failure's own text is the description";
    EXPECT_FALSE(ui->hasId("worksheet"));

    startServer();
    ui->tapId("worksheet-retry");
    renderUntil([&] { return !state().loading && !state().error; });
    EXPECT_TRUE(ui->hasId("worksheet"));
    EXPECT_FALSE(state().error);
    EXPECT_EQ(state().kanjis.size(), 18u);
}

TEST_F(WorksheetScreen, ThePreviewIsDrawnPerPageAtTheOfferedWidth) {
    model->selectLevel("N5");
    open();
    ASSERT_EQ(ui->findAll(ui::Kind::geometryReader).size(), 1u);
    EXPECT_FALSE(ui->hasId("worksheet-preview")) << "no width measured yet";

    // The page is drawn at 794 wide and scaled to the width less the margins.
    for (double width : {390.0, 1000.0}) {
        offerWidth(width);
        const ui::Node& image = ui->findId("worksheet-preview");
        EXPECT_EQ(fs::path(image.as<ui::ImageData>().path), *state().preview);
        EXPECT_TRUE(fs::exists(*state().preview));
        const auto* scale = image.modifier<ui::mod::Scale>();
        ASSERT_TRUE(scale);
        EXPECT_DOUBLE_EQ(scale->x, (width - 32) / 794) << width;
    }

    const fs::path firstPage = *state().preview;
    const auto before = state().previews;
    ui->tapId("worksheet-next");
    renderUntil([&] { return state().previews > before && state().preview != firstPage; });
    EXPECT_FALSE(fs::exists(firstPage)) << "the page left behind is removed";
    EXPECT_TRUE(fs::exists(*state().preview));
    std::ifstream drawn(*state().preview);
    const std::string svg((std::istreambuf_iterator<char>(drawn)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("<svg"), std::string::npos);

    const fs::path last = *state().preview;
    ui.reset();  // the screen goes, and its preview with it
    settle();
    EXPECT_FALSE(fs::exists(last));
}

TEST_F(WorksheetScreen, ExportWritesEveryPageThenOffersTheFileToShare) {
    model->selectLevel("N4");
    open();
    EXPECT_FALSE(ui->hasId("worksheet-share"));
    ui->tapId("worksheet-export");
    ui->render();
    EXPECT_TRUE(state().exporting);
    EXPECT_TRUE(disabled("worksheet-export")) << "one export at a time";
    renderUntil([&] { return !state().exporting; });
    // The run's own private folder holds it, never the shared temporary folder itself.
    const auto folder = platform::runFolder();
    ASSERT_TRUE(folder);
    const fs::path expected = *folder / "velmarin-luyenviet-N4.pdf";
    ASSERT_EQ(state().pdfURL, expected);
    EXPECT_TRUE(fs::file_size(expected) > 1000);
    const ui::Node& share = ui->findId("worksheet-share");
    EXPECT_EQ(share.kind, ui::Kind::shareFile);
    EXPECT_EQ(share.as<ui::ShareFileData>().path, expected.string());
    EXPECT_FALSE(ui->hasId("worksheet-export"));
}

// A stored level that names no level is printed nowhere, and the export that it refuses says so on
// the screen (not in the log only); the next try clears the text while it runs.
TEST_F(WorksheetScreen, ALevelThatMayNotNameAFileExportsNothingAndSaysSo) {
    model->selectLevel("../N5");
    open();
    ASSERT_FALSE(state().kanjis.empty());  // the all-levels second try
    EXPECT_TRUE(ui->hasText("Phiếu luyện viết"));
    EXPECT_FALSE(ui->hasId("worksheet-export-error"));
    ui->tapId("worksheet-export");
    renderUntil([&] { return !state().exporting; });
    EXPECT_FALSE(state().pdfURL);
    EXPECT_FALSE(ui->hasId("worksheet-share"));
    EXPECT_EQ(ui->texts(ui->findId("worksheet-export-error")),
              std::vector<std::string>{"Không xuất được PDF: cấp độ đang chọn không hợp lệ. Hãy chọn lại cấp độ (N5–N1)."});
    for (const std::string& text : ui->texts(ui->find(ui::Kind::navigationStack)))
        EXPECT_EQ(text.find("../N5"), std::string::npos) << text;
    ui->tapId("worksheet-export");
    EXPECT_FALSE(ui->hasId("worksheet-export-error")) << "a new try clears the last failure";
    renderUntil([&] { return !state().exporting; });
    EXPECT_TRUE(ui->hasId("worksheet-export-error"));
    EXPECT_TRUE(fs::is_empty(temporary.path()) ||
                std::none_of(fs::directory_iterator(temporary.path()), fs::directory_iterator(),
                             [](const fs::directory_entry& e) { return e.path().extension() == ".pdf"; }));
}

}  // namespace
}  // namespace velmarin::testing
