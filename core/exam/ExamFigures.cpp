/*
 * Helpers for the mock-exam screen that map session values (phase, mode, answers, counts, results)
 * to a text, flag, button or list to draw. verdict judges an answer through correctIndex(), while
 * wrongQuestions compares against correctAnswer.
 */
#include "exam/ExamFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmarin::exam {

namespace {
// A paper takes minutes: anything past a hundred years is a broken figure, not a duration to print.
constexpr double kLongestShown = 100.0 * 366 * 24 * 3600;
}  // namespace

std::string mmss(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "0:00";
    // Clamping before the cast keeps the double within int64 range; 125.4 rounds to 125 and prints
    // 2:05.
    const auto whole = static_cast<std::int64_t>(std::round(std::min(seconds, kLongestShown)));
    char text[32];
    // Minutes are not wrapped into hours, so 3725 seconds prints 62:05.
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
    return text;
}

// Integer division rounds down: 7 of 9 gives 700 / 9 = 77.
std::int64_t percent(std::int64_t correct, std::int64_t total) { return total < 1 ? 0 : correct * 100 / total; }

// 7 of 15 is below half (14 < 15); 8 of 15 is not (16 ≥ 15).
bool belowHalf(std::int64_t correct, std::int64_t total) { return 2 * correct < total; }

std::string resultVerdict(std::int64_t correct, std::int64_t total) {
    return belowHalf(correct, total) ? "Cố thêm — ôn lại phần sai." : "Khá lắm — giữ nhịp đều.";
}

bool showsTitle(const ExamQuestionDTO& question) { return !question.question.starts_with(question.questionTitle); }

bool showsContext(const ExamQuestionDTO& question) {
    return question.contextText && !question.contextText->empty() &&
           question.question.find(*question.contextText) == std::string::npos;
}

bool explanationShown(PhaseKind phase, Mode mode, bool answered) {
    if (phase == PhaseKind::review) return true;
    return mode == Mode::practice && answered;
}

Verdict verdict(const ExamQuestionDTO& question, std::optional<std::int64_t> answer) {
    const auto right = question.correctIndex();
    // The answer must equal the right index and be non-negative, so a negative answer is never
    // right even if its size_t conversion happened to match.
    if (answer && right && std::size_t(*answer) == *right && *answer >= 0) return {true, "Chính xác!"};
    return {false, "Đáp án đúng: " + (right ? question.options[*right] : std::string("?"))};
}

std::optional<PrimaryButton> primaryButton(PhaseKind phase, Mode mode, bool isLast, bool answered) {
    using Action = PrimaryButton::Action;
    if (phase == PhaseKind::review) {
        // Review's last question leads back to the result; earlier ones step forward, both tinted
        // as review.
        if (isLast) return PrimaryButton{.label = "Kết quả", .symbol = "list.bullet.rectangle", .identifier = "exam-review-next", .review = true, .action = Action::exitReview};
        return PrimaryButton{.label = "Câu tiếp theo", .symbol = "arrow.right", .identifier = "exam-review-next", .review = true};
    }
    // In practice mode the bar offers no way on until the shown question is answered.
    if (mode == Mode::practice && !answered) return std::nullopt;
    if (isLast) {
        // In practice mode moving past the last question submits at once; an exam asks first.
        return PrimaryButton{.label = "Nộp bài", .symbol = "checkmark.seal", .identifier = "exam-next",
                             .action = mode == Mode::exam ? Action::confirmSubmit : Action::next};
    }
    return PrimaryButton{.label = "Câu tiếp theo", .symbol = "arrow.right", .identifier = "exam-next"};
}

std::string submitMessage(std::int64_t unanswered, std::int64_t questionCount) {
    // Any unanswered question switches to the warning text, which says those count as wrong.
    if (unanswered >= 1) return "Còn " + std::to_string(unanswered) + " câu chưa trả lời — tính sai. Nộp luôn?";
    return "Đã trả lời đủ " + std::to_string(questionCount) + " câu. Nộp bài chấm điểm?";
}

std::vector<LegendItem> legend(Mode mode, PhaseKind phase) {
    using Cell = ExamStore::CellState;
    // The unanswered swatch is the only one drawn with a border.
    std::vector<LegendItem> items{{Cell::unanswered, true, "Chưa làm"}};
    if (mode == Mode::exam && phase == PhaseKind::taking) {
        items.push_back({Cell::marked, false, "Đã chọn"});
    } else {
        items.push_back({Cell::correct, false, "Đúng"});
        items.push_back({Cell::wrong, false, "Sai"});
    }
    return items;
}

std::vector<ExamQuestionDTO> wrongQuestions(const std::vector<ExamQuestionDTO>& questions,
                                            const std::vector<std::optional<std::int64_t>>& answers) {
    std::vector<ExamQuestionDTO> wrong;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const std::optional<std::int64_t> answer = i < answers.size() ? answers[i] : std::nullopt;
        // Answers are 0-based and correctAnswer is one higher: answer 2 is right only when
        // correctAnswer is 3.
        if (!answer || *answer + 1 != questions[i].correctAnswer) wrong.push_back(questions[i]);
    }
    return wrong;
}

std::string historyHeadline(const ExamResult& result) {
    return std::to_string(result.correct) + "/" + std::to_string(result.total) + " câu đúng · " + result.level;
}

std::string historyDetail(const ExamResult& result) {
    // A missing task filter shows the general label; 754 seconds reads 12:34.
    return result.taskFilter.value_or("Tổng hợp") + " · " + mmss(double(result.seconds));
}

std::string abbreviatedDate(runtime::WallTime time, const platform::Calendar& calendar) {
    const auto date = calendar.components(time).date;
    return std::to_string(unsigned(date.day())) + " thg " + std::to_string(unsigned(date.month())) + ", " +
           std::to_string(int(date.year()));
}

std::string recordText(const std::string& level, std::int64_t bestPercent) {
    return "Kỷ lục " + level + ": " + std::to_string(bestPercent) + "%";
}

std::string modeNote(Mode mode) {
    return mode == Mode::practice ? "Mỗi câu chấm ngay — đáp án khóa sau khi chọn."
                                  : "Tô phiếu tới cuối rồi nộp — đổi đáp án tự do, đúng nhịp phòng thi.";
}

bool takesAppLevel(PhaseKind phase) { return phase == PhaseKind::setup; }

}  // namespace velmarin::exam
