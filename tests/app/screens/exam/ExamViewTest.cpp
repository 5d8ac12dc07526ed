// The mock-exam screen in the inspector over an AppModel on the local study server: option states and
// cell colours, the setup (level taken on appearance, task chips, a kept filter), a paper in exam mode
// (marks, the sheet, the confirmation) and in practice mode, the timer, the result and its per-task
// rows, recording once across review, the retake without a server call, the history after a restart,
// and a running paper kept across sections in both layouts.
#include "screens/exam/ExamView.h"

#include <gtest/gtest.h>

#include "AnswerSheet.h"
#include "ShellFixture.h"
#include "sections/SectionTable.h"
#include "shell/flow/RootView.h"
#include "shell/design/VLTheme.h"
#include "exam/ExamFigures.h"
#include "stores/ExamHistory.h"
#include "stores/WrongAnswerBook.h"
#include "system/camera/DocumentScanner.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;
using Kind = ExamStore::Phase::Kind;
using Mode = ExamStore::Mode;
using Cell = ExamStore::CellState;
using Row = OMROptionRow::State;

TEST(ExamViewRules, OptionStatesByModePhaseAndAnswer) {
    struct Case { Mode mode; Kind phase; std::optional<std::int64_t> answer; std::int64_t option; std::optional<std::size_t> right; Row state; };
    const Case cases[] = {
        // An exam being taken only marks, whatever is right.
        {Mode::exam, Kind::taking, 2, 2, 1, Row::marked},
        {Mode::exam, Kind::taking, 2, 1, 1, Row::neutral},
        {Mode::exam, Kind::taking, std::nullopt, 1, 1, Row::neutral},
        // Open until answered.
        {Mode::practice, Kind::taking, std::nullopt, 1, 1, Row::neutral},
        {Mode::practice, Kind::taking, std::nullopt, 0, 1, Row::neutral},
        // Judged once answered, in practice while taking and in every review.
        {Mode::practice, Kind::taking, 1, 1, 1, Row::pickedRight},
        {Mode::practice, Kind::taking, 0, 1, 1, Row::correct},
        {Mode::practice, Kind::taking, 0, 0, 1, Row::pickedWrong},
        {Mode::practice, Kind::taking, 0, 2, 1, Row::missed},
        {Mode::exam, Kind::review, 3, 3, 1, Row::pickedWrong},
        {Mode::exam, Kind::review, 3, 1, 1, Row::correct},
        // An unanswered question in review: its right option shows, the rest passed over.
        {Mode::exam, Kind::review, std::nullopt, 1, 1, Row::correct},
        {Mode::practice, Kind::review, std::nullopt, 0, 1, Row::missed},
        // A right answer naming no option: nothing is ever right.
        {Mode::practice, Kind::taking, 0, 0, std::nullopt, Row::pickedWrong},
        {Mode::practice, Kind::review, std::nullopt, 0, std::nullopt, Row::missed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + " " + std::to_string(int(c.phase)) + " answer " +
                     std::to_string(c.answer.value_or(-1)) + " option " + std::to_string(c.option));
        EXPECT_EQ(ExamView::optionState(c.mode, c.phase, c.answer, c.option, c.right), c.state);
    }
    EXPECT_EQ(ExamView::cellFill(Cell::unanswered), VLColor::surface);
    EXPECT_EQ(ExamView::cellFill(Cell::marked), VLColor::navy);
    EXPECT_EQ(ExamView::cellFill(Cell::correct), VLColor::matcha);
    EXPECT_EQ(ExamView::cellFill(Cell::wrong), VLColor::seal);
    EXPECT_EQ(ExamView::cellText(Cell::unanswered), VLColor::ink);
    EXPECT_EQ(ExamView::cellText(Cell::wrong), ui::Color::white());
}

struct ExamPage {
    ui::View body() const { return ui::NavigationStack(ui::View(ExamView{})); }
};

ExamQuestionDTO handBuilt(std::int64_t id, std::string task, std::string label, std::int64_t correct) {
    return ExamQuestionDTO{id, "N5", std::move(task), std::move(label), "Chọn.", std::nullopt, "問題 " + std::to_string(id),
                           {"A1", "B1", "C1", "D1"}, correct, "", std::nullopt};
}

class ExamViewTest : public ShellFixture {
protected:
    void TearDown() override {
        ui.reset();
        ShellFixture::TearDown();
    }
    void open() {
        ui = show(ExamPage{});
        serveUntil([&] { return screen().refreshes >= 1; });
        settle();
        ui->render();
    }
    ExamView::State& screen() const {
        auto found = ui->findAll([](const ui::Node& n) {
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(ExamView);
        });
        return ui->state<ExamView::State>(*found.at(0));
    }
    ExamStore& store() const { return *screen().store; }
    void pick(std::size_t picker, std::size_t index) {
        static const char* const ids[] = {"exam-level", "exam-count", "exam-mode"};
        ASSERT_TRUE(ui->select(ui->findId(ids[picker]), index));
    }
    void start() {
        ui->tapId("exam-start");
        serveUntil([&] { return store().phase().kind != Kind::setup && store().phase().kind != Kind::loading; });
        ui->render();
    }
    bool selected(const std::string& id) const {
        const auto* traits = ui->findId(id).modifier<ui::mod::AccessibilityTraitsMod>();
        return traits && traits->traits == ui::AccessibilityTraits::isSelected;
    }
    bool tabBarHidden() const {
        return !ui->findAll([](const ui::Node& n) {
                       const auto* hidden = n.modifier<ui::mod::TabBarHidden>();
                       return hidden && hidden->hidden;
                   }).empty();
    }
    std::string text(const std::string& id) const { return ui->texts(ui->findId(id)).at(0); }
    // The circle behind a question-sheet cell's number.
    ui::Color cellFillOf(std::size_t index) const {
        const ui::Node& cell = ui->findId("exam-cell-" + std::to_string(index));
        const ui::Node* number = nullptr;
        for (const ui::Node* n : ui->findAll([](const ui::Node& n) { return n.modifier<ui::mod::Background>() != nullptr; }))
            for (const ui::Node* up = n; up; up = up->parent)
                if (up == &cell) number = n;
        if (!number) throw std::runtime_error("no cell " + std::to_string(index));
        return *number->modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>().fill;
    }
    std::size_t historyCount() const { return model->examHistory()->count(); }

    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(ExamViewTest, SetupTakesTheAppLevelAndItsTasksAndKeepsAFilterTheLevelLacks) {
    model->selectLevel("N4");
    open();
    EXPECT_EQ(store().level(), "N4");
    EXPECT_TRUE(ui->hasId("exam-task-kanji_reading"));
    EXPECT_FALSE(ui->hasId("exam-task-kanji_writing")) << "writing is an N5 task";
    EXPECT_TRUE(selected("exam-task-all"));
    EXPECT_FALSE(ui->hasId("exam-retake-wrong")) << "no wrong answers of N4 yet";
    EXPECT_TRUE(ui->hasText("Mỗi câu chấm ngay — đáp án khóa sau khi chọn."));
    EXPECT_FALSE(tabBarHidden());

    pick(0, 0);  // N5
    serveUntil([&] { return !store().tasks().empty() && store().tasks().size() == 5; });
    ui->render();
    ui->tapId("exam-task-kanji_writing");
    EXPECT_TRUE(selected("exam-task-kanji_writing"));
    EXPECT_FALSE(selected("exam-task-all"));
    EXPECT_TRUE(ui->hasText("7")) << "each chip counts its questions";

    pick(0, 1);  // N4: the filter stays, and no chip claims it
    serveUntil([&] { return store().tasks().size() == 4; });
    ui->render();
    EXPECT_EQ(store().taskFilter(), "kanji_writing");
    EXPECT_FALSE(selected("exam-task-all"));
    for (const auto& task : store().tasks()) EXPECT_FALSE(selected("exam-task-" + task.task)) << task.task;

    start();  // the kept code is still asked for, and N4 has none of it
    const auto generated = AppModelFixture::requestsTo("exam/generate");
    ASSERT_FALSE(generated.empty());
    EXPECT_NE(generated.back().target.find("task=kanji_writing"), std::string::npos);
    EXPECT_EQ(store().phase(), ExamStore::Phase::failed("Đề trống — thử level hoặc dạng bài khác."));
    EXPECT_TRUE(ui->hasText("Không sinh được đề"));
    ui->tapId("exam-failed-retry");
    EXPECT_EQ(store().phase().kind, Kind::setup);
    EXPECT_EQ(store().level(), "N4");
    EXPECT_EQ(store().taskFilter(), "kanji_writing") << "the setup comes back as it was";
}

// The road of an exam-mode paper: marks that change, the sheet, the confirmation with both messages,
// the result, the review and back, recorded once, and the retake of the wrong ones without the server.
TEST_F(ExamViewTest, ExamModePaperFromMarksToRetake) {
    open();
    pick(1, 0);  // 10 questions
    pick(2, 1);  // exam mode
    EXPECT_TRUE(ui->hasText("Tô phiếu tới cuối rồi nộp — đổi đáp án tự do, đúng nhịp phòng thi."));
    start();
    ASSERT_EQ(store().phase().kind, Kind::taking);
    EXPECT_TRUE(tabBarHidden());
    EXPECT_EQ(text("exam-position"), "CÂU 1 / 10");
    EXPECT_EQ(ui->findId("exam-progress").as<ui::ProgressData>().value, 0.0);
    EXPECT_EQ(ui->findId("exam-progress").as<ui::ProgressData>().total, 10.0);
    EXPECT_TRUE(ui->hasText("0/10"));
    EXPECT_FALSE(ui->isEnabled(ui->findId("exam-prev")));

    ui->tapId("omr-option-1");
    ui->tapId("omr-option-2");
    const OMROptionRow* rows[4];
    for (int i = 0; i < 4; ++i) {
        const ui::Node& row = ui->findId("exam-opt-" + std::to_string(i));
        rows[i] = &static_cast<const ui::ComponentModelOf<OMROptionRow>&>(*row.as<ui::ComponentData>().model).component();
    }
    EXPECT_EQ(rows[2]->state, Row::marked);
    EXPECT_EQ(rows[1]->state, Row::neutral) << "only the last pick is marked";
    EXPECT_FALSE(ui->hasId("exam-explanation")) << "an exam is judged after submission";

    ui->tapId("exam-sheet");
    ASSERT_EQ(ui->sheets().size(), 1u);
    EXPECT_TRUE(ui->hasText("Chưa làm"));
    EXPECT_TRUE(ui->hasText("Đã chọn"));
    EXPECT_FALSE(ui->hasText("Đúng"));
    EXPECT_EQ(cellFillOf(0), VLColor::navy);
    EXPECT_EQ(cellFillOf(1), VLColor::surface);
    ui->tapId("exam-cell-6");
    EXPECT_TRUE(ui->sheets().empty()) << "a cell closes the sheet on its question";
    EXPECT_EQ(text("exam-position"), "CÂU 7 / 10");
    ui->tapId("omr-option-0");

    ui->tapId("exam-sheet");
    ui->tapId("exam-cell-9");
    EXPECT_EQ(text("exam-next"), "Nộp bài");
    ui->tapId("exam-next");
    ASSERT_EQ(ui->alerts().size(), 1u);
    EXPECT_EQ(ui->alerts()[0]->title, "Nộp bài?");
    EXPECT_EQ(ui->alerts()[0]->message, "Còn 8 câu chưa trả lời — tính sai. Nộp luôn?");
    ui->tap("Làm tiếp");
    EXPECT_EQ(store().phase().kind, Kind::taking);
    EXPECT_EQ(store().answeredCount(), 2);

    // Every question answered: the other message, with the number of questions.
    std::map<std::int64_t, std::int64_t> all;
    for (std::int64_t i = 0; i < 10; ++i) all[i] = store().answers()[std::size_t(i)].value_or(3);
    store().fillAnswers(all);
    ui->render();
    ui->tapId("exam-next");
    EXPECT_EQ(ui->alerts().at(0)->message, "Đã trả lời đủ 10 câu. Nộp bài chấm điểm?");
    ui->tapId("exam-submit");
    ASSERT_EQ(store().phase().kind, Kind::finished);
    EXPECT_FALSE(tabBarHidden());
    serveUntil([&] { return historyCount() == 1; });
    const auto wrong = exam::wrongQuestions(store().questions(), store().answers());
    EXPECT_EQ(model->wrongBook().entries().size(), wrong.size());
    const std::int64_t correct = store().correctCount();
    EXPECT_EQ(text("exam-seal"), std::to_string(correct) + "/10");
    EXPECT_EQ(text("exam-stat-percent"), std::to_string(correct * 10) + "%");
    const auto* seal = ui->findId("exam-seal").modifier<ui::mod::Rotation>();
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->degrees, -5);

    // Review from question 1 whatever was shown, every question judged, and back: nothing recorded again.
    ui->tapId("exam-review");
    EXPECT_EQ(store().phase().kind, Kind::review);
    EXPECT_TRUE(tabBarHidden());
    EXPECT_EQ(text("exam-position"), "CÂU 1 / 10");
    EXPECT_TRUE(ui->hasId("exam-explanation"));
    ui->tapId("exam-sheet");
    EXPECT_TRUE(ui->hasText("Đúng"));
    EXPECT_TRUE(ui->hasText("Sai"));
    ui->tapId("exam-cell-9");
    EXPECT_TRUE(ui->hasText("Kết quả"));
    ui->tapId("exam-review-next");
    EXPECT_EQ(store().phase().kind, Kind::finished);
    settle();
    runtime.runUntilIdle();
    EXPECT_EQ(historyCount(), 1u) << "leaving the review submits nothing";
    for (const auto& entry : model->wrongBook().entries()) EXPECT_EQ(entry.wrongCount, 1) << entry.question.id;

    if (wrong.empty()) return;  // a lucky paper has nothing to retake
    const std::size_t generatedBefore = requestsTo("exam/generate");
    ui->tapId("exam-retake-wrong");
    EXPECT_EQ(store().phase().kind, Kind::taking);
    EXPECT_EQ(store().mode(), Mode::practice);
    EXPECT_EQ(store().questions(), wrong) << "the wrong ones in exam order";
    EXPECT_TRUE(ui->hasId("exam-retake-chip"));
    EXPECT_EQ(requestsTo("exam/generate"), generatedBefore);
}

// Practice mode: judged at once, the explanation with its verdict, the first pick final, and the last
// question submits without asking. The timer runs on the main actor's clock and stands still after.
// The scan chip while a paper is taken: the sheet it opens fills the paper as the mode says (practice
// keeps an answer already given, an exam takes the sheet's), without moving the question shown; a
// review has no chip.
TEST_F(ExamViewTest, TheScanChipFillsThePaperByItsMode) {
    auto scanner = std::make_shared<platform::FakeDocumentScanner>();
    for (Mode mode : {Mode::practice, Mode::exam}) {
        SCOPED_TRACE(mode == Mode::practice ? "practice" : "exam");
        ui.reset();
        ui = show(ExamPage{}, std::shared_ptr<platform::DocumentScanner>(scanner));
        serveUntil([&] { return screen().refreshes >= 1; });
        settle();
        ui->render();
        pick(1, 0);  // 10 questions
        pick(2, mode == Mode::exam ? 1 : 0);
        start();
        ASSERT_EQ(store().phase().kind, Kind::taking);
        ui->tapId("omr-option-0");  // question 1: A

        ui->tapId("exam-omr-scan");
        ASSERT_EQ(ui->sheets().size(), 1u);
        const tools::AnswerSheetLayout paper{.questionCount = 10,
                                             .answers = {{0, {.mark = tools::SheetMark::full, .option = 2, .second = 0}},
                                                         {3, {.mark = tools::SheetMark::full, .option = 1, .second = 0}}}};
        ASSERT_TRUE(scanner->deliver(tools::drawAnswerSheet(paper)));
        ui->runUntilIdle();
        ui->tapId("omr-apply");
        EXPECT_TRUE(ui->sheets().empty());
        EXPECT_EQ(store().answers()[0], mode == Mode::practice ? 0 : 2);
        EXPECT_EQ(store().answers()[3], 1);
        EXPECT_EQ(store().answeredCount(), 2);
        EXPECT_EQ(store().currentIndex(), 0);
        EXPECT_TRUE(ui->hasText("2/10"));
    }
    store().submit();
    ui->render();
    ui->tapId("exam-review");
    ASSERT_EQ(store().phase().kind, Kind::review);
    EXPECT_FALSE(ui->hasId("exam-omr-scan"));
}

TEST_F(ExamViewTest, PracticePaperJudgesAtOnceAndTheTimerStopsAtTheFinish) {
    open();
    pick(1, 0);
    start();
    EXPECT_FALSE(ui->hasId("exam-next")) << "no next before an answer";
    EXPECT_EQ(text("exam-timer"), "0:00");
    ui->advance(65s);
    EXPECT_EQ(text("exam-timer"), "1:05");

    const ExamQuestionDTO shown = *store().current();
    const std::size_t right = *shown.correctIndex();
    const std::size_t wrongOption = (right + 1) % shown.options.size();
    ui->tapId("omr-option-" + std::to_string(wrongOption));
    ui->tapId("omr-option-" + std::to_string(right));  // ignored: the first pick is final
    EXPECT_EQ(store().currentAnswer(), std::int64_t(wrongOption));
    EXPECT_EQ(text("exam-verdict"), "Đáp án đúng: " + shown.options[right]);
    EXPECT_EQ(ui->findId("exam-verdict").modifier<ui::mod::Foreground>()->color, VLColor::seal);
    EXPECT_FALSE(ui->isEnabled(ui->findId("omr-option-" + std::to_string(right)))) << "judged rows take no taps";
    EXPECT_TRUE(ui->hasId("exam-next"));

    for (int i = 1; i < 10; ++i) {
        ui->tapId("exam-next");
        const std::size_t r = *store().current()->correctIndex();
        ui->tapId("omr-option-" + std::to_string(r));
    }
    EXPECT_EQ(text("exam-verdict"), "Chính xác!");
    ui->tapId("exam-next");  // "Nộp bài" on the last: at once
    EXPECT_TRUE(ui->alerts().empty());
    ASSERT_EQ(store().phase().kind, Kind::finished);
    EXPECT_EQ(text("exam-seal"), "9/10");
    EXPECT_EQ(text("exam-verdict-line"), "Khá lắm — giữ nhịp đều.");
    EXPECT_EQ(text("exam-stat-time"), "1:05");
    ui->advance(30s);
    ui->tapId("exam-review");
    EXPECT_EQ(text("exam-timer"), "1:05") << "the review shows the final time";
    serveUntil([&] { return historyCount() == 1; });
}

// A hand-built paper (through the retake, which needs no server): per-task rows in the order of their
// first question under that question's label, coloured by half; a right answer naming no option.
TEST_F(ExamViewTest, ResultRowsByTaskAndAnAnswerOutsideTheOptions) {
    open();
    ExamQuestionDTO outside = handBuilt(6, "A", "Nhãn khác", 7);
    store().retake({handBuilt(1, "B", "Ngữ pháp", 1), handBuilt(2, "A", "Đọc kanji", 1), handBuilt(3, "A", "Đọc", 1),
                    handBuilt(4, "B", "Ngữ pháp 2", 1), handBuilt(5, "A", "x", 1), outside});
    ui->render();
    const std::int64_t picks[] = {0, 0, 1, 1, 1, 0};  // B: 1 of 2; A: 1 of 4
    for (std::int64_t p : picks) {
        ui->tapId("omr-option-" + std::to_string(p));
        if (store().currentIndex() == 5) {
            EXPECT_EQ(text("exam-verdict"), "Đáp án đúng: ?");
            EXPECT_EQ(static_cast<const ui::ComponentModelOf<OMROptionRow>&>(*ui->findId("exam-opt-0").as<ui::ComponentData>().model).component().state,
                      Row::pickedWrong);
        }
        ui->tapId("exam-next");
    }
    ASSERT_EQ(store().phase().kind, Kind::finished);
    EXPECT_EQ(ui->texts(ui->findId("exam-task-row-0")).at(0), "Ngữ pháp");
    EXPECT_EQ(text("exam-task-row-0-figure"), "1/2");
    EXPECT_EQ(ui->findId("exam-task-row-0-figure").modifier<ui::mod::Foreground>()->color, VLColor::matcha);
    EXPECT_EQ(ui->texts(ui->findId("exam-task-row-1")).at(0), "Đọc kanji");
    EXPECT_EQ(text("exam-task-row-1-figure"), "1/4");
    EXPECT_EQ(ui->findId("exam-task-row-1-figure").modifier<ui::mod::Foreground>()->color, VLColor::seal);
    EXPECT_EQ(text("exam-verdict-line"), "Cố thêm — ôn lại phần sai.");
    EXPECT_TRUE(ui->hasText("Ôn lại 4 câu sai"));
}

// The history and the wrong-answer book hold a submission after the program starts again, and the
// setup shows them: the rows newest first, the record of the level, the retake with its count.
TEST_F(ExamViewTest, HistoryAndWrongAnswersAfterARestart) {
    open();
    pick(1, 0);
    pick(2, 1);
    start();
    ui->tapId("exam-sheet");
    ui->tapId("exam-cell-9");
    ui->tapId("exam-next");
    ui->tapId("exam-submit");  // nothing answered: all ten wrong
    serveUntil([&] { return historyCount() == 1; });
    const ExamResult stored = model->examHistory()->recent(1).at(0);
    EXPECT_EQ(stored.level, "N5");
    EXPECT_EQ(stored.correct, 0);
    EXPECT_EQ(stored.total, 10);
    ui.reset();

    makeModel();  // the program again, on the same files
    open();
    EXPECT_EQ(model->wrongBook().count("N5"), 10u);
    EXPECT_TRUE(ui->hasText("10 câu"));
    std::string id = stored.id;
    for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(ui->hasId("exam-history-" + id));
    EXPECT_TRUE(ui->hasText("0/10 câu đúng · N5"));
    EXPECT_TRUE(ui->hasText("Kỷ lục N5: 0%"));
    EXPECT_EQ(ui->findText("0%").modifier<ui::mod::Foreground>()->color, ui::Color::white());

    pick(0, 1);  // N4 has no result: no record
    serveUntil([&] { return screen().bestPercent == std::nullopt && store().level() == "N4" && screen().refreshes >= 2; });
    ui->render();
    EXPECT_FALSE(ui->hasId("exam-record"));
    EXPECT_TRUE(ui->hasText("0/10 câu đúng · N5")) << "the rows are of every level";
    EXPECT_FALSE(ui->hasId("exam-retake-wrong"));
}

// The exam section keeps its paper while another section is shown, in the tab bar and in the sidebar,
// and a level chosen meanwhile does not move a paper under way.
TEST_F(ExamViewTest, ARunningPaperIsKeptAcrossSectionsInBothLayouts) {
    signIn();
    ui = show<RootView>(RootView{.screens = sectionScreen});
    const ui::Node& tabs = ui->find(ui::Kind::tabView);
    const auto& order = iOSTabs();
    auto tabOf = [&](AppSection section) { return std::size_t(std::find(order.begin(), order.end(), section) - order.begin()); };
    ui->select(tabs, tabOf(AppSection::exam));
    serveUntil([&] { return screen().refreshes >= 1; });
    ui->render();
    start();
    ASSERT_EQ(store().phase().kind, Kind::taking);
    ui->tapId("omr-option-0");
    ui->tapId("exam-next");
    ExamStore* paper = &store();
    const auto questions = store().questions();

    model->selectLevel("N4");
    ui->select(ui->find(ui::Kind::tabView), tabOf(AppSection::progress));
    EXPECT_FALSE(ui->hasId("exam-screen"));
    ui->select(ui->find(ui::Kind::tabView), tabOf(AppSection::exam));
    serveUntil([&] { return screen().refreshes >= 2; });
    ui->render();
    EXPECT_EQ(&store(), paper);
    EXPECT_EQ(text("exam-position"), "CÂU 2 / 15");
    EXPECT_EQ(store().level(), "N5") << "the paper keeps the level its questions came from";

    ui->setSizeClass(ui::SizeClass::regular);
    ui->tapId("sidebar-dictionary");
    EXPECT_FALSE(ui->hasId("exam-screen"));
    ui->tapId("sidebar-exam");
    EXPECT_EQ(&store(), paper);
    EXPECT_EQ(store().questions(), questions);
    EXPECT_EQ(text("exam-position"), "CÂU 2 / 15");
    ui->setSizeClass(std::nullopt);
    EXPECT_EQ(text("exam-position"), "CÂU 2 / 15");

    store().setMode(Mode::exam);
    store().submit();
    serveUntil([&] { return historyCount() == 1; });
    EXPECT_EQ(model->examHistory()->recent(1).at(0).level, "N5");
    ui->tapId("exam-review");
    ui->tapId("exam-sheet");
    ui->tapId("exam-cell-14");
    ui->tapId("exam-review-next");
    ui->tap("Làm đề mới");
    EXPECT_EQ(store().phase().kind, Kind::setup);
    ui->select(ui->find(ui::Kind::tabView), tabOf(AppSection::progress));
    ui->select(ui->find(ui::Kind::tabView), tabOf(AppSection::exam));
    serveUntil([&] { return store().level() == "N4"; });
    EXPECT_EQ(store().level(), "N4") << "a paper being set up takes the learner's level";
}

}  // namespace
}  // namespace velmarin::testing
