/*
 * Drives one mock-exam attempt as a state machine on phase_. start() or retake() load questions,
 * and answer() or fillAnswers() record picks that accepts() has checked. Navigation moves
 * currentIndex_, and submit() hands makeResult() to onFinish_. generation_, bumped by start,
 * retake and reset, lets start() recognise a stale reply after its await; the lifetime watch stops
 * a destroyed store from being touched. Grades, counts and per-task rows are recomputed from
 * questions_ and answers_ on every call.
 */
#include "stores/ExamStore.h"

#include <cmath>
#include <set>

#include "models/CurrentTime.h"
#include "system/Uuid.h"

namespace velmarin {

// Any mode other than practice maps to "exam"; modeFromRaw inverts this by scanning kAllModes and
// returns none for unknown text.
std::string_view ExamStore::rawValue(Mode mode) { return mode == Mode::practice ? "practice" : "exam"; }

std::optional<ExamStore::Mode> ExamStore::modeFromRaw(std::string_view raw) {
    for (Mode mode : kAllModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

ExamStore::ExamStore(std::string level) : startedAt_(currentWallTime()), level_(std::move(level)) {}

ExamStore::~ExamStore() = default;

// loadTasks neither bumps nor checks generation_: only the lifetime watch gates the assignment,
// and a failed reply leaves an empty task list.
runtime::Task<void> ExamStore::loadTasks(std::shared_ptr<const VelmarinAPI> api) {
    const runtime::Lifetime::Watch store = lifetime_.watch();
    const std::string level = level_;
    // A named awaiter: GCC 12 destroys a temporary with captures in a co_await expression twice.
    auto fetch = runtime::onBackground([api, level] { return api->examTasks(level); });
    auto reply = co_await fetch;
    if (!store.alive()) co_return;
    tasks_ = reply ? std::move(*reply) : std::vector<ExamTaskSummaryDTO>{};
}

runtime::Task<void> ExamStore::start(std::shared_ptr<const VelmarinAPI> api) {
    const runtime::Lifetime::Watch store = lifetime_.watch();
    retakeMode_ = false;
    phase_ = Phase::of(Phase::Kind::loading);
    // For example, start takes generation 1; a reset while the request is out makes it 2; the
    // reply then fails the check below and is dropped.
    const std::uint64_t generation = ++generation_;
    const std::string level = level_;
    // The settings are copied before the await, so edits made while waiting do not change the exam
    // that was requested.
    const std::int64_t count = questionCount_;
    const std::optional<std::string> task = taskFilter_;
    auto generate = runtime::onBackground([api, level, count, task] { return api->generateExam(level, count, task); });
    auto reply = co_await generate;
    if (!store.alive() || generation != generation_) co_return;  // a newer start, a retake or a reset won
    if (!reply) phase_ = Phase::failed(reply.error().errorDescription());
    else if (reply->empty()) phase_ = Phase::failed(kEmptyExamMessage);
    else loadQuestions(std::move(*reply));
}

void ExamStore::loadQuestions(std::vector<ExamQuestionDTO> questions) {
    questions_ = std::move(questions);
    // One empty answer slot per question; accepts() and isCorrect() rely on both vectors having
    // the same length.
    answers_.assign(questions_.size(), std::nullopt);
    currentIndex_ = 0;
    // The clock restarts here, so elapsed() measures time spent taking the exam rather than time
    // spent in set-up.
    startedAt_ = currentWallTime();
    finishedAt_.reset();
    phase_ = Phase::of(Phase::Kind::taking);
}

void ExamStore::retake(const std::vector<ExamQuestionDTO>& questions) {
    // An empty list returns before the generation bump, so a pending start() reply can still land.
    if (questions.empty()) return;
    ++generation_;
    // A retake is always practice: first picks are final and the last next() submits.
    mode_ = Mode::practice;
    retakeMode_ = true;
    loadQuestions(questions);
}

bool ExamStore::accepts(std::size_t question, std::int64_t option) const {
    if (question >= answers_.size() || question >= questions_.size()) return false;
    if (!optionIndex(option, questions_[question].options.size())) return false;
    return !(mode_ == Mode::practice && answers_[question].has_value());  // in practice the first pick is final
}

void ExamStore::answer(std::int64_t option) {
    // The negative-index guard comes before the size_t cast.
    if (!inPhase(Phase::Kind::taking) || currentIndex_ < 0) return;
    const auto index = std::size_t(currentIndex_);
    if (!accepts(index, option)) return;
    answers_[index] = option;
}

void ExamStore::fillAnswers(const std::map<std::int64_t, std::int64_t>& answers) {
    if (!inPhase(Phase::Kind::taking)) return;
    for (const auto& [question, option] : answers) {
        // Negative keys and rejected pairs are skipped one by one; the remaining pairs are still
        // applied.
        if (question < 0 || !accepts(std::size_t(question), option)) continue;
        answers_[std::size_t(question)] = option;
    }
}

void ExamStore::next() {
    if (!inPhase(Phase::Kind::taking) && !inPhase(Phase::Kind::review)) return;
    // With 15 questions at index 14, 15 < 15 fails: practice mode while taking submits, and exam
    // mode stays put.
    if (currentIndex_ + 1 < std::int64_t(questions_.size())) {
        ++currentIndex_;
    } else if (mode_ == Mode::practice && inPhase(Phase::Kind::taking)) {
        submit();
    }
}

void ExamStore::prev() {
    if (!inPhase(Phase::Kind::taking) && !inPhase(Phase::Kind::review)) return;
    if (currentIndex_ >= 1) --currentIndex_;
}

void ExamStore::goTo(std::int64_t index) {
    if (!inPhase(Phase::Kind::taking) && !inPhase(Phase::Kind::review)) return;
    if (index >= 0 && index < std::int64_t(questions_.size())) currentIndex_ = index;
}

void ExamStore::submit() {
    // Only an attempt in the taking phase submits, so a second call does nothing and onFinish_
    // runs once per attempt.
    if (!inPhase(Phase::Kind::taking)) return;
    finishedAt_ = currentWallTime();
    phase_ = Phase::of(Phase::Kind::finished);
    if (onFinish_) onFinish_(makeResult());
}

void ExamStore::enterReview() {
    if (!inPhase(Phase::Kind::finished)) return;
    currentIndex_ = 0;
    phase_ = Phase::of(Phase::Kind::review);
}

void ExamStore::exitReview() {
    if (inPhase(Phase::Kind::review)) phase_ = Phase::of(Phase::Kind::finished);
}

void ExamStore::reset() {
    ++generation_;
    phase_ = Phase::of(Phase::Kind::setup);
    retakeMode_ = false;
    questions_.clear();
    answers_.clear();
    currentIndex_ = 0;
    finishedAt_.reset();
}

bool ExamStore::isCorrect(std::size_t index) const {
    // Picks are 0-based while correctAnswer is 1-based: pick 2 is right when correctAnswer is 3.
    return index < answers_.size() && index < questions_.size() && answers_[index] &&
           *answers_[index] + 1 == questions_[index].correctAnswer;
}

ExamStore::CellState ExamStore::cellState(std::int64_t index) const {
    if (index < 0 || index >= std::int64_t(answers_.size()) || !answers_[std::size_t(index)]) return CellState::unanswered;
    // While an exam-mode attempt is being taken, answered cells hide whether the pick was right.
    if (mode_ == Mode::exam && inPhase(Phase::Kind::taking)) return CellState::marked;
    return isCorrect(std::size_t(index)) ? CellState::correct : CellState::wrong;
}

const ExamQuestionDTO* ExamStore::current() const {
    if (currentIndex_ < 0 || currentIndex_ >= std::int64_t(questions_.size())) return nullptr;
    return &questions_[std::size_t(currentIndex_)];
}

std::optional<std::int64_t> ExamStore::currentAnswer() const {
    if (currentIndex_ < 0 || currentIndex_ >= std::int64_t(answers_.size())) return std::nullopt;
    return answers_[std::size_t(currentIndex_)];
}

std::int64_t ExamStore::correctCount() const {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < questions_.size(); ++i) count += isCorrect(i) ? 1 : 0;
    return count;
}

std::int64_t ExamStore::answeredCount() const {
    std::int64_t count = 0;
    for (const auto& answer : answers_) count += answer ? 1 : 0;
    return count;
}

std::int64_t ExamStore::unansweredCount() const { return std::int64_t(answers_.size()) - answeredCount(); }

bool ExamStore::isLast() const { return std::int64_t(questions_.size()) == currentIndex_ + 1; }

bool ExamStore::canGoBack() const { return currentIndex_ > 0; }

double ExamStore::elapsed() const {
    // Before submission this counts up to now; afterwards it is frozen at finishedAt_.
    return std::chrono::duration<double>(finishedAt_.value_or(currentWallTime()) - startedAt_).count();
}

std::vector<ExamStore::TaskStats> ExamStore::perTaskStats() const {
    std::vector<TaskStats> rows;
    std::map<std::string, std::size_t> rowOfTask;
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        const auto& question = questions_[i];
        // emplace keeps the first row index for a task code, so rows follow first appearance and
        // take that question's label.
        auto [found, added] = rowOfTask.emplace(question.task, rows.size());
        if (added) rows.push_back({question.task, question.taskLabel, 0, 0});
        auto& row = rows[found->second];
        row.total += 1;
        row.correct += isCorrect(i) ? 1 : 0;
    }
    return rows;
}

ExamResult ExamStore::makeResult() const {
    ExamResult result;
    result.id = platform::makeUuid();
    result.level = level_;
    result.taskFilter = taskFilter_;
    result.correct = correctCount();
    result.total = std::int64_t(questions_.size());
    result.seconds = std::llround(elapsed());  // an exact half goes away from zero
    // Keyed by label for the screens; two task codes sharing a label keep both rows, the later one
    // told apart by its code, rather than one silently replacing the other.
    for (const auto& row : perTaskStats()) {
        std::string key = row.label;
        // If task codes a and b share the label "Reading", the second row is stored as "Reading
        // (b)".
        if (result.perTask.count(key)) key += " (" + row.task + ")";
        result.perTask[key] = std::to_string(row.correct) + "/" + std::to_string(row.total);
    }
    // submit() sets finishedAt_ before calling makeResult, so the current time is used only when
    // there is no finish time.
    result.finishedAt = finishedAt_.value_or(currentWallTime());
    return result;
}

}  // namespace velmarin
