#pragma once
// StudyStore: one spaced-repetition study session: the cards still to review (the first is shown),
// the phase, flashcard or quiz mode, the grades given, and the road from a grade to the card's next
// memory state. It draws nothing; a study screen drives it and shows what it holds.
//
// A grade's next state comes from the native core: the vault review when the vault is ready (with the
// review's log in the same transaction, so a review the vault holds always reaches the server), else
// the stateless FSRS step; only that one road is tried, and when it fails a fixed fallback schedule
// applies so the session moves on. The failure is not passed off as success: it is logged and kept
// in lastGradingError() until the next grade. The graded card leaves the queue; "again" puts it back
// at the end. After each grade onCardRated gets the updated card, the grade and how it was graded.
//
// Quiz: four different meanings, one right; a pick is graded by correctness and answer time, 0.85 s
// later on the main actor's clock, so the screen can show the answer meanwhile. That delayed grade
// belongs to the question it answers: starting, skipping, resetting, finishing or grading by hand in
// between cancels it, and it never grades another card or session.
//
// A session is one learner's: setAccount names the account signed in, and a session begun under
// another account ends there, with everything it counted (cards, grades, the summary's words), so the
// next learner never sees it. Signing out names no account and ends nothing.
//
// Time: `now` is given where the caller knows it; the session's own reads (start time, when a
// question was dealt, the delayed grade, elapsed minutes) use the main actor's clock.
// Thread safety: main actor only, the callback included. The host redraws after every turn, so
// observers need no signal.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/Card.h"
#include "models/Rating.h"
#include "native/NativeCoreError.h"
#include "runtime/RunLoop.h"

namespace velmarin {

class StudyStore {
public:
    struct Phase {
        enum class Kind { reviewing, idle, summary };
        Kind kind = Kind::idle;
        bool revealed = false;  // reviewing only: the answer side is visible

        // The card's side in view while reviewing: its question, or its answer once revealed.
        enum class Side { question, answer };
        static Phase reviewing(Side side) { return {Kind::reviewing, side == Side::answer}; }
        static Phase idle() { return {Kind::idle, false}; }
        static Phase summary() { return {Kind::summary, false}; }
        bool isReviewing() const { return kind == Kind::reviewing; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    enum class Mode { flashcard, quiz };
    static constexpr Mode kAllModes[] = {Mode::flashcard, Mode::quiz};
    static std::string_view rawValue(Mode mode);            // "flashcard", "quiz"
    static std::optional<Mode> modeFromRaw(std::string_view raw);

    // Uniform 64-bit numbers for the quiz's shuffles; tests inject a seeded one.
    using RandomSource = std::function<std::uint64_t()>;
    // The state and error of one grade's scheduling.
    struct Graded {
        MemoryState memory;
        std::optional<NativeCoreError> failure;  // set when the fallback schedule gave `memory`
        // Set when the vault holds the review and, with it, its log under this id, timed `at`.
        std::optional<std::string> logId;
        runtime::WallTime at{};
    };
    using CardRatedCallback = std::function<void(const Card&, Rating, const Graded&)>;

    // No source: a generator seeded from the system's entropy.
    explicit StudyStore(RandomSource random = {});
    ~StudyStore();
    StudyStore(const StudyStore&) = delete;
    StudyStore& operator=(const StudyStore&) = delete;

    // A new session over `cards` in the given order (the due order, normally). Quiz only when asked
    // for and the cards have more than three distinct non-empty meanings.
    void start(std::vector<Card> cards, Mode mode);
    void reveal();
    // Grades the current card; nothing at all with an empty queue. The phase is not consulted.
    void rate(Rating rating, runtime::WallTime now);
    // Answers the current quiz question; the grade follows 0.85 s later.
    void pickQuizOption(std::int64_t index, runtime::WallTime now);
    // Drops the current card without a grade (reviewing, queue not empty); in quiz mode the next
    // card's question is dealt.
    void skip();
    void finish();
    void reset();
    // The account now signed in (any stable name of it). Another account than the session's ends the
    // session and forgets its counts; the same one, or the first one named, keeps it.
    void setAccount(const std::string& account);

    // The interval text each grade would give the card, from the stateless step on the memory the
    // card carries; a grade whose step fails has no entry.
    std::map<Rating, std::string> intervalPreviews(const Card& card, runtime::WallTime now) const;
    static MemoryState nextMemory(const Card& card, Rating rating, runtime::WallTime now);
    static Graded grade(const Card& card, Rating rating, runtime::WallTime now);
    // The schedule used when the native road fails.
    static MemoryState fallbackMemory(const MemoryState& old, Rating rating, runtime::WallTime now);

    const Phase& phase() const { return phase_; }
    Mode mode() const { return mode_; }
    const std::vector<Card>& queue() const { return queue_; }
    std::int64_t doneCount() const { return doneCount_; }
    const std::vector<Rating>& ratings() const { return ratings_; }
    const std::vector<std::string>& quizOptions() const { return quizOptions_; }
    std::optional<std::int64_t> quizPicked() const { return quizPicked_; }
    std::optional<runtime::WallTime> startedAt() const { return startedAt_; }
    const std::optional<NativeCoreError>& lastGradingError() const { return lastGradingError_; }

    const Card* current() const { return queue_.empty() ? nullptr : &queue_.front(); }
    // The card that follows the current one whatever its rating (a card rated "again" goes behind
    // it); none where the current card is the last.
    const Card* upcoming() const { return queue_.size() < 2 ? nullptr : &queue_[1]; }
    std::int64_t remaining() const { return static_cast<std::int64_t>(queue_.size()); }
    // Whole minutes since the last start, 0 when never started; keeps growing after the session ends.
    std::int64_t elapsedMinutes() const;

    void setOnCardRated(CardRatedCallback callback) { onCardRated_ = std::move(callback); }
    const CardRatedCallback& onCardRated() const { return onCardRated_; }

private:
    void dealQuiz();
    void cancelPendingGrade();
    template <class T>
    void shuffle(std::vector<T>& items);

    // Main actor only.
    Phase phase_ = Phase::idle();
    Mode mode_ = Mode::flashcard;
    std::vector<Card> queue_;
    std::int64_t doneCount_ = 0;
    std::vector<Rating> ratings_;
    CardRatedCallback onCardRated_;
    std::vector<std::string> quizOptions_;
    std::optional<std::int64_t> quizPicked_;
    runtime::WallTime quizShownAt_;
    std::vector<std::string> quizPool_;
    std::optional<runtime::WallTime> startedAt_;
    std::optional<NativeCoreError> lastGradingError_;
    std::optional<std::string> account_;
    RandomSource random_;
    // Changes whenever the question on screen does; a delayed grade for an older one is void.
    std::uint64_t questionSerial_ = 0;
    runtime::TimerHandle pendingGrade_;
};

}  // namespace velmarin
