#pragma once
// NativeCore: the application-side face of the native study core. Each operation turns its arguments
// into C texts and numbers, makes exactly one call into the core, decodes the JSON envelope of its
// answer into a value or a NativeCoreError, and releases the answer (once, on every path). Nothing is
// thrown, retried or fallen back on here: what to do with a failure is the caller's decision (the
// study session's fallback schedule, for instance).
//
//   auto next = NativeCore::vaultReview(card, Rating::good, now);   // NativeResult<FsrsNextState>
//   if (!next) Log::info("study", next.error().message);
//
// Item keys: vaultUpsert and vaultReview split a card's "type:key" at the first colon (empty pieces
// dropped); anything that does not give two pieces is sent as the card's kind and the whole key.
// vaultApply and vaultDelete take the type and key already apart.
// Counts that the core takes as unsigned 32-bit (a card's reps, a due-list limit) are checked first: a
// value outside 0…4294967295, say a negative count from a damaged row or a sync, answers
// decoding("reps out of range" / "limit out of range") and the core is not called.
//
// vaultReady: false until initializeVault succeeds, then true for the rest of the process. It only
// tells callers whether vault operations are worth trying; the operations do not consult it.
// Thread safety: every operation runs on the calling thread and blocks it until the core answers; the
// core serialises its vault work behind its own lock. vaultReady may be read from any thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/Card.h"
#include "models/Rating.h"
#include "native/FsrsNextState.h"
#include "native/NativeCoreError.h"
#include "native/VaultItemState.h"
#include "native/VaultProgress.h"

namespace velmarin {

struct CardSyncDTO;
struct SyncReviewLog;

class NativeCore {
public:
    NativeCore() = delete;

    struct ConjugatedForm {
        std::string name;
        std::string expression;
        std::string reading;
        friend bool operator==(const ConjugatedForm&, const ConjugatedForm&) = default;
    };

    struct ConjugationResult {
        std::string group;
        std::vector<ConjugatedForm> forms;  // in the conjugator's fixed order

        // The first form with exactly that name.
        std::optional<ConjugatedForm> form(std::string_view name) const;
        friend bool operator==(const ConjugationResult&, const ConjugationResult&) = default;
    };

    // Called on the calling thread whenever a vault call (upsert, review, due, progress, apply, delete) answers
    // that the file is damaged (isDamage); none: nothing is called. Any thread.
    using VaultDamaged = std::function<void(const NativeCoreError&)>;
    static void setOnVaultDamaged(VaultDamaged handler);
    // SQLite's words for a damaged file: "malformed" (an image), "not a database" (its header).
    static bool isDamage(const NativeCoreError& error);

    // Opens (creating as needed) the vault; on success vaultReady becomes true. The value is the
    // core's confirmation text. A file SQLite's quick check finds damaged is not opened (isDamage).
    static NativeResult<std::string> initializeVault(const std::filesystem::path& path);
    // The stateless step on the card's memory: reps, stability, difficulty and the days since its
    // last review (0 without one; negative when the last review is after `now`).
    static NativeResult<FsrsNextState> calculateFsrs(Rating rating, const MemoryState& memory, WallTime now);
    // Inserts the card's item unless it exists; true when inserted. An existing row is not changed.
    static NativeResult<bool> vaultUpsert(const Card& card);
    // Records a review in the vault (inserting a missing item) and answers the next state. With
    // `logId`, the review's log (that id, the card's item key, the rating, `now`) is written in the
    // same transaction and waits in the vault until vaultLogsRemove: a review the vault holds always
    // has its log, wherever the process ends.
    static NativeResult<FsrsNextState> vaultReview(const Card& card, Rating rating, WallTime now,
                                                   const std::optional<std::string>& logId = std::nullopt);
    // The logs written with reviews and not removed yet, oldest first.
    static NativeResult<std::vector<SyncReviewLog>> vaultLogs();
    // Removes those logs (the server has taken them); answers how many the vault held.
    static NativeResult<std::int64_t> vaultLogsRemove(const std::vector<std::string>& ids);
    // Later than any due date the scheduler gives (at most 100 years ahead), yet within the clock's
    // range (nanoseconds since 1970 end in 2262): a due list up to it holds every vault row.
    static constexpr WallTime kDistantFuture{std::chrono::hours(24 * 365 * 230)};
    // The items due at `now`, next review ascending; limit 0 means every one.
    static NativeResult<std::vector<VaultItemState>> vaultDue(const std::optional<std::string>& level,
                                                               const std::optional<std::string>& itemType,
                                                               std::int64_t limit, WallTime now);
    // Figures over every vault row, counted in the core: no row is listed. dayStarts: the first moments of
    // the days after today's, ascending, so the forecast has dayStarts.size() + 1 days; at most
    // weakLimit weak items.
    static NativeResult<VaultProgress> vaultProgress(WallTime now, const std::vector<WallTime>& dayStarts,
                                                     std::uint32_t weakLimit);
    // Writes a synced state unless the vault row changed at the same time or later; true when written.
    // `winsSameTime`: the server holds every change made to the row here, so a row changed in the same
    // whole second is its own earlier state and takes this one (a row changed later still wins).
    static NativeResult<bool> vaultApply(const std::string& itemType, const std::string& itemKey,
                                         const CardSyncDTO& state, bool winsSameTime = false);
    // True when a row was deleted.
    static NativeResult<bool> vaultDelete(const std::string& itemType, const std::string& itemKey);
    // The verb's forms, or nothing when the core cannot conjugate it.
    static NativeResult<std::optional<ConjugationResult>> conjugate(const std::string& expression,
                                                                    const std::string& reading,
                                                                    const std::vector<std::string>& pos);

    static bool vaultReady();

    // The (type, key) pair a card is sent to the vault as.
    static std::pair<std::string, std::string> splitItemKey(const Card& card);
    // Days from the last review to `now`, in double precision, narrowed to float; 0 without one.
    static float elapsedDays(const MemoryState& memory, WallTime now);

    // The thirteen C entry points. Tests replace them (TestingScope) to answer what the real core never
    // does: no text, broken envelopes, a failing step for one grade.
    struct EntryPoints {
        char* (*initDb)(const char* dbPath);
        char* (*calculateFsrs)(std::uint8_t rating, std::uint32_t reps, float stability, float difficulty,
                               float elapsedDays);
        char* (*vaultUpsert)(const char* itemType, const char* itemKey, const char* termDisplay,
                             const char* reading, const char* hanViet, const char* meaningVi, const char* level);
        char* (*vaultReview)(const char* itemType, const char* itemKey, const char* termDisplay,
                             const char* level, std::uint8_t rating, double nowUnix);
        char* (*vaultApply)(const char* itemType, const char* itemKey, const char* stateJson);
        char* (*vaultDelete)(const char* itemType, const char* itemKey);
        char* (*vaultDue)(const char* level, const char* itemType, std::uint32_t limit, double nowUnix);
        char* (*conjugate)(const char* expression, const char* reading, const char* posJson);
        void (*freeString)(char* text);
        char* (*vaultProgress)(double nowUnix, const double* dayStarts, std::uint32_t dayCount, std::uint32_t weakLimit);
        char* (*vaultReviewLogged)(const char* itemType, const char* itemKey, const char* termDisplay,
                                   const char* level, std::uint8_t rating, double nowUnix, const char* logId,
                                   const char* logItemKey);
        char* (*vaultLogs)();
        char* (*vaultLogsRemove)(const char* idsJson);

        // The core linked into this program.
        static const EntryPoints& linked();
    };

    // For tests: installs other entry points and a vaultReady value, restoring both when it ends.
    // Not for use while other threads call the core.
    class TestingScope {
    public:
        explicit TestingScope(const EntryPoints& entryPoints, bool vaultReady = false);
        explicit TestingScope(bool vaultReady);  // the linked core, with the given flag
        ~TestingScope();
        TestingScope(const TestingScope&) = delete;
        TestingScope& operator=(const TestingScope&) = delete;

    private:
        const EntryPoints* previousEntryPoints_;
        bool previousVaultReady_;
    };
};

}  // namespace velmarin

namespace velmarin {

void to_json(nlohmann::json& json, const NativeCore::ConjugatedForm& form);
void from_json(const nlohmann::json& json, NativeCore::ConjugatedForm& form);
void to_json(nlohmann::json& json, const NativeCore::ConjugationResult& result);
void from_json(const nlohmann::json& json, NativeCore::ConjugationResult& result);

}  // namespace velmarin
