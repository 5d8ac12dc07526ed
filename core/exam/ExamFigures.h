#pragma once
// ExamFigures: what the mock-exam screen shows of a session, worked out from the session's values: the
// duration format, the question card's title and context, the explanation's verdict, the bottom bar's
// primary button, the submit confirmation's message, the question sheet's legend, the result's figures
// and wrong questions, and the texts of the history rows. The screen draws these; nothing here holds
// state.
// Thread safety: pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ExamDTOs.h"
#include "runtime/Clock.h"
#include "stores/ExamResult.h"
#include "stores/ExamStore.h"
#include "system/Calendar.h"

namespace velmarin::exam {

using Mode = ExamStore::Mode;
using PhaseKind = ExamStore::Phase::Kind;

// "%d:%02d" of the seconds rounded to the nearest whole number, halves away from zero: 0 → 0:00,
// 59.5 → 1:00, 65 → 1:05, 3600 → 60:00. A negative, NaN or infinite duration (a clock set back, a
// broken figure) reads 0:00.
std::string mmss(double seconds);

// correct × 100 / total rounded down; 0 when total is below 1.
std::int64_t percent(std::int64_t correct, std::int64_t total);
// A score below half (2 × correct < total) is drawn in the seal colour, else in matcha.
bool belowHalf(std::int64_t correct, std::int64_t total);
// The result's one-line verdict: exactly half counts as the better one.
std::string resultVerdict(std::int64_t correct, std::int64_t total);

// The question card: the title is left out when the question text already begins with it (an empty
// title so never shows); the context only when present, not empty and not inside the question text.
bool showsTitle(const ExamQuestionDTO& question);
bool showsContext(const ExamQuestionDTO& question);

// The explanation card: always in review, otherwise only in practice mode once the question is answered.
bool explanationShown(PhaseKind phase, Mode mode, bool answered);
struct Verdict {
    bool right = false;
    std::string text;  // "Chính xác!" or "Đáp án đúng: " and the right option's text ("?" without one)
};
Verdict verdict(const ExamQuestionDTO& question, std::optional<std::int64_t> answer);

// The bottom bar's primary button, none in practice mode while the shown question is unanswered.
struct PrimaryButton {
    enum class Action { next, exitReview, confirmSubmit };
    std::string label;
    std::string symbol;
    std::string identifier;
    bool review = false;  // drawn in the action tint; otherwise the seal
    Action action = Action::next;
    friend bool operator==(const PrimaryButton&, const PrimaryButton&) = default;
};
std::optional<PrimaryButton> primaryButton(PhaseKind phase, Mode mode, bool isLast, bool answered);

// The message of "Nộp bài?": the unanswered count when there is one, else the number of questions.
std::string submitMessage(std::int64_t unanswered, std::int64_t questionCount);

// The question sheet's legend, left to right: "Chưa làm" always; "Đã chọn" while an exam-mode paper is
// being taken, "Đúng" and "Sai" otherwise.
struct LegendItem {
    ExamStore::CellState swatch;
    bool border = false;
    std::string text;
    friend bool operator==(const LegendItem&, const LegendItem&) = default;
};
std::vector<LegendItem> legend(Mode mode, PhaseKind phase);

// The questions, in exam order, whose answer is missing or not the right one; an answer list shorter
// than the questions leaves the rest unanswered.
std::vector<ExamQuestionDTO> wrongQuestions(const std::vector<ExamQuestionDTO>& questions,
                                            const std::vector<std::optional<std::int64_t>>& answers);

// History rows: "12/15 câu đúng · N5"; the task code as stored (or "Tổng hợp") with the time; the
// finish date in the short date style of the learner's calendar ("13 thg 12, 2026"); the record of a
// level ("Kỷ lục N5: 80%").
std::string historyHeadline(const ExamResult& result);
std::string historyDetail(const ExamResult& result);
std::string abbreviatedDate(runtime::WallTime time, const platform::Calendar& calendar);
std::string recordText(const std::string& level, std::int64_t bestPercent);

// The setup's note under the mode picker.
std::string modeNote(Mode mode);

// A shown exam takes the application's level only while it is being set up: a paper being taken,
// finished or reviewed keeps the level its questions came from, so its result is filed under it.
bool takesAppLevel(PhaseKind phase);

}  // namespace velmarin::exam
