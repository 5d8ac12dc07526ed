// The C entry points. Each checks its arguments, does its work and answers one envelope; nothing
// unwinds into the caller. Argument checks that need no vault happen before the lock is taken.

#include "ffi/velmarin.h"

#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "corpus/Conjugator.h"
#include "data/Vault.h"
#include "data/VaultProgress.h"
#include "ffi/AnswerData.h"
#include "ffi/Envelope.h"
#include "ffi/SyncedStateJson.h"
#include "ffi/VaultHandle.h"
#include "scheduler/Fsrs.h"
#include "system/Trimming.h"
#include "system/Utf8.h"

namespace velmarin::native {
namespace {

// The exact text that every vault operation answers while no vault is held; the header repeats it,
// em dash included, so callers may match it.
constexpr const char* kVaultMissing = "Vault not initialized — call velmarin_init_db first";
constexpr const char* kItemNull = "item_type/item_key null";
constexpr const char* kRatingRange = "Rating must be between 1 and 4";
// Answered both for a NULL array with a nonzero count and for a start that is earlier than the one
// before it.
constexpr const char* kInvalidDayStarts = "invalid day_starts";
// The level of an item that a review or a synced state inserts without one.
constexpr const char* kDefaultLevel = "N5";
// A due row's usual length in a listing's answer (about 270 bytes with short texts), rounded up.
constexpr size_t kDueRowBytes = 320;

// A text argument: absent when NULL or not UTF-8.
std::optional<std::string> text_argument(const char* pointer) {
    // NULL becomes absent here. Each entry point then decides whether absence is an error or a
    // default.
    if (!pointer) return {};
    std::string_view text{pointer};
    // Text that is not UTF-8 is treated like NULL, so no later step sees bytes that cannot be
    // written into a JSON answer.
    if (!platform::isValidUtf8(text)) return {};
    // The text is copied, so nothing keeps a reference to the caller's buffer once the call
    // returns.
    return std::string(text);
}

// The boundary: a text that is not UTF-8 becomes the fallback answer, another exception (memory
// exhausted) an error envelope; failing even that ends the process, since the function is
// noexcept and nothing may unwind into C.
template <class Work>
char* answer(Work&& work) noexcept {
    // The handlers are nested so that InvalidUtf8 reaches its own handler before the general
    // std::exception handler. An exception thrown while the fallback is being built still reaches
    // the outer handler.
    try {
        try {
            // The JsonWriter is turned into the caller-owned C string only after work() has
            // returned. For vault calls that means after with_vault has released the lock.
            return string_to_c_char(work());
        } catch (const InvalidUtf8& e) {
            return string_to_c_char(fallback_answer(e));
        }
    } catch (const std::exception& e) {
        return string_to_c_char(failure_answer(e.what()));
    }
}

// Runs `work(vault)` under the process-wide lock; answers the missing-vault error without one.
template <class Work>
JsonWriter with_vault(Work&& work) {
    // Created on first call and never destroyed, so the reference stays valid even during process
    // exit.
    VaultHandle& handle = get_vault();
    std::lock_guard guard{handle.lock};
    // Checked under the lock, because velmarin_init_db may swap the vault in from another thread
    // at any moment.
    if (!handle.vault) return failure_answer(kVaultMissing);
    // The lock stays held while work runs, including while it builds the whole answer. Every vault
    // call is therefore serialised end to end.
    return work(*handle.vault);
}

JsonWriter success_string(std::string_view text) {
    return success_answer([&](JsonWriter& out) { out.string(text); });
}

JsonWriter success_boolean(bool value) {
    return success_answer([&](JsonWriter& out) { out.boolean(value); });
}

JsonWriter next_state_answer(const FsrsResult& result) {
    return success_answer([&](JsonWriter& out) { write_next_state(out, result); });
}

// The item with that type and key, inserted first (display text, level, nothing else) when missing.
// The error's message is the answer's error text.
Expected<VaultItem> find_or_insert(Vault& vault, const std::string& type, const std::string& key,
                                   const std::string& display, const std::string& level) {
    // found holds either an error or an optional item; an empty optional means the item does not
    // exist, which is not an error.
    auto found = vault.find_by_key(type, key);
    if (!found) return tl::unexpected(found.error());
    if (*found) return std::move(**found);
    // Only the display text and the level are given; the empty texts and the two nullopt arguments
    // leave the other fields unset.
    auto inserted = vault.save_item(type, key, display, "", "", level, std::nullopt, std::nullopt);
    // The reason keeps its code and gains the prefix "auto-upsert: ", the message that the header
    // documents for a failed insertion.
    if (!inserted) return tl::unexpected(Error{inserted.error().code, "auto-upsert: " + inserted.error().message});
    // The item is read back so the caller gets the stored row, with its id, for the review or the
    // applied state.
    auto again = vault.find_by_key(type, key);
    if (!again) return tl::unexpected(again.error());
    if (!*again) return tl::unexpected(Error{"data", "item vanished after upsert"});
    return std::move(**again);
}

// A blank level says nothing; such an item is stored at the default level rather than refused.
std::string level_or_default(const std::optional<std::string>& level) {
    // Examples: absent gives "N5", "   " gives "N5", and "N3" is kept as "N3".
    return level && !platform::isBlank(*level) ? *level : std::string(kDefaultLevel);
}

// A review, with its log in the same transaction when one is given.
JsonWriter review_answer(const char* item_type, const char* item_key, const char* term_display, const char* level,
                         uint8_t rating, double now_unix, const std::optional<OutboxLog>& log) {
    auto type = text_argument(item_type);
    auto key = text_argument(item_key);
    // Type and key are checked first. A call with a NULL key and a rating of 9 therefore answers
    // the item error, not the rating error.
    if (!type || !key) return failure_answer(kItemNull);
    // A display that is NULL or not UTF-8 falls back to the key, in the same way as an absent one.
    const std::string display = text_argument(term_display).value_or(*key);
    const std::string item_level = level_or_default(text_argument(level));
    // The rating is checked before the lock is taken, so a bad rating never waits on other vault
    // calls and never inserts an item.
    if (rating < 1 || rating > 4) return failure_answer(kRatingRange);
    const DateTime now = datetime_from_unix(now_unix);
    return with_vault([&](Vault& vault) {
        auto item = find_or_insert(vault, *type, *key, display, item_level);
        if (!item) return failure_answer(item.error().message);
        // With a log, the review and its log are recorded by one call, which the header describes
        // as one transaction. Both branches use the default parameters.
        auto result = log ? vault.record_logged_review(item->id, rating, Fsrs::defaults(), now, *log)
                          : vault.record_review(item->id, rating, Fsrs::defaults(), now);
        if (!result) return failure_answer(result.error().message);
        return next_state_answer(*result);
    });
}

}  // namespace
}  // namespace velmarin::native

using namespace velmarin::native;

extern "C" char* velmarin_init_db(const char* db_path) {
    return answer([&]() -> JsonWriter {
        auto path = text_argument(db_path);
        // This is the only check that needs no vault; an invalid path never touches the vault that
        // is currently held.
        if (!path) return failure_answer("Invalid db_path pointer");
        // Opened before the lock: a slow open does not hold up other vault calls.
        auto opened = Vault::open(*path);
        if (!opened) return failure_answer("Failed to open vault: " + opened.error().message);
        // Holds the replaced vault, so that its destructor runs after the guard's scope has
        // closed.
        std::optional<Vault> previous;
        {
            VaultHandle& handle = get_vault();
            std::lock_guard guard{handle.lock};
            // This point is reached only after a successful open; a failed open returns earlier
            // and leaves the held vault in place.
            previous = std::exchange(handle.vault, std::move(*opened));
        }
        previous.reset();  // the replaced connection closes outside the lock
        return success_string("Database initialized successfully");
    });
}

extern "C" char* velmarin_calculate_fsrs(uint8_t rating, uint32_t reps, float stability, float difficulty,
                                         float elapsed_days) {
    return answer([&]() -> JsonWriter {
        // Needs no vault and takes no lock; the whole step runs on the arguments alone.
        if (rating < 1 || rating > 4) return failure_answer(kRatingRange);
        std::optional<MemoryPair> previous;
        // Example: reps 0 with stability 5 and difficulty 7 schedules a first review; the given
        // stability and difficulty are ignored.
        if (reps != 0) previous = MemoryPair{stability, difficulty};
        // FsrsStep::defaults() is a static step built once, so its derived constants are not
        // recomputed on every call.
        return next_state_answer(FsrsStep::defaults().schedule(previous, rating, elapsed_days));
    });
}

extern "C" char* velmarin_vault_upsert(const char* item_type, const char* item_key, const char* term_display,
                                       const char* reading, const char* han_viet, const char* meaning_vi,
                                       const char* level) {
    return answer([&]() -> JsonWriter {
        auto type = text_argument(item_type);
        auto key = text_argument(item_key);
        if (!type || !key) return failure_answer(kItemNull);
        NewItem item;
        item.item_type = *type;
        item.item_key = *key;
        item.term_display = text_argument(term_display).value_or(*key);
        item.reading = text_argument(reading).value_or("");
        // han_viet stays an optional and passes absence on as such, while reading and meaning_vi
        // pass absence as an empty text.
        item.han_viet = text_argument(han_viet);
        item.meaning_vi = text_argument(meaning_vi).value_or("");
        // An absent level is passed as an empty text. save_new_item refuses it, so level is
        // required here, unlike in the reviews, which fall back to "N5".
        item.level = text_argument(level).value_or("");
        return with_vault([&](Vault& vault) {
            auto inserted = vault.save_new_item(item);
            if (!inserted) return failure_answer("save_new_item: " + inserted.error().message);
            // true means a row was inserted, false that the item already existed and was left
            // unchanged.
            return success_boolean(*inserted);
        });
    });
}

extern "C" char* velmarin_vault_review(const char* item_type, const char* item_key, const char* term_display,
                                       const char* level, uint8_t rating, double now_unix) {
    return answer([&] { return review_answer(item_type, item_key, term_display, level, rating, now_unix, std::nullopt); });
}

extern "C" char* velmarin_vault_review_logged(const char* item_type, const char* item_key, const char* term_display,
                                              const char* level, uint8_t rating, double now_unix, const char* log_id,
                                              const char* log_item_key) {
    return answer([&]() -> JsonWriter {
        auto id = text_argument(log_id);
        auto logged_key = text_argument(log_item_key);
        // The log arguments are checked before the item arguments, so a NULL log_id together with
        // a NULL item_type answers the log error.
        if (!id || !logged_key) return failure_answer("log_id/log_item_key null");
        return review_answer(item_type, item_key, term_display, level, rating, now_unix,
                             OutboxLog{*id, *logged_key, rating, now_unix});
    });
}

extern "C" char* velmarin_vault_logs(void) {
    return answer([&]() -> JsonWriter {
        return with_vault([&](Vault& vault) {
            // All logs are read and the answer is written while the lock is held.
            auto logs = vault.outbox_logs();
            if (!logs) return failure_answer(logs.error().message);
            return success_answer([&](JsonWriter& out) {
                out.begin_array();
                for (const OutboxLog& log : *logs) {
                    out.begin_object().key("id").string(log.id).key("item_key").string(log.item_key);
                    out.key("rating").integer(log.rating).key("reviewed_unix").number(log.reviewed_unix).end_object();
                }
                out.end_array();
            });
        });
    });
}

extern "C" char* velmarin_vault_logs_remove(const char* ids_json) {
    return answer([&]() -> JsonWriter {
        auto text = text_argument(ids_json);
        // With exceptions disabled, malformed JSON yields a discarded value, and a NULL or
        // non-UTF-8 argument yields a JSON null. Neither is an array, so both are refused on the
        // next line.
        auto ids = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!ids.is_array()) return failure_answer("invalid ids_json");
        std::vector<std::string> names;
        for (const auto& id : ids) {
            // A single non-string element, as in ["a",3], refuses the whole request before the
            // lock is taken, so nothing is removed.
            if (!id.is_string()) return failure_answer("invalid ids_json");
            names.push_back(id.get<std::string>());
        }
        return with_vault([&](Vault& vault) {
            auto removed = vault.remove_outbox_logs(names);
            if (!removed) return failure_answer(removed.error().message);
            // The answer is the count that remove_outbox_logs reports.
            return success_answer([&](JsonWriter& out) { out.integer(*removed); });
        });
    });
}

extern "C" char* velmarin_vault_apply(const char* item_type, const char* item_key, const char* state_json) {
    return answer([&]() -> JsonWriter {
        auto type = text_argument(item_type);
        auto key = text_argument(item_key);
        if (!type || !key) return failure_answer(kItemNull);
        auto text = text_argument(state_json);
        // The state is parsed strictly before the lock is taken, so malformed text never inserts
        // the item.
        auto state = text ? parse_synced_state(*text) : std::nullopt;
        if (!state) return failure_answer("invalid state_json");
        return with_vault([&](Vault& vault) {
            // A state for an unknown item inserts it with the key as its display text and the
            // default level.
            auto item = find_or_insert(vault, *type, *key, *key, kDefaultLevel);
            if (!item) return failure_answer(item.error().message);
            // false is a normal answer meaning the local row won; only an error result becomes an
            // error envelope.
            auto written = vault.apply_synced_state(item->id, *state);
            if (!written) return failure_answer(written.error().message);
            return success_boolean(*written);
        });
    });
}

extern "C" char* velmarin_vault_delete(const char* item_type, const char* item_key) {
    return answer([&]() -> JsonWriter {
        auto type = text_argument(item_type);
        auto key = text_argument(item_key);
        if (!type || !key) return failure_answer(kItemNull);
        return with_vault([&](Vault& vault) {
            auto deleted = vault.delete_item(*type, *key);
            if (!deleted) return failure_answer(deleted.error().message);
            // The count of deleted rows becomes a boolean; 0 answers false and is not an error.
            return success_boolean(*deleted > 0);
        });
    });
}

extern "C" char* velmarin_vault_due(const char* level, const char* item_type, uint32_t limit, double now_unix) {
    return answer([&]() -> JsonWriter {
        ItemFilter filter;
        // A filter that is not UTF-8 becomes no filter, so it widens the listing rather than
        // failing it.
        filter.level = text_argument(level);
        filter.item_type = text_argument(item_type);
        // A limit of 0 leaves filter.limit unset, which means no limit.
        if (limit != 0) filter.limit = limit;
        const DateTime now = datetime_from_unix(now_unix);
        return with_vault([&](Vault& vault) {
            // Rows go straight from the statement into the answer: no row is copied or held.
            std::optional<std::string> failure;
            // An unfiltered listing (every row, as progress reads them) can be tens of megabytes: it is
            // sized from the count of due rows before it is written. A level's or a type's listing
            // is a fraction of that count and grows as it is written; so does one whose bound could
            // not be counted.
            const auto rows = filter.level || filter.item_type ? velmarin::Expected<int64_t>(0) : vault.due_items_bound(now, filter);
            JsonWriter listing = success_answer([&](JsonWriter& out) {
                // Example: a bound of 10,000 rows reserves 3,200,000 bytes. A filtered listing
                // gets a bound of 0 and reserves nothing. A failed count skips the reservation.
                if (rows) out.reserve(size_t(*rows) * kDueRowBytes);
                out.begin_array();
                // Each due row is written into the answer by the visitor while the statement
                // steps.
                auto visited = vault.visit_due_items(now, filter, [&](const VaultItemView& item) {
                    write_item_state(out, item);
                });
                // The array is still closed after a failure, so the writer is left well formed
                // even though it is discarded.
                if (!visited) failure = visited.error().message;
                out.end_array();
            });
            // A failure replaces the whole partial listing with an error envelope.
            return failure ? failure_answer(*failure) : std::move(listing);
        });
    });
}

extern "C" char* velmarin_vault_progress(double now_unix, const double* day_starts, uint32_t day_count,
                                         uint32_t weak_limit) {
    return answer([&]() -> JsonWriter {
        // NULL with a count of 0 is accepted; the loop then does not run and every item falls on a
        // single day.
        if (!day_starts && day_count != 0) return failure_answer(kInvalidDayStarts);
        std::vector<DateTime> starts;
        starts.reserve(day_count);
        for (uint32_t i = 0; i < day_count; ++i) {
            starts.push_back(datetime_from_unix(day_starts[i]));
            // The order check compares converted times. Since the conversion truncates to whole
            // seconds, 10.9 followed by 10.2 both become 10, compare equal and are accepted.
            if (i > 0 && starts[i] < starts[i - 1]) return failure_answer(kInvalidDayStarts);
        }
        const DateTime now = datetime_from_unix(now_unix);
        return with_vault([&](Vault& vault) {
            auto progress = vault_progress(vault, now, starts, weak_limit);
            if (!progress) return failure_answer(progress.error().message);
            return success_answer([&](JsonWriter& out) { write_progress(out, *progress); });
        });
    });
}

extern "C" char* velmarin_conjugate(const char* expression, const char* reading, const char* pos_json) {
    return answer([&]() -> JsonWriter {
        auto written = text_argument(expression);
        auto read = text_argument(reading);
        // Like the FSRS step, conjugation needs no vault, takes no lock and shares no state.
        if (!written || !read) return failure_answer("expression/reading null");
        auto pos_text = text_argument(pos_json);
        if (!pos_text) return failure_answer("invalid pos_json");
        // With exceptions disabled, malformed text yields a discarded value that fails the array
        // check.
        const auto pos = nlohmann::json::parse(*pos_text, nullptr, /*allow_exceptions=*/false);
        if (!pos.is_array()) return failure_answer("invalid pos_json");
        std::vector<std::string> tags;
        for (const auto& tag : pos) {
            // Every tag must be a string; a single number or null among them refuses the whole
            // call.
            if (!tag.is_string()) return failure_answer("invalid pos_json");
            tags.push_back(tag.get<std::string>());
        }
        const auto result = conjugate_verb(*written, *read, tags);
        return success_answer([&](JsonWriter& out) { write_conjugation(out, result); });
    });
}

// std::free does nothing for NULL, which is how the header's NULL case holds.
extern "C" void velmarin_free_string(char* s) { std::free(s); }
