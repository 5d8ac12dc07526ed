/*
 * Runs one review session as a state machine over a queue of cards: start fills the queue and the
 * quiz pool, reveal, rate, skip, finish and reset move the phase, and grade turns a rating into
 * the card's next memory state through the native core or, when that fails, fallbackMemory.
 * questionSerial_ goes up whenever the question on screen changes (dealQuiz, cancelPendingGrade,
 * an account switch). The delayed quiz grade and rate, around its callback, compare it to tell
 * whether they have been overtaken. pendingGrade_ holds the single main-actor timer, and each path
 * that changes the question cancels it first.
 */
#include "stores/StudyStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <set>

#include "models/CurrentTime.h"
#include "native/NativeCore.h"
#include "runtime/MainActor.h"
#include "system/Uuid.h"
#include "system/Log.h"

namespace velmarin {

namespace {

using namespace std::chrono_literals;

constexpr auto kQuizGradeDelay = 850ms;
constexpr const char* kStudyStoreLog = "study";

// std::shuffle wants a uniform random bit generator; this one draws from the injected source.
struct SourceGenerator {
    using result_type = std::uint64_t;
    const StudyStore::RandomSource& source;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return UINT64_MAX; }
    result_type operator()() const { return source(); }
};

StudyStore::RandomSource systemRandom() {
    // Held through a shared_ptr so every copy of the returned std::function draws from one
    // generator state instead of a copied one.
    auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [generator] { return (*generator)(); };
}

std::string describe(const NativeCoreError& error) {
    switch (error.kind) {
    case NativeCoreError::Kind::nativeError: return "native core: " + error.message;
    case NativeCoreError::Kind::decoding: return "decoding: " + error.message;
    case NativeCoreError::Kind::ffiUnavailable: return "native core unavailable";
    case NativeCoreError::Kind::nullResult: return "native core answered nothing";
    }
    return error.message;
}

// Whole or fractional days as a time span, kept within the scheduling step's longest interval: a
// stability of tens of thousands of days times 3.5 would otherwise overflow the clock's range.
runtime::WallTime::duration daysFromNow(double days) {
    // Negative days clamp to 0 and anything above 36500 days to that cap, keeping days * 86400
    // seconds inside the clock's range.
    constexpr double kMaximumIntervalDays = 36500;
    days = std::clamp(days, 0.0, kMaximumIntervalDays);
    return std::chrono::duration_cast<runtime::WallTime::duration>(std::chrono::duration<double>(days * 86400.0));
}

// Example: a correct pick after 2 s is easy, after 5 s good, after 12 s hard; a wrong pick is
// again whatever the time.
Rating quizGrade(bool correct, double seconds) {
    if (!correct) return Rating::again;
    if (seconds < 3.5) return Rating::easy;
    if (seconds < 9.0) return Rating::good;
    return Rating::hard;
}

}  // namespace

std::string_view StudyStore::rawValue(Mode mode) { return mode == Mode::quiz ? "quiz" : "flashcard"; }

std::optional<StudyStore::Mode> StudyStore::modeFromRaw(std::string_view raw) {
    for (Mode mode : kAllModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

// An empty source is replaced here, so random_ is never empty; quizShownAt_ starts at construction
// so a first pick always has a start time.
StudyStore::StudyStore(RandomSource random)
    : quizShownAt_(currentWallTime()), random_(random ? std::move(random) : systemRandom()) {}

// Cancelling here keeps the timer's lambda, which captures `this`, from running after destruction.
StudyStore::~StudyStore() { pendingGrade_.cancel(); }

template <class T>
void StudyStore::shuffle(std::vector<T>& items) {
    std::shuffle(items.begin(), items.end(), SourceGenerator{random_});
}

void StudyStore::cancelPendingGrade() {
    pendingGrade_.cancel();
    pendingGrade_ = {};
    // Bumping the serial also voids a timer callback that has already been queued and can no
    // longer be cancelled.
    ++questionSerial_;
}

void StudyStore::start(std::vector<Card> cards, Mode mode) {
    cancelPendingGrade();
    // The set removes duplicates and empty meanings: cards meaning a, a, b, c give 3 distinct
    // meanings, so the session falls back to flashcards; dealQuiz needs three wrong ones.
    std::set<std::string> meanings;
    for (const Card& card : cards)
        if (!card.meaning.empty()) meanings.insert(card.meaning);
    mode_ = mode == Mode::quiz && meanings.size() > 3 ? Mode::quiz : Mode::flashcard;
    quizPool_.assign(meanings.begin(), meanings.end());
    queue_ = std::move(cards);
    doneCount_ = 0;
    ratings_.clear();
    startedAt_ = currentWallTime();
    phase_ = Phase::reviewing(Phase::Side::question);
    if (mode_ == Mode::quiz) dealQuiz();
}

void StudyStore::reveal() {
    if (phase_.isReviewing()) phase_ = Phase::reviewing(Phase::Side::answer);
}

void StudyStore::rate(Rating rating, runtime::WallTime now) {
    if (queue_.empty()) return;
    cancelPendingGrade();  // a grade by hand supersedes a quiz pick's pending one
    // A copy, because the front is erased below and the updated copy is what the callback gets and
    // what "again" puts back.
    Card card = queue_.front();
    Graded graded = grade(card, rating, now);
    // Overwritten on every grade, so a successful one clears an earlier failure.
    lastGradingError_ = graded.failure;
    card.memory = graded.memory;
    ratings_.push_back(rating);
    doneCount_ += 1;
    queue_.erase(queue_.begin());
    if (rating == Rating::again) queue_.push_back(card);
    if (onCardRated_) {
        // The copy keeps the callback alive if it calls setOnCardRated. start, skip, finish and
        // reset all bump the serial, so after any of them this rate leaves the phase and the next
        // question to them.
        CardRatedCallback callback = onCardRated_;  // the callback may replace itself
        std::uint64_t question = questionSerial_;
        callback(card, rating, graded);
        if (question != questionSerial_) return;  // it started, skipped or reset: that wins
    }
    phase_ = queue_.empty() ? Phase::summary() : Phase::reviewing(Phase::Side::question);
    if (mode_ == Mode::quiz && !queue_.empty()) dealQuiz();
}

void StudyStore::pickQuizOption(std::int64_t index, runtime::WallTime now) {
    // quizPicked_ blocks a second pick on the same question until dealQuiz clears it.
    if (mode_ != Mode::quiz || !phase_.isReviewing() || quizPicked_ || queue_.empty()) return;
    if (index < 0 || index >= static_cast<std::int64_t>(quizOptions_.size())) return;
    quizPicked_ = index;
    bool correct = quizOptions_[static_cast<std::size_t>(index)] == queue_.front().meaning;
    // Answer time runs from when dealQuiz showed the question to the caller's `now`.
    double seconds = std::chrono::duration<double>(now - quizShownAt_).count();
    Rating rating = quizGrade(correct, seconds);
    std::uint64_t question = questionSerial_;
    pendingGrade_ = runtime::MainActor::after(kQuizGradeDelay, [this, question, rating] {
        // The destructor cancels this timer, so `this` is alive; the serial ties it to its question.
        if (question != questionSerial_) return;
        // Cleared before rate, whose cancelPendingGrade would otherwise cancel the timer that is
        // running now.
        pendingGrade_ = {};
        rate(rating, currentWallTime());
    });
}

void StudyStore::skip() {
    if (!phase_.isReviewing() || queue_.empty()) return;
    cancelPendingGrade();
    queue_.erase(queue_.begin());
    // A skipped card counts as done but adds no rating.
    doneCount_ += 1;
    phase_ = queue_.empty() ? Phase::summary() : Phase::reviewing(Phase::Side::question);
    // The skipped card's question must not stay on screen, picked, for the next card.
    if (mode_ == Mode::quiz && !queue_.empty()) dealQuiz();
}

void StudyStore::finish() {
    cancelPendingGrade();
    phase_ = Phase::summary();
}

void StudyStore::reset() {
    cancelPendingGrade();
    // Only the queue and phase go: doneCount, ratings and the start time stay for the summary, and
    // setAccount clears them itself.
    queue_.clear();
    phase_ = Phase::idle();
}

void StudyStore::setAccount(const std::string& account) {
    // False on the first account named and on the same one, so only a switch between two named
    // accounts ends the session.
    const bool another = account_ && *account_ != account;
    account_ = account;
    if (!another) return;
    reset();
    doneCount_ = 0;
    ratings_.clear();
    quizOptions_.clear();
    quizPicked_.reset();
    quizPool_.clear();
    startedAt_.reset();
    lastGradingError_.reset();
    ++questionSerial_;
}

void StudyStore::dealQuiz() {
    if (queue_.empty()) return;
    const std::string& answer = queue_.front().meaning;
    std::vector<std::string> others;
    for (const std::string& meaning : quizPool_)
        if (meaning != answer) others.push_back(meaning);
    shuffle(others);
    // Example: pool a to e with answer c leaves a, b, d, e; after the shuffle three remain, the
    // answer joins them, and a second shuffle places it at random.
    others.resize(std::min<std::size_t>(3, others.size()));
    std::vector<std::string> options{answer};
    options.insert(options.end(), others.begin(), others.end());
    shuffle(options);
    quizOptions_ = std::move(options);
    quizPicked_.reset();
    // Restarts the answer clock that pickQuizOption reads.
    quizShownAt_ = currentWallTime();
    ++questionSerial_;
}

std::int64_t StudyStore::elapsedMinutes() const {
    if (!startedAt_) return 0;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(currentWallTime() - *startedAt_).count();
    // For example, 119 s gives 1.
    return seconds / 60;  // truncates toward zero
}

std::map<Rating, std::string> StudyStore::intervalPreviews(const Card& card, runtime::WallTime now) const {
    // Straight from the stateless step on what the session knows of the card; the vault is not
    // consulted. A count the step cannot take (a negative reps from a damaged source) fails every
    // grade here, leaving the map empty, rather than wrapping around.
    std::map<Rating, std::string> previews;
    for (Rating rating : kAllRatings)
        if (auto next = NativeCore::calculateFsrs(rating, card.memory, now))
            previews.emplace(rating, formatInterval(next->intervalDays));
    return previews;
}

MemoryState StudyStore::nextMemory(const Card& card, Rating rating, runtime::WallTime now) {
    return grade(card, rating, now).memory;
}

StudyStore::Graded StudyStore::grade(const Card& card, Rating rating, runtime::WallTime now) {
    std::optional<std::string> logId;
    // The log id exists only when the vault is ready, and its presence alone picks the road below;
    // the other one is not tried.
    if (NativeCore::vaultReady()) logId = platform::makeUuid();
    auto next = logId ? NativeCore::vaultReview(card, rating, now, logId)
                      : NativeCore::calculateFsrs(rating, card.memory, now);
    if (!next) {
        platform::Log::error(kStudyStoreLog, "grading " + card.itemKey + " fell back to the fixed schedule: " +
                                            describe(next.error()));
        // The fallback state comes with the error and no log id, so the caller can tell the vault
        // does not hold this review.
        return {fallbackMemory(card.memory, rating, now), next.error(), std::nullopt, now};
    }
    MemoryState memory = card.memory;
    memory.stability = next->stability;
    memory.difficulty = next->difficulty;
    memory.fsrsState = next->fsrsState;
    // reps and lapses are counted here, not by the step; the due date goes through daysFromNow and
    // its 36500-day cap.
    memory.reps += 1;
    if (rating == Rating::again) memory.lapses += 1;
    memory.lastReview = now;
    memory.due = now + daysFromNow(static_cast<double>(next->intervalDays));
    return {memory, std::nullopt, std::move(logId), now};
}

MemoryState StudyStore::fallbackMemory(const MemoryState& old, Rating rating, runtime::WallTime now) {
    MemoryState memory = old;
    // A stability that is not a number (a damaged row or sync) counts as none, like zero.
    double s = std::isfinite(old.stability) ? old.stability : 0.0;
    auto inDays = [&](double days) { return now + daysFromNow(days); };
    switch (rating) {
    case Rating::again:
        // Example: s = 10 gives stability 3 and due in 10 minutes; s = 0 gives 0.5. Hard with s =
        // 10 gives 12 days, good 25, easy 35; with s = 0 they give 1, 1 and 4.
        memory.stability = std::max(0.3 * s, 0.5);
        memory.due = now + 600s;
        memory.lapses += 1;
        break;
    case Rating::hard:
        memory.stability = std::max(1.2 * s, 1.0);
        memory.due = inDays(memory.stability);
        break;
    case Rating::good:
        memory.stability = s <= 0 ? 1.0 : 2.5 * s;
        memory.due = inDays(memory.stability);
        break;
    case Rating::easy:
        memory.stability = s <= 0 ? 4.0 : 3.5 * s;
        memory.due = inDays(memory.stability);
        break;
    }
    memory.reps += 1;
    memory.lastReview = now;
    // As the scheduling step does: relearning after a lapse, reviewing otherwise.
    memory.fsrsState = rating == Rating::again ? 2 : 1;
    return memory;
}

}  // namespace velmarin
