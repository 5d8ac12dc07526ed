/*
 * Implements NativeCore over a table of C entry points; entryPoints() gives the linked core unless
 * a TestingScope has installed another table. Each operation converts its arguments, calls one
 * entry point and passes the returned char* to call or callOptional. There, takeEnvelope takes
 * ownership, repairs invalid UTF-8, decodes the success/data/error envelope and frees the answer
 * through the same table. The vault operations other than initializeVault then pass through
 * watched, which hands a damage error to the handler set by setOnVaultDamaged. Arguments that
 * cannot be sent as the core's integers or JSON text fail before any call.
 */
#include "native/NativeCore.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "api/SyncDTOs.h"
#include "ffi/velmarin.h"
#include "models/ItemKey.h"
#include "native/DueAnswerReader.h"
#include "models/JsonFields.h"
#include "system/DateCoding.h"
#include "system/Utf8.h"

namespace velmarin {

using nlohmann::json;

namespace {

// Atomic, because TestingScope swaps it while entryPoints() reads it on every call.
std::atomic<const NativeCore::EntryPoints*> gEntryPoints{nullptr};  // null: the linked core
// Only initializeVault sets it true here; only a TestingScope sets it back.
std::atomic<bool> gVaultReady{false};

const NativeCore::EntryPoints& entryPoints() {
    const NativeCore::EntryPoints* installed = gEntryPoints.load();
    return installed ? *installed : NativeCore::EntryPoints::linked();
}

// The answer's bytes with each invalid sequence replaced by U+FFFD, as the platform's string
// conversion does; nullopt when they are well-formed already. The core writes valid UTF-8, so this
// only guards against a broken build: the answer, megabytes for a whole vault, is read in place.
std::optional<std::string> repairedUtf8(std::string_view text) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::optional<std::string> repaired;
    std::size_t runStart = 0;  // the first byte not yet copied into `repaired`
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII bytes need no decoding.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const platform::Utf8Sequence character = platform::readUtf8(text, i);
        if (character.wellFormed()) {
            i += character.length;
            continue;
        }
        // The copy starts at the first bad byte only, so well-formed text costs no allocation.
        // Each replacement grows the text by two bytes, which the reserve covers once.
        if (!repaired) repaired.emplace().reserve(text.size() + 2);
        repaired->append(text.substr(runStart, i - runStart));
        *repaired += kReplacement;
        // One byte is replaced per step and decoding resumes after it. For "abc\xFF", "abc" is
        // copied, U+FFFD is appended and runStart becomes 4.
        runStart = ++i;
    }
    // The bytes after the last replacement.
    if (repaired) repaired->append(text.substr(runStart));
    return repaired;
}

struct ReleaseAnswer {
    // The answer goes back to the freeString of the current table, so a test table frees what it
    // allocated.
    void operator()(char* answer) const { entryPoints().freeString(answer); }
};

template <class T>
struct Envelope {
    bool success = false;
    std::optional<T> data;
    std::optional<std::string> error;
};

// Decodes the envelope and releases the answer once, whichever way this returns.
template <class T>
NativeResult<Envelope<T>> takeEnvelope(char* answer) {
    // A null answer has nothing to free.
    if (answer == nullptr) return tl::unexpected(NativeCoreError::nullResult());
    // From here the answer is freed on every return, including the returns from the catch blocks.
    const std::unique_ptr<char, ReleaseAnswer> held(answer);
    const std::optional<std::string> repaired = repairedUtf8(answer);
    // The view points into `repaired` or into the core's bytes, and both stay alive until this
    // function returns.
    const std::string_view text = repaired ? std::string_view(*repaired) : std::string_view(answer);
    // The due list can be the whole vault: read in one pass when it has the core's own shape.
    if constexpr (std::is_same_v<T, std::vector<VaultItemState>>) {
        // A nullopt here falls through to the general decode, which either reads the answer or
        // words why it cannot.
        if (auto read = readDueAnswer(text))
            return Envelope<T>{read->success, std::move(read->data), std::move(read->error)};
    }
    try {
        json document = json::parse(text);
        Envelope<T> envelope;
        envelope.success = json_fields::requireBool(document, "success");
        // get<T> runs T's from_json; its JsonDecodingError is caught below along with the
        // library's own errors.
        if (const json* data = json_fields::optional(document, "data")) envelope.data = data->get<T>();
        envelope.error = json_fields::optionalString(document, "error");
        return envelope;
    } catch (const json::exception& error) {
        return tl::unexpected(NativeCoreError::decoding(error.what()));
    } catch (const JsonDecodingError& error) {
        return tl::unexpected(NativeCoreError::decoding(error.what()));
    }
}

// A value is needed: success without data is a failure too.
template <class T>
NativeResult<T> call(char* answer) {
    auto envelope = takeEnvelope<T>(answer);
    if (!envelope) return tl::unexpected(envelope.error());
    if (envelope->success && envelope->data) return std::move(*envelope->data);
    // Success false without error text gives native("unknown").
    return tl::unexpected(NativeCoreError::native(envelope->error.value_or("unknown")));
}

template <class T>
NativeResult<std::optional<T>> callOptional(char* answer) {
    auto envelope = takeEnvelope<T>(answer);
    if (!envelope) return tl::unexpected(envelope.error());
    // Success without data is a valid empty answer here; conjugate uses it for a verb the core
    // cannot conjugate.
    if (envelope->success) return std::move(envelope->data);
    return tl::unexpected(NativeCoreError::native(envelope->error.value_or("unknown")));
}

// The pointer lives as long as the optional, which outlasts the core call in every use below.
const char* orNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

std::optional<std::uint32_t> asUnsigned32(std::int64_t value) {
    // For example, -1 and 4294967296 give nullopt, while 0 and 4294967295 pass.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::uint8_t gradeNumber(Rating rating) { return static_cast<std::uint8_t>(rawValue(rating)); }

}  // namespace

const NativeCore::EntryPoints& NativeCore::EntryPoints::linked() {
    // This is positional aggregate initialisation, so the list must keep EntryPoints' field order,
    // or two pointers of the same type silently swap slots.
    static const EntryPoints core{
        velmarin_init_db, velmarin_calculate_fsrs, velmarin_vault_upsert, velmarin_vault_review,
        velmarin_vault_apply, velmarin_vault_delete, velmarin_vault_due, velmarin_conjugate,
        velmarin_free_string, velmarin_vault_progress, velmarin_vault_review_logged, velmarin_vault_logs,
        velmarin_vault_logs_remove,
    };
    return core;
}

// Each scope saves what it replaces, so nested scopes unwind correctly when destroyed in reverse
// order.
NativeCore::TestingScope::TestingScope(const EntryPoints& installed, bool vaultReady)
    : previousEntryPoints_(gEntryPoints.exchange(&installed)), previousVaultReady_(gVaultReady.exchange(vaultReady)) {}

// Installing null selects the linked core in entryPoints().
NativeCore::TestingScope::TestingScope(bool vaultReady)
    : previousEntryPoints_(gEntryPoints.exchange(nullptr)), previousVaultReady_(gVaultReady.exchange(vaultReady)) {}

NativeCore::TestingScope::~TestingScope() {
    gEntryPoints.store(previousEntryPoints_);
    gVaultReady.store(previousVaultReady_);
}

bool NativeCore::vaultReady() { return gVaultReady.load(); }

std::optional<NativeCore::ConjugatedForm> NativeCore::ConjugationResult::form(std::string_view name) const {
    // The scan runs in the conjugator's order, so the first form with that name wins.
    for (const ConjugatedForm& candidate : forms)
        if (candidate.name == name) return candidate;
    return std::nullopt;
}

std::pair<std::string, std::string> NativeCore::splitItemKey(const Card& card) {
    // A key that is no "<type>:<key>" (":x", "x:", "x") is the card's kind and the whole key.
    if (auto parts = velmarin::splitItemKey(card.itemKey)) return {std::move(parts->type), std::move(parts->key)};
    // card.kind's raw value becomes the type, and the whole itemKey becomes the key.
    return {std::string(rawValue(card.kind)), card.itemKey};
}

float NativeCore::elapsedDays(const MemoryState& memory, WallTime now) {
    if (!memory.lastReview) return 0.0f;
    // The gap is taken in seconds as a double, then in days: 36 hours gives 1.5, and a last review
    // after `now` gives a negative value.
    return static_cast<float>(std::chrono::duration<double>(now - *memory.lastReview).count() / 86400.0);
}

namespace {
std::mutex gDamagedMutex;
NativeCore::VaultDamaged gOnDamaged;  // Guarded by gDamagedMutex.

// Passes a result through unchanged, but first calls the damage handler when the result is a
// damage error.
template <class T>
NativeResult<T> watched(NativeResult<T> result) {
    if (result || !NativeCore::isDamage(result.error())) return result;
    NativeCore::VaultDamaged handler;
    {
        std::lock_guard lock(gDamagedMutex);
        // The handler is copied under the lock and called outside it, so it may call
        // setOnVaultDamaged without deadlocking, and a slow handler does not block others from
        // replacing it.
        handler = gOnDamaged;
    }
    if (handler) handler(result.error());
    return result;
}
}  // namespace

void NativeCore::setOnVaultDamaged(VaultDamaged handler) {
    std::lock_guard lock(gDamagedMutex);
    gOnDamaged = std::move(handler);
}

bool NativeCore::isDamage(const NativeCoreError& error) {
    // Only errors the core itself answered count, matched by substring; a decoding error whose
    // text holds "malformed" does not.
    return error.kind == NativeCoreError::Kind::nativeError &&
           (error.message.find("malformed") != std::string::npos || error.message.find("not a database") != std::string::npos);
}

NativeResult<std::string> NativeCore::initializeVault(const std::filesystem::path& path) {
    auto answer = call<std::string>(entryPoints().initDb(path.c_str()));
    // A failed open leaves the flag as it was; nothing here sets it back to false.
    if (answer) gVaultReady.store(true);
    return answer;
}

NativeResult<FsrsNextState> NativeCore::calculateFsrs(Rating rating, const MemoryState& memory, WallTime now) {
    // reps go to the core as uint32, and stability and difficulty are narrowed to float. This call
    // is not watched, since this step does not touch the vault.
    auto reps = asUnsigned32(memory.reps);
    if (!reps) return tl::unexpected(NativeCoreError::decoding("reps out of range"));
    return call<FsrsNextState>(entryPoints().calculateFsrs(gradeNumber(rating), *reps,
                                                           static_cast<float>(memory.stability),
                                                           static_cast<float>(memory.difficulty),
                                                           elapsedDays(memory, now)));
}

NativeResult<bool> NativeCore::vaultUpsert(const Card& card) {
    // The split strings stay alive through the call, so their c_str() pointers stay valid.
    auto [itemType, itemKey] = splitItemKey(card);
    return watched(call<bool>(entryPoints().vaultUpsert(itemType.c_str(), itemKey.c_str(), card.expression.c_str(),
                                                        card.reading.c_str(), orNull(card.hanViet),
                                                        card.meaning.c_str(), card.level.c_str())));
}

NativeResult<FsrsNextState> NativeCore::vaultReview(const Card& card, Rating rating, WallTime now,
                                                    const std::optional<std::string>& logId) {
    auto [itemType, itemKey] = splitItemKey(card);
    // The core takes times as seconds since 1970 in a double.
    const double at = platform::secondsSince1970(now);
    // The logged form keeps card.itemKey whole as the log's key, while the row uses the split
    // pair.
    if (logId)
        return watched(call<FsrsNextState>(entryPoints().vaultReviewLogged(itemType.c_str(), itemKey.c_str(),
                                                                           card.expression.c_str(), card.level.c_str(),
                                                                           gradeNumber(rating), at, logId->c_str(),
                                                                           card.itemKey.c_str())));
    return watched(call<FsrsNextState>(entryPoints().vaultReview(itemType.c_str(), itemKey.c_str(),
                                                                 card.expression.c_str(), card.level.c_str(),
                                                                 gradeNumber(rating), at)));
}

NativeResult<std::vector<SyncReviewLog>> NativeCore::vaultLogs() {
    // The rows are read as raw JSON and decoded one by one here; any bad row fails the whole list.
    auto rows = watched(call<json>(entryPoints().vaultLogs()));
    if (!rows) return tl::unexpected(rows.error());
    try {
        std::vector<SyncReviewLog> logs;
        for (const json& row : *rows) {
            using namespace json_fields;
            // A rating outside 1 to 4 fails the whole list as a decoding error.
            const auto rating = ratingFromRaw(requireInt64(row, "rating"));
            if (!rating) throw JsonDecodingError("\"rating\": not 1 to 4");
            // reviewed_unix must be a JSON number; otherwise get<double> throws, which is caught
            // below.
            logs.emplace_back(requireString(row, "id"), requireString(row, "item_key"), *rating,
                              platform::fromSecondsSince1970(require(row, "reviewed_unix").get<double>()));
        }
        return logs;
    } catch (const json::exception& error) {
        return tl::unexpected(NativeCoreError::decoding(error.what()));
    } catch (const JsonDecodingError& error) {
        return tl::unexpected(NativeCoreError::decoding(error.what()));
    }
}

NativeResult<std::int64_t> NativeCore::vaultLogsRemove(const std::vector<std::string>& ids) {
    std::string names;
    try {
        names = json(ids).dump();  // throws on an id that is not UTF-8
    } catch (const json::exception&) {
        // Failing ids are refused before the core is called, so no log is removed.
        return tl::unexpected(NativeCoreError::decoding("ids json"));
    }
    return watched(call<std::int64_t>(entryPoints().vaultLogsRemove(names.c_str())));
}

NativeResult<std::vector<VaultItemState>> NativeCore::vaultDue(const std::optional<std::string>& level,
                                                               const std::optional<std::string>& itemType,
                                                               std::int64_t limit, WallTime now) {
    auto checkedLimit = asUnsigned32(limit);
    // For example, a limit of -1 returns decoding("limit out of range") without a call, while 0
    // asks for every due item.
    if (!checkedLimit) return tl::unexpected(NativeCoreError::decoding("limit out of range"));
    // T is the row vector, so takeEnvelope first tries the single-pass reader.
    return watched(call<std::vector<VaultItemState>>(
        entryPoints().vaultDue(orNull(level), orNull(itemType), *checkedLimit, platform::secondsSince1970(now))));
}

NativeResult<VaultProgress> NativeCore::vaultProgress(WallTime now, const std::vector<WallTime>& dayStarts,
                                                     std::uint32_t weakLimit) {
    auto dayCount = asUnsigned32(std::int64_t(dayStarts.size()));
    if (!dayCount) return tl::unexpected(NativeCoreError::decoding("day count out of range"));
    std::vector<double> starts;
    starts.reserve(dayStarts.size());
    // Converted up front, because the core reads `starts` as a plain array of dayCount doubles,
    // valid for the duration of the call.
    for (WallTime start : dayStarts) starts.push_back(platform::secondsSince1970(start));
    return watched(call<VaultProgress>(
        entryPoints().vaultProgress(platform::secondsSince1970(now), starts.data(), *dayCount, weakLimit)));
}

NativeResult<bool> NativeCore::vaultApply(const std::string& itemType, const std::string& itemKey,
                                          const CardSyncDTO& state, bool winsSameTime) {
    json synced = {
        {"stability", state.stability},
        {"difficulty", state.difficulty},
        {"fsrs_state", state.fsrsState},
        {"reps", state.reps},
        {"lapses", state.lapses},
        {"due_unix", platform::secondsSince1970(state.dueDate)},
        {"last_review_unix", state.lastReview ? json(platform::secondsSince1970(*state.lastReview)) : json(nullptr)},
        {"updated_unix", platform::secondsSince1970(state.updatedAt)},
    };
    // When winsSameTime is false, the key is left out rather than sent as false.
    if (winsSameTime) synced["wins_same_time"] = true;
    // The platform's serialiser refuses a number that is not finite; so do we, before the core sees it.
    for (const auto& member : synced)
        if (member.is_number_float() && !std::isfinite(member.get<double>()))
            return tl::unexpected(NativeCoreError::decoding("synced state json"));
    // The library would write a non-finite double as null; the check above keeps such values out.
    std::string text = synced.dump();
    return watched(call<bool>(entryPoints().vaultApply(itemType.c_str(), itemKey.c_str(), text.c_str())));
}

NativeResult<bool> NativeCore::vaultDelete(const std::string& itemType, const std::string& itemKey) {
    return watched(call<bool>(entryPoints().vaultDelete(itemType.c_str(), itemKey.c_str())));
}

NativeResult<std::optional<NativeCore::ConjugationResult>> NativeCore::conjugate(const std::string& expression,
                                                                                  const std::string& reading,
                                                                                  const std::vector<std::string>& pos) {
    std::string tags;
    try {
        tags = json(pos).dump();  // throws on a tag that is not UTF-8
    } catch (const json::exception&) {
        return tl::unexpected(NativeCoreError::decoding("pos json"));
    }
    // Not watched, because conjugation does not read the vault. callOptional lets a success
    // without data mean that there are no forms.
    return callOptional<ConjugationResult>(entryPoints().conjugate(expression.c_str(), reading.c_str(), tags.c_str()));
}

void to_json(json& document, const NativeCore::ConjugatedForm& form) {
    document = {{"name", form.name}, {"expression", form.expression}, {"reading", form.reading}};
}

void from_json(const json& document, NativeCore::ConjugatedForm& form) {
    using namespace json_fields;
    // All three keys are required.
    form = {requireString(document, "name"), requireString(document, "expression"), requireString(document, "reading")};
}

void to_json(json& document, const NativeCore::ConjugationResult& result) {
    document = {{"group", result.group}, {"forms", result.forms}};
}

void from_json(const json& document, NativeCore::ConjugationResult& result) {
    using namespace json_fields;
    // The result is decoded into a local and moved in at the end, so a failure leaves `result`
    // untouched.
    NativeCore::ConjugationResult read;
    read.group = requireString(document, "group");
    const json& forms = require(document, "forms");
    // This check is needed because iterating an object would give its values and iterating a
    // scalar would give the scalar itself, and neither is a list of forms.
    if (!forms.is_array()) throw JsonDecodingError("\"forms\": expected an array");
    for (const json& form : forms) read.forms.push_back(form.get<NativeCore::ConjugatedForm>());
    result = std::move(read);
}

}  // namespace velmarin
