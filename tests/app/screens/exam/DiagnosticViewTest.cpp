// The root-bottleneck diagnostic pushed from the progress screen, over the local study server's items:
// progress first, the quiz with final picks, the result page with its cards and prescriptions, and a
// new run without a request; then a server that is down and comes back.
#include "screens/exam/DiagnosticView.h"

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/progress/StatsView.h"
#include "shell/design/VLTheme.h"

namespace velmarin::testing {
namespace {

// Wraps the progress screen in a navigation stack so that tapping its diagnostic entry has a stack
// to push the diagnostic screen onto.
struct ProgressPage {
    ui::View body() const { return ui::NavigationStack(ui::View(StatsView{})); }
};

class DiagnosticViewTest : public ShellFixture {
protected:
    void TearDown() override {
        // Drops the inspector and its views before the fixture's own teardown runs.
        ui.reset();
        ShellFixture::TearDown();
    }
    DiagnosticView::State& screen() const {
        // Finds every component node whose model is a DiagnosticView; `at(0)` throws when none is
        // on screen.
        auto found = ui->findAll([](const ui::Node& n) {
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(DiagnosticView);
        });
        return ui->state<DiagnosticView::State>(*found.at(0));
    }
    void openFromProgress() {
        ui = show(ProgressPage{});
        ui->tapId("stats-diagnostic");
    }
    // Answers the shown item right (an option whose text is the answer) or wrong.
    void answer(bool right) {
        // Assumes a run is under way: the current item is dereferenced without a check.
        const RootBottleneckDTO& item = *screen().diagnosis.current();
        std::size_t chosen = 0;
        while (chosen < item.options.size() && DiagnosticRun::isRight(item, chosen) != right) ++chosen;
        ASSERT_LT(chosen, item.options.size());
        ui->tapId("omr-option-" + std::to_string(chosen));
        // Taps the following option, wrapping round (with 4 options, 3 goes to 0), so that the
        // result shows whether a second tap changes the pick.
        ui->tapId("omr-option-" + std::to_string((chosen + 1) % item.options.size()));  // a pick is final
        ui->tapId("diag-next");
    }
    // Returns the first text under the node with this id; throws if there is none.
    std::string text(const std::string& id) const { return ui->texts(ui->findId(id)).at(0); }

    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(DiagnosticViewTest, QuizToResultAndAgainWithoutAReload) {
    openFromProgress();
    // Checked before any request is served, so this is the very first frame.
    EXPECT_TRUE(ui->hasText("Đang tải câu chẩn đoán…")) << "the first frame shows progress, never the empty view";
    // Pumps the local server until the screen has counted one finished load.
    serveUntil([&] { return screen().loads >= 1; });
    ui->render();
    const auto& items = screen().diagnosis.items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(text("diag-position"), "Câu 1/4");

    const ui::Node& first = ui->findId("diag-opt-0");
    EXPECT_TRUE(ui->isEnabled(first));
    ui->tapId("omr-option-0");
    EXPECT_TRUE(ui->hasId("diag-explanation"));
    EXPECT_EQ(text("diag-next"), "Câu tiếp");
    ui->tapId("diag-next");
    // With the fourth item answered wrong below, the expected score of 2/4 means the first item's
    // option 0 is right: the first and third items are right, the second and fourth are wrong.
    answer(false);
    answer(true);
    EXPECT_EQ(text("diag-position"), "Câu 4/4");
    ui->tapId("omr-option-0");
    EXPECT_EQ(text("diag-next"), "Xem kết quả");
    ui->tapId("diag-next");
    // The server's items: the fourth (間, no prescription) answered with its first option, which is wrong.
    ASSERT_TRUE(ui->hasId("diag-result"));
    EXPECT_EQ(text("diag-score"), "2/4");
    EXPECT_EQ(ui->findId("diag-score").modifier<ui::mod::Foreground>()->color, VLColor::seal);
    EXPECT_EQ(text("diag-headline"), "Cần vá 2 gốc");
    EXPECT_TRUE(ui->hasId("diag-card-" + items[1].id));
    EXPECT_TRUE(ui->hasId("diag-card-root-kan"));
    EXPECT_TRUE(ui->hasId("diag-prescription-" + items[1].id));
    EXPECT_FALSE(ui->hasId("diag-prescription-root-kan")) << "an empty prescription shows no block";
    // The impact line is a tilde, then the second item's lexicon size, then " từ".
    EXPECT_TRUE(ui->hasText("~" + std::to_string(items[1].impactLexiconSize) + " từ"));

    const std::size_t loads = requestsTo("roadmap/diagnostic/bottlenecks");
    ui->tapId("diag-retry");
    EXPECT_EQ(text("diag-position"), "Câu 1/4");
    EXPECT_FALSE(ui->hasId("diag-explanation"));
    // Four right answers give the full score and the matcha colour.
    for (int i = 0; i < 4; ++i) answer(true);
    EXPECT_EQ(text("diag-score"), "4/4");
    EXPECT_EQ(ui->findId("diag-score").modifier<ui::mod::Foreground>()->color, VLColor::matcha);
    EXPECT_EQ(text("diag-headline"), "Gốc rễ vững");
    EXPECT_TRUE(ui->hasText("Không phát hiện lỗ hổng gốc rễ."));
    EXPECT_EQ(requestsTo("roadmap/diagnostic/bottlenecks"), loads) << "a new run asks the same items again";
}

TEST_F(DiagnosticViewTest, AServerThatIsDownShowsTheErrorAndARetryLoads) {
    // The server is stopped before the screen opens, so the first load fails.
    stopServer();
    openFromProgress();
    serveUntil([&] { return screen().loads >= 1; });
    ui->render();
    EXPECT_TRUE(ui->hasText("Không tải được"));
    // Exactly one unavailable view carries this description.
    EXPECT_EQ(ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::unavailable && n.as<ui::UnavailableData>().description == "Kiểm tra server rồi thử lại."; }).size(), 1u);
    startServer();
    ui->tapId("diag-reload");
    // The retry counts as the second load once the restarted server answers.
    serveUntil([&] { return screen().loads >= 2; });
    ui->render();
    EXPECT_EQ(text("diag-position"), "Câu 1/4");
}

}  // namespace
}  // namespace velmarin::testing
