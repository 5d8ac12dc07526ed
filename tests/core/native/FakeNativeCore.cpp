/*
 * Implements the fake core's entry points. Each one packs its arguments into a Call and passes it
 * to respond. respond records the call in the shared State, asks the test's answerer for text, and
 * returns a strdup copy or NULL. freeString counts releases, so tests can check that each returned
 * answer is freed. entryPoints resets the State every time it is taken and returns one static
 * table of these functions.
 */
#include "FakeNativeCore.h"

#include <cstdlib>
#include <cstring>

namespace velmarin::fake {

namespace {

// Keeps a NULL argument apart from an empty string by mapping it to nullopt.
std::optional<std::string> text(const char* pointer) {
    return pointer ? std::optional<std::string>(pointer) : std::nullopt;
}

char* respond(Call call) {
    State& s = state();
    s.calls.push_back(call);
    // The answerer sees the recorded copy. Without an answerer, every call returns NULL.
    std::optional<std::string> answer = s.answer ? s.answer(s.calls.back()) : std::nullopt;
    if (!answer) return nullptr;
    // strdup allocates with malloc, which matches the std::free in freeString.
    return strdup(answer->c_str());
}

char* initDb(const char* path) { return respond({.entry = "init_db", .texts = {text(path)}}); }

char* calculateFsrs(std::uint8_t rating, std::uint32_t reps, float stability, float difficulty, float elapsed) {
    return respond({.entry = "calculate_fsrs", .reps = reps, .stability = stability, .difficulty = difficulty,
                    .elapsedDays = elapsed, .rating = rating});
}

char* vaultUpsert(const char* type, const char* key, const char* term, const char* reading, const char* hanViet,
                  const char* meaning, const char* level) {
    return respond({.entry = "vault_upsert",
                    .texts = {text(type), text(key), text(term), text(reading), text(hanViet), text(meaning), text(level)}});
}

char* vaultReview(const char* type, const char* key, const char* term, const char* level, std::uint8_t rating,
                  double now) {
    return respond({.entry = "vault_review", .texts = {text(type), text(key), text(term), text(level)},
                    .rating = rating, .nowUnix = now});
}

char* vaultReviewLogged(const char* type, const char* key, const char* term, const char* level, std::uint8_t rating,
                        double now, const char* logId, const char* logItemKey) {
    return respond({.entry = "vault_review_logged",
                    .texts = {text(type), text(key), text(term), text(level), text(logId), text(logItemKey)},
                    .rating = rating, .nowUnix = now});
}

char* vaultLogs() { return respond({.entry = "vault_logs"}); }

char* vaultLogsRemove(const char* idsJson) { return respond({.entry = "vault_logs_remove", .texts = {text(idsJson)}}); }

char* vaultApply(const char* type, const char* key, const char* stateJson) {
    return respond({.entry = "vault_apply", .texts = {text(type), text(key), text(stateJson)}});
}

char* vaultDelete(const char* type, const char* key) {
    return respond({.entry = "vault_delete", .texts = {text(type), text(key)}});
}

char* vaultDue(const char* level, const char* type, std::uint32_t limit, double now) {
    return respond({.entry = "vault_due", .texts = {text(level), text(type)}, .limit = limit, .nowUnix = now});
}

// The per-day pointer argument is not recorded, and weakLimit is stored in the limit field.
char* vaultProgress(double now, const double*, std::uint32_t dayCount, std::uint32_t weakLimit) {
    return respond({.entry = "vault_progress", .limit = weakLimit, .nowUnix = now, .dayCount = dayCount});
}

char* conjugate(const char* expression, const char* reading, const char* pos) {
    return respond({.entry = "conjugate", .texts = {text(expression), text(reading), text(pos)}});
}

void freeString(char* answer) {
    // NULL is not counted, so released equals the number of non-NULL answers freed.
    if (!answer) return;
    ++state().released;
    std::free(answer);
}

}  // namespace

State& state() {
    // A function-local static shared by every entry point and by the tests.
    static State s;
    return s;
}

const NativeCore::EntryPoints& entryPoints() {
    // Resetting here gives each TestingScope a fresh record, while the table itself is built only
    // once.
    state() = State{};
    static const NativeCore::EntryPoints fake{initDb, calculateFsrs, vaultUpsert, vaultReview, vaultApply,
                                              vaultDelete, vaultDue, conjugate, freeString, vaultProgress,
                                              vaultReviewLogged, vaultLogs, vaultLogsRemove};
    return fake;
}

}  // namespace velmarin::fake
