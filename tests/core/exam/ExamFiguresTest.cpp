// What the mock-exam screen shows of a session: the duration format, the question card, the verdict,
// the primary button, the submit message, the legend, the result's figures and wrong questions, the
// history rows and which phases take the application's level.
#include "exam/ExamFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmarin;
using Kind = ExamStore::Phase::Kind;
using Mode = ExamStore::Mode;
using Cell = ExamStore::CellState;

namespace {
// The correct field is 1-based, so the default 2 names のみます, option index 1. Picks and answers are
// 0-based indices.
ExamQuestionDTO question(std::int64_t id, std::int64_t correct = 2, std::string title = "Chọn đáp án.",
                         std::string text = "みずを（　）。", std::optional<std::string> context = std::nullopt) {
    return ExamQuestionDTO{id, "N5", "t", "Nhãn", std::move(title), std::move(context), std::move(text),
                           {"たべます", "のみます", "ききます", "よみます"}, correct, "", std::nullopt};
}
}  // namespace

// Halves round away from zero: 59.5 gives 1:00 and 12.5 gives 0:13. Minutes do not wrap at an
// hour, so 3600 gives 60:00. Negative, NaN and infinite inputs all show 0:00.
TEST(ExamFigures, DurationsRoundHalvesAwayAndRefuseBrokenValues) {
    struct Case { double seconds; const char* shown; };
    const Case cases[] = {
        {0, "0:00"},       {59.5, "1:00"}, {59.4, "0:59"}, {65, "1:05"}, {3600, "60:00"}, {12.5, "0:13"},
        {-1, "0:00"},      {-0.4, "0:00"}, {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"}, {-std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(exam::mmss(c.seconds), c.shown);
    }
    // Huge inputs must still produce text without a minus sign.
    EXPECT_EQ(exam::mmss(1e300).find('-'), std::string::npos) << "a huge figure never overflows into a negative text";
}

// Percent truncates, 3/7 giving 42. Exactly half is not below half, and 0/0 gives 0% with the
// better verdict rather than failing.
TEST(ExamFigures, ResultFiguresVerdictAndColours) {
    struct Case { std::int64_t correct, total; const char* verdict; std::int64_t percent; bool low; };
    const Case cases[] = {
        {15, 15, "Khá lắm — giữ nhịp đều.", 100, false},
        {5, 10, "Khá lắm — giữ nhịp đều.", 50, false},  // exactly half is the better verdict
        {4, 10, "Cố thêm — ôn lại phần sai.", 40, true},
        {3, 7, "Cố thêm — ôn lại phần sai.", 42, true},  // 42.86 is cut, not rounded
        {0, 0, "Khá lắm — giữ nhịp đều.", 0, false},
        {1, 2, "Khá lắm — giữ nhịp đều.", 50, false},  // a task of 1 in 2 is matcha
        {1, 3, "Cố thêm — ôn lại phần sai.", 33, true},   // 1 in 3 is seal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.correct) + "/" + std::to_string(c.total));
        EXPECT_EQ(exam::resultVerdict(c.correct, c.total), c.verdict);
        EXPECT_EQ(exam::percent(c.correct, c.total), c.percent);
        EXPECT_EQ(exam::belowHalf(c.correct, c.total), c.low);
    }
}

// The title is hidden when it is empty or when the text already starts with it. A context shows
// only when it is non-empty and not already inside the text.
TEST(ExamFigures, TitleAndContextAreNotRepeated) {
    EXPECT_TRUE(exam::showsTitle(question(1)));
    EXPECT_FALSE(exam::showsTitle(question(1, 2, "Chọn đáp án.", "Chọn đáp án. みずを（　）。"))) << "the text begins with it";
    EXPECT_FALSE(exam::showsTitle(question(1, 2, ""))) << "an empty title never shows";
    EXPECT_FALSE(exam::showsContext(question(1)));
    EXPECT_FALSE(exam::showsContext(question(1, 2, "t", "みずを（　）。", std::string())));
    EXPECT_TRUE(exam::showsContext(question(1, 2, "t", "みずを（　）。", std::string("うけつけで"))));
    EXPECT_FALSE(exam::showsContext(question(1, 2, "t", "うけつけで：みずを（　）。", std::string("うけつけで"))))
        << "a context inside the question is not drawn twice";
}

// A pick is right when it equals correct − 1. With no pick, the verdict still names the right
// option's text.
TEST(ExamFigures, VerdictNamesTheRightOptionOrAQuestionMark) {
    EXPECT_EQ(exam::verdict(question(1), 1).text, "Chính xác!");
    EXPECT_TRUE(exam::verdict(question(1), 1).right);
    EXPECT_EQ(exam::verdict(question(1), 0).text, "Đáp án đúng: のみます");
    EXPECT_EQ(exam::verdict(question(1), std::nullopt).text, "Đáp án đúng: のみます");
    // Only a value built in code can name no option: decoding refuses it.
    for (std::int64_t outside : {0, 5, -3}) {
        SCOPED_TRACE(outside);
        // Correct values 0, 5 and −3 name no option among the four, so the text falls back to "?"
        // whatever the pick.
        const auto v = exam::verdict(question(1, outside), outside - 1);
        EXPECT_FALSE(v.right);
        EXPECT_EQ(v.text, "Đáp án đúng: ?");
    }
}

// The explanation shows whenever the phase is review. While taking, it shows only in practice mode
// and only after an answer.
TEST(ExamFigures, ExplanationAndPrimaryButtonFollowPhaseModeAndAnswer) {
    using Action = exam::PrimaryButton::Action;
    EXPECT_TRUE(exam::explanationShown(Kind::review, Mode::exam, false));
    EXPECT_TRUE(exam::explanationShown(Kind::taking, Mode::practice, true));
    EXPECT_FALSE(exam::explanationShown(Kind::taking, Mode::practice, false));
    EXPECT_FALSE(exam::explanationShown(Kind::taking, Mode::exam, true));

    struct Case { Kind phase; Mode mode; bool last, answered; std::optional<exam::PrimaryButton> button; };
    const exam::PrimaryButton reviewNext{"Câu tiếp theo", "arrow.right", "exam-review-next", true, Action::next};
    const exam::PrimaryButton reviewEnd{"Kết quả", "list.bullet.rectangle", "exam-review-next", true, Action::exitReview};
    const exam::PrimaryButton next{"Câu tiếp theo", "arrow.right", "exam-next", false, Action::next};
    const exam::PrimaryButton confirm{"Nộp bài", "checkmark.seal", "exam-next", false, Action::confirmSubmit};
    const exam::PrimaryButton submitNow{"Nộp bài", "checkmark.seal", "exam-next", false, Action::next};
    // Review buttons carry their own identifiers and a true flag. The last question in exam mode
    // asks for confirmation before submitting. Practice shows no button until the current question
    // is answered.
    const Case cases[] = {
        {Kind::review, Mode::practice, false, false, reviewNext},
        {Kind::review, Mode::exam, true, true, reviewEnd},
        {Kind::taking, Mode::exam, false, false, next},
        {Kind::taking, Mode::exam, true, false, confirm},
        {Kind::taking, Mode::practice, false, false, std::nullopt},
        {Kind::taking, Mode::practice, true, false, std::nullopt},
        {Kind::taking, Mode::practice, false, true, next},
        {Kind::taking, Mode::practice, true, true, submitNow},  // moving past the last submits, no alert
    };
    for (const Case& c : cases) {
        // The last and answered flags are printed side by side, so "10" means last but not
        // answered.
        SCOPED_TRACE(std::to_string(int(c.phase)) + " " + std::to_string(int(c.mode)) + " " + std::to_string(c.last) + std::to_string(c.answered));
        EXPECT_EQ(exam::primaryButton(c.phase, c.mode, c.last, c.answered), c.button);
    }
}

TEST(ExamFigures, SubmitMessageAndLegend) {
    // With unanswered questions the message warns that they count as wrong. With none, it confirms
    // the full total.
    EXPECT_EQ(exam::submitMessage(2, 15), "Còn 2 câu chưa trả lời — tính sai. Nộp luôn?");
    EXPECT_EQ(exam::submitMessage(0, 15), "Đã trả lời đủ 15 câu. Nộp bài chấm điểm?");
    const std::vector<exam::LegendItem> marking{{Cell::unanswered, true, "Chưa làm"}, {Cell::marked, false, "Đã chọn"}};
    const std::vector<exam::LegendItem> judged{{Cell::unanswered, true, "Chưa làm"}, {Cell::correct, false, "Đúng"}, {Cell::wrong, false, "Sai"}};
    // Exam mode while taking shows only the marked state, since nothing is judged before
    // submitting. Review and practice show correct and wrong.
    EXPECT_EQ(exam::legend(Mode::exam, Kind::taking), marking);
    EXPECT_EQ(exam::legend(Mode::exam, Kind::review), judged);
    EXPECT_EQ(exam::legend(Mode::practice, Kind::taking), judged);
}

TEST(ExamFigures, WrongQuestionsInExamOrderWithUnansweredOnes) {
    const std::vector<ExamQuestionDTO> paper{question(1), question(2), question(3), question(4)};
    // Right, unanswered, wrong; the fourth has no answer at all (answers cut short).
    const auto wrong = exam::wrongQuestions(paper, {1, std::nullopt, 3});
    ASSERT_EQ(wrong.size(), 3u);
    EXPECT_EQ(wrong[0].id, 2);
    EXPECT_EQ(wrong[1].id, 3);
    EXPECT_EQ(wrong[2].id, 4);
    EXPECT_TRUE(exam::wrongQuestions({}, {}).empty());
}

TEST(ExamFigures, HistoryTextsAndTheLevelRule) {
    // The result holds 12 right of 15, level N4, no task filter and 65 seconds, which mmss shows
    // as 1:05.
    ExamResult result{"0f8fad5b-d9cb-469f-a165-70867728950e", "N4", std::nullopt, 12, 15, 65, {}, {}};
    EXPECT_EQ(exam::historyHeadline(result), "12/15 câu đúng · N4");
    // With no task filter, the detail shows the combined-set label in place of the filter.
    EXPECT_EQ(exam::historyDetail(result), "Tổng hợp · 1:05");
    result.taskFilter = "grammar_form";
    EXPECT_EQ(exam::historyDetail(result), "grammar_form · 1:05") << "the code as stored";
    EXPECT_EQ(exam::recordText("N5", 80), "Kỷ lục N5: 80%");

    auto tokyo = platform::Calendar::inZone("Asia/Tokyo");
    ASSERT_TRUE(tokyo);
    // 2026-12-12 20:00 UTC is already the 13th in Tokyo.
    const runtime::WallTime evening = runtime::WallTime(std::chrono::seconds(1797105600));
    // The same instant yields different days, because the date is read in the given calendar's
    // zone.
    EXPECT_EQ(exam::abbreviatedDate(evening, *tokyo), "13 thg 12, 2026");
    EXPECT_EQ(exam::abbreviatedDate(evening, platform::Calendar::utc()), "12 thg 12, 2026");

    EXPECT_EQ(exam::modeNote(Mode::practice), "Mỗi câu chấm ngay — đáp án khóa sau khi chọn.");
    EXPECT_EQ(exam::modeNote(Mode::exam), "Tô phiếu tới cuối rồi nộp — đổi đáp án tự do, đúng nhịp phòng thi.");
    // Only the setup phase follows the application's level. Every later phase, failed included,
    // keeps the level the session started with.
    EXPECT_TRUE(exam::takesAppLevel(Kind::setup));
    for (Kind kept : {Kind::loading, Kind::taking, Kind::finished, Kind::review, Kind::failed})
        EXPECT_FALSE(exam::takesAppLevel(kept)) << int(kept);
}
