/*
 * Tests for ExamStore, the state machine behind one exam attempt, which moves through setup,
 * taking, finished, review and retake. Tasks and questions come from a server, and that work runs
 * as coroutine tasks on a test runtime; the tests advance its clock to control the elapsed
 * seconds, and run drives one task to completion. Answers are zero-based option indexes, while
 * each question's correctAnswer is one-based. Practice and exam modes differ in whether the first
 * pick is final and in when the attempt is submitted. Finished results reach the caller only
 * through the onFinish callback.
 */
#include <gtest/gtest.h>

#include <future>

#include "ScriptedServer.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "TestStudyServer.h"
#include "stores/ExamStore.h"
#include "stores/WrongAnswerBook.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using PhaseKind = ExamStore::Phase::Kind;
using Cell = ExamStore::CellState;

namespace {
// Builds an N5 question with four options and correct answer 1, which is the option picked by
// answer(0). The task and label arguments feed the per-task grouping tests.
ExamQuestionDTO question(std::int64_t id, std::string task = "t", std::string label = "Nhãn", std::int64_t correct = 1) {
    return ExamQuestionDTO{id, "N5", std::move(task), std::move(label), "", std::nullopt, "?", {"a", "b", "c", "d"},
                           correct, "", std::nullopt};
}

// Question ids run from 1 to n, all with task t and correct answer 1.
std::vector<ExamQuestionDTO> questions(int n) {
    std::vector<ExamQuestionDTO> out;
    for (int i = 0; i < n; ++i) out.push_back(question(i + 1));
    return out;
}

// Spawns a wrapper coroutine that awaits the task and then sets a flag, and pumps the runtime
// until the flag is set. A failed ASSERT in this helper only returns from run, so the calling test
// goes on and its later checks report the state.
void run(vt::TestRuntime& runtime, runtime::Task<void> task) {
    bool done = false;
    // The task is moved into the coroutine's parameter, so it lives in the coroutine frame rather
    // than in run's.
    runtime::spawn([](runtime::Task<void> inner, bool& flag) -> runtime::Task<void> {
        co_await inner;
        flag = true;
    }(std::move(task), done));
    ASSERT_TRUE(runtime.runUntil([&] { return done; }));
}
}  // namespace

TEST(ExamStore, NewStoreIsSetUpForAPracticeExam) {
    vt::TestRuntime runtime;
    ExamStore store("N3");
    // The runtime is created first so that startedAt can be compared with its clock.
    EXPECT_EQ(store.phase(), ExamStore::Phase::of(PhaseKind::setup));
    EXPECT_EQ(store.level(), "N3");
    EXPECT_EQ(ExamStore().level(), "N5");
    EXPECT_EQ(store.questionCount(), 15);
    EXPECT_EQ(store.mode(), ExamStore::Mode::practice);
    EXPECT_EQ(store.taskFilter(), std::nullopt);
    EXPECT_TRUE(store.questions().empty());
    EXPECT_EQ(store.startedAt(), runtime.now());
    EXPECT_EQ(ExamStore::modeFromRaw("exam"), ExamStore::Mode::exam);
    // modeFromRaw matches the raw string exactly, including case.
    EXPECT_EQ(ExamStore::modeFromRaw("Exam"), std::nullopt);
}

// The whole road: tasks and a generated exam from the local study server, practice grading, the result,
// review, the wrong answers into the book and their retake.
TEST(ExamStore, PracticeExamFromTheLocalStudyServerToRetake) {
    vt::TestRuntime runtime;
    vt::TempFolder folder;
    vt::LocalStudyServer local;
    ExamStore store("N5");
    WrongAnswerBook book(folder.path());
    std::vector<ExamResult> finished;
    store.setOnFinish([&](const ExamResult& result) { finished.push_back(result); });

    // The tasks are loaded first, and the question count is set before start asks the server for
    // an exam.
    run(runtime, store.loadTasks(local.api()));
    ASSERT_FALSE(store.tasks().empty());
    store.setQuestionCount(4);
    run(runtime, store.start(local.api()));
    ASSERT_EQ(store.phase(), ExamStore::Phase::of(PhaseKind::taking)) << store.phase().message;
    const auto qs = store.questions();
    ASSERT_FALSE(qs.empty());
    // answers holds one slot per question as soon as taking begins.
    EXPECT_EQ(store.answers().size(), qs.size());
    EXPECT_EQ(store.finishedAt(), std::nullopt);

    // First question right, the second wrong (its first pick is final), the rest unanswered.
    store.answer(qs[0].correctAnswer - 1);
    EXPECT_EQ(store.cellState(0), Cell::correct);
    store.next();
    // The zero-based index correctAnswer % optionCount is always a wrong pick. For correctAnswer 2
    // of four options it picks index 2, while the right one is index 1. For correctAnswer 4 it
    // wraps to index 0, while the right one is index 3.
    const std::int64_t wrong = qs[1].correctAnswer % std::int64_t(qs[1].options.size());
    store.answer(wrong);
    store.answer(qs[1].correctAnswer - 1);
    EXPECT_EQ(store.currentAnswer(), wrong);
    EXPECT_EQ(store.cellState(1), Cell::wrong);
    // The store sees only the time the test clock advances, so seconds comes out the same on every
    // run.
    runtime.clock().advance(12500ms);
    while (store.phase().kind == PhaseKind::taking) store.next();  // past the last question: submitted
    ASSERT_EQ(store.phase(), ExamStore::Phase::of(PhaseKind::finished));
    ASSERT_EQ(finished.size(), 1u);
    const ExamResult& result = finished[0];
    // Only the first question was right. The wrong and the unanswered questions all count toward
    // total.
    EXPECT_EQ(result.correct, 1);
    EXPECT_EQ(result.total, std::int64_t(qs.size()));
    EXPECT_EQ(result.seconds, 13) << "12.5 s rounds away from zero";
    EXPECT_EQ(result.level, "N5");
    // 36 characters is the length of a hyphenated UUID string.
    EXPECT_EQ(result.id.size(), 36u);
    store.submit();
    EXPECT_EQ(finished.size(), 1u) << "a finished attempt is not submitted twice";

    // Review opens at the first question, and prev does not move below index 0. exitReview returns
    // to finished, not to setup.
    store.enterReview();
    EXPECT_EQ(store.currentIndex(), 0);
    store.prev();
    EXPECT_EQ(store.currentIndex(), 0);
    store.exitReview();
    EXPECT_EQ(store.phase().kind, PhaseKind::finished);

    // The book records every question not answered correctly, unanswered ones included, which is
    // why it holds one fewer than the total.
    book.record(store.questions(), store.answers());
    EXPECT_EQ(book.count("N5"), qs.size() - 1);
    // Exam mode is set before retake to show that retake switches to practice.
    store.setMode(ExamStore::Mode::exam);
    store.retake(book.questions("N5"));
    EXPECT_EQ(store.phase().kind, PhaseKind::taking);
    EXPECT_TRUE(store.retakeMode());
    EXPECT_EQ(store.mode(), ExamStore::Mode::practice) << "a retake is practice";
    EXPECT_EQ(store.questions().size(), qs.size() - 1);
    // The book's first N5 question is the first one missed in the attempt, at index 1.
    EXPECT_EQ(store.questions()[0].id, qs[1].id);
}

TEST(ExamStore, ExamModeMarksUntilSubmittedAndPicksCanChange) {
    vt::TestRuntime runtime;
    ExamStore store;
    store.setMode(ExamStore::Mode::exam);
    store.retake(questions(2));  // loads without a server: mode becomes practice
    // While taking, switching to exam mode changes the rules for the picks that follow.
    store.setMode(ExamStore::Mode::exam);
    store.answer(2);
    // In exam mode a later pick replaces the earlier one.
    store.answer(0);
    EXPECT_EQ(store.currentAnswer(), 0);
    store.answer(4);
    EXPECT_EQ(store.currentAnswer(), 0) << "an option outside the four is ignored";
    // Before submit, an answered question shows as marked, not as right or wrong.
    EXPECT_EQ(store.cellState(0), Cell::marked);
    EXPECT_EQ(store.cellState(1), Cell::unanswered);
    // Two nexts move past the last of the two questions; in practice mode that would submit the
    // attempt.
    store.next();
    store.next();
    EXPECT_EQ(store.phase().kind, PhaseKind::taking) << "exam mode submits only on submit()";
    store.submit();
    // After submit, the marked cell shows correct, because answer(0) picks the first option and
    // correctAnswer is 1.
    EXPECT_EQ(store.cellState(0), Cell::correct);
    EXPECT_EQ(store.cellState(1), Cell::unanswered);
    store.answer(1);
    EXPECT_EQ(store.answers()[1], std::nullopt) << "no answers outside taking";
}

TEST(ExamStore, FillAnswersFollowsTheModesRules) {
    vt::TestRuntime runtime;
    ExamStore store;
    // Twenty questions load in practice mode, since retake sets it, and answer(3) is the pick for
    // question 0.
    store.retake(questions(20));
    store.answer(3);
    // Each pair is a question index and an option index. Question 0 is already answered, index 99
    // is out of range, and option 7 is outside the four options, so only question 1 takes its
    // value.
    store.fillAnswers({{0, 1}, {1, 2}, {99, 0}, {2, 7}});
    EXPECT_EQ(store.answers()[0], 3) << "practice keeps the first pick";
    EXPECT_EQ(store.answers()[1], 2);
    EXPECT_EQ(store.answers()[2], std::nullopt);
    // fillAnswers leaves the current question where it was.
    EXPECT_EQ(store.currentIndex(), 0);
    store.setMode(ExamStore::Mode::exam);
    store.fillAnswers({{0, 1}});
    // In exam mode the same fill replaces the earlier pick.
    EXPECT_EQ(store.answers()[0], 1);
}

TEST(ExamStore, FailedAndEmptyStartsSayWhy) {
    vt::TestRuntime runtime;
    vt::ScriptedServer server;
    std::atomic<int> status{200};
    // The handler reads status on each request, and the test changes it between the two starts:
    // 200 returns an empty array, and any other status returns a text body.
    server.on("GET", "exam/generate", [&](const auto&) {
        return vt::ScriptedServer::Reply{status, status == 200 ? "[]" : "bảo trì"};
    });
    auto api = std::make_shared<VelmarinAPI>(server.base(), 5000ms);
    ExamStore store;
    store.setTaskFilter("grammar");
    run(runtime, store.start(api));
    // An empty question list gives a failed phase with a message, not a taking phase with no
    // questions.
    EXPECT_EQ(store.phase(), ExamStore::Phase::failed("Đề trống — thử level hoặc dạng bài khác."));
    // The task filter is sent as the task query parameter.
    EXPECT_NE(server.requests().back().query.find("task=grammar"), std::string::npos);
    status = 503;
    run(runtime, store.start(api));
    // A reply other than 200 gives a failed phase whose message joins the status code and the
    // reply body.
    EXPECT_EQ(store.phase(), ExamStore::Phase::failed("Lỗi 503: bảo trì"));
}

// A reply that arrives after the learner reset the paper or started a retake must not replace it.
TEST(ExamStore, LateStartReplyNeverOverwritesAResetOrARetake) {
    // Both branches share one setup: the handler signals asked and then blocks until the test
    // releases it. The reset or retake therefore happens while start is still awaiting the reply.
    for (bool retake : {false, true}) {
        SCOPED_TRACE(retake ? "retake" : "reset");
        vt::TestRuntime runtime;
        vt::ScriptedServer server;
        std::promise<void> asked;
        std::promise<void> release;
        // A shared_future is captured by value, so the handler waits on its own copy.
        auto released = release.get_future().share();
        server.on("GET", "exam/generate", [&, released](const auto&) {
            asked.set_value();
            released.wait();
            // The late reply is a single question with id 77, encoded the way the server would
            // send it.
            return vt::ScriptedServer::Reply{200, "[" + question(77).toJson().dump() + "]"};
        });
        ExamStore store;
        bool done = false;
        // The coroutine takes the store by reference and the API by shared pointer, and done
        // records that start has returned.
        runtime::spawn([](ExamStore& s, std::shared_ptr<const VelmarinAPI> api, bool& flag) -> runtime::Task<void> {
            co_await s.start(api);
            flag = true;
        }(store, std::make_shared<VelmarinAPI>(server.base(), 5000ms), done));
        // runUntilIdle lets start send its request, and waiting on asked confirms the handler is
        // inside that request before the store is changed.
        runtime.runUntilIdle();
        asked.get_future().wait();
        if (retake) store.retake(questions(2));
        else store.reset();
        release.set_value();
        // Once released, start finishes. The checks show the one-question reply was dropped:
        // either the retake's two questions remain, or the reset store stays empty in setup.
        ASSERT_TRUE(runtime.runUntil([&] { return done; }));
        if (retake) {
            EXPECT_EQ(store.phase().kind, PhaseKind::taking);
            EXPECT_EQ(store.questions().size(), 2u);
            EXPECT_TRUE(store.retakeMode());
        } else {
            EXPECT_EQ(store.phase().kind, PhaseKind::setup);
            EXPECT_TRUE(store.questions().empty());
        }
    }
}

TEST(ExamStore, PerTaskStatsGroupByCodeInOrderOfFirstOccurrence) {
    vt::TestRuntime runtime;
    ExamStore store;
    std::optional<ExamResult> result;
    store.setOnFinish([&](const ExamResult& r) { result = r; });
    // Tasks B and A interleave, with B appearing first. B's group therefore comes first even
    // though A sorts earlier, and each group takes its label from its first question.
    store.retake({question(1, "B", "Ngữ pháp"), question(2, "B", "x"), question(3, "A", "Từ vựng"),
                  question(4, "A", "khác"), question(5, "A", "nữa"), question(6, "B", "y")});
    store.setMode(ExamStore::Mode::exam);
    // Indexes 2 and 3 get option 0, the right answer, and index 4 gets option 1, a wrong one. A
    // scores 2 of 3, and B, left unanswered, scores 0 of 3.
    store.fillAnswers({{2, 0}, {3, 0}, {4, 1}});
    // 12.4 s becomes 12 seconds, where the other test's 12.5 s became 13.
    runtime.clock().advance(12400ms);
    store.submit();
    auto stats = store.perTaskStats();
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0], (ExamStore::TaskStats{"B", "Ngữ pháp", 0, 3}));
    EXPECT_EQ(stats[1], (ExamStore::TaskStats{"A", "Từ vựng", 2, 3}));
    ASSERT_TRUE(result);
    // In the result, perTask is keyed by label, with correct/total strings as values.
    EXPECT_EQ(result->perTask, (std::map<std::string, std::string>{{"Ngữ pháp", "0/3"}, {"Từ vựng", "2/3"}}));
    EXPECT_EQ(result->seconds, 12);
}

TEST(ExamStore, TasksSharingALabelKeepTheirOwnResults) {
    vt::TestRuntime runtime;
    ExamStore store;
    std::optional<ExamResult> result;
    store.setOnFinish([&](const ExamResult& r) { result = r; });
    // Two task codes share the label Kanji. The second one's key gets its code in parentheses, so
    // its count is not merged into the first.
    store.retake({question(1, "kanji_reading", "Kanji"), question(2, "kanji_writing", "Kanji")});
    // In practice mode the first question is answered right and the second is left unanswered; the
    // two nexts then submit.
    store.answer(0);
    store.next();
    store.next();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->perTask,
              (std::map<std::string, std::string>{{"Kanji", "1/1"}, {"Kanji (kanji_writing)", "0/1"}}));
}

TEST(ExamStore, ResetKeepsTheSetUp) {
    vt::TestRuntime runtime;
    ExamStore store("N2");
    store.setTaskFilter("t");
    store.setQuestionCount(30);
    store.retake(questions(3));
    store.setMode(ExamStore::Mode::exam);
    // next moves off question 0, so the currentIndex check shows that reset rewinds the index.
    store.next();
    // reset clears the attempt (answers, index and retake flag) but keeps the level, filter, count
    // and mode.
    store.reset();
    EXPECT_EQ(store.phase().kind, PhaseKind::setup);
    EXPECT_FALSE(store.retakeMode());
    EXPECT_TRUE(store.answers().empty());
    EXPECT_EQ(store.currentIndex(), 0);
    EXPECT_EQ(store.level(), "N2");
    EXPECT_EQ(store.taskFilter(), "t");
    EXPECT_EQ(store.questionCount(), 30);
    EXPECT_EQ(store.mode(), ExamStore::Mode::exam);
    store.retake({});
    EXPECT_EQ(store.phase().kind, PhaseKind::setup) << "an empty retake does nothing";
}
