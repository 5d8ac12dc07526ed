#pragma once
// ExamStore: one mock-exam attempt: the set-up (level, task filter, number of questions, practice or
// exam mode), the questions the study server generated, the answers, the position, grading, the review
// of a finished attempt and the ExamResult handed to onFinish on submission. Nothing is kept on disk.
// Phases: setup -> loading -> taking -> finished <-> review; failed(message) after a failed start;
// reset() returns to setup from anywhere; retake() goes straight to taking.
// Practice mode: the first pick of a question is final, cells show right and wrong while taking, and
// moving past the last question submits. Exam mode: picks can change, cells only show `marked` until
// submission, which is explicit.
// A server reply that arrives after a newer start, a retake or a reset is dropped: the attempt the
// learner sees is always the one asked for last. Per-task statistics group questions by task code.
// Main actor only; server calls run on the background pool.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/VelmarinAPI.h"
#include "models/JLPTLevel.h"
#include "runtime/Lifetime.h"
#include "runtime/Task.h"
#include "stores/ExamResult.h"

namespace velmarin {

class ExamStore {
public:
    enum class Mode { practice, exam };
    static constexpr std::array<Mode, 2> kAllModes{Mode::practice, Mode::exam};
    static std::string_view rawValue(Mode mode);
    static std::optional<Mode> modeFromRaw(std::string_view raw);

    struct Phase {
        enum class Kind { failed, setup, loading, taking, finished, review };
        Kind kind = Kind::setup;
        std::string message;  // failed only: the text shown to the learner

        static Phase failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static Phase of(Kind kind) { return {kind, {}}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    enum class CellState { unanswered, marked, correct, wrong };

    struct TaskStats {
        std::string task;   // the task code the row groups
        std::string label;  // the first question's label of that code
        std::int64_t correct = 0;
        std::int64_t total = 0;
        friend bool operator==(const TaskStats&, const TaskStats&) = default;
    };

    static constexpr const char* kEmptyExamMessage = "Đề trống — thử level hoặc dạng bài khác.";

    explicit ExamStore(std::string level = levelText(kDefaultJLPTLevel));
    ~ExamStore();
    ExamStore(const ExamStore&) = delete;
    ExamStore& operator=(const ExamStore&) = delete;

    // Read by the screen.
    const Phase& phase() const { return phase_; }
    const std::vector<ExamTaskSummaryDTO>& tasks() const { return tasks_; }
    const std::vector<ExamQuestionDTO>& questions() const { return questions_; }
    const std::vector<std::optional<std::int64_t>>& answers() const { return answers_; }
    std::int64_t currentIndex() const { return currentIndex_; }
    runtime::WallTime startedAt() const { return startedAt_; }
    std::optional<runtime::WallTime> finishedAt() const { return finishedAt_; }
    bool retakeMode() const { return retakeMode_; }

    // Set by the screen.
    const std::string& level() const { return level_; }
    void setLevel(std::string level) { level_ = std::move(level); }
    const std::optional<std::string>& taskFilter() const { return taskFilter_; }
    void setTaskFilter(std::optional<std::string> task) { taskFilter_ = std::move(task); }
    std::int64_t questionCount() const { return questionCount_; }
    void setQuestionCount(std::int64_t count) { questionCount_ = count; }
    Mode mode() const { return mode_; }
    void setMode(Mode mode) { mode_ = mode; }
    void setOnFinish(std::function<void(const ExamResult&)> onFinish) { onFinish_ = std::move(onFinish); }

    runtime::Task<void> loadTasks(std::shared_ptr<const VelmarinAPI> api);
    runtime::Task<void> start(std::shared_ptr<const VelmarinAPI> api);
    void retake(const std::vector<ExamQuestionDTO>& questions);
    void answer(std::int64_t option);
    void fillAnswers(const std::map<std::int64_t, std::int64_t>& answers);
    void next();
    void prev();
    void goTo(std::int64_t index);
    void submit();
    void enterReview();
    void exitReview();
    void reset();
    CellState cellState(std::int64_t index) const;

    // Derived, computed on every read.
    const ExamQuestionDTO* current() const;
    std::optional<std::int64_t> currentAnswer() const;
    std::int64_t correctCount() const;
    std::int64_t answeredCount() const;
    std::int64_t unansweredCount() const;
    bool isLast() const;
    bool canGoBack() const;
    double elapsed() const;  // seconds
    std::vector<TaskStats> perTaskStats() const;

private:
    bool inPhase(Phase::Kind kind) const { return phase_.kind == kind; }
    bool isCorrect(std::size_t index) const;
    bool accepts(std::size_t question, std::int64_t option) const;
    void loadQuestions(std::vector<ExamQuestionDTO> questions);
    ExamResult makeResult() const;

    Phase phase_;
    std::vector<ExamTaskSummaryDTO> tasks_;
    std::vector<ExamQuestionDTO> questions_;
    std::vector<std::optional<std::int64_t>> answers_;
    std::int64_t currentIndex_ = 0;
    runtime::WallTime startedAt_;
    std::optional<runtime::WallTime> finishedAt_;
    std::string level_;
    std::optional<std::string> taskFilter_;
    std::int64_t questionCount_ = 15;
    Mode mode_ = Mode::practice;
    std::function<void(const ExamResult&)> onFinish_;
    bool retakeMode_ = false;
    // Bumped by start, retake and reset; a server reply for an older generation is dropped.
    std::uint64_t generation_ = 0;
    runtime::Lifetime lifetime_;
};

}  // namespace velmarin
