#pragma once
// Vault: the learner's study items and their FSRS memory states, in one SQLite file.
// Invariants: one row per (user_id, item_type, item_key), every row owned by "default_user"; times
// are canonical UTC text; a stored stability and difficulty are finite numbers. The vault never
// reads the clock: every operation that needs the time takes it as an argument.
// Thread safety: none. The connection is opened without SQLite's mutex; the C interface's lock
// serialises every call. Another process may hold the file: calls wait up to 5 s (busy timeout).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Sqlite.h"
#include "data/Timestamp.h"
#include "scheduler/Fsrs.h"
#include "system/Error.h"

namespace velmarin::native {

// The fixed owner of every row.
inline constexpr const char* kDefaultUser = "default_user";

struct Origin {
    std::string course_id;
    int64_t lesson_no = 0;
};

// The fields of an item to insert.
struct NewItem {
    std::string item_type;
    std::string item_key;
    std::string term_display;
    std::string reading;     // blank is stored as NULL
    std::string meaning_vi;  // blank is stored as NULL
    std::string level;
    std::optional<std::string> han_viet;  // an empty text is stored empty
    std::optional<Origin> origin;

    // item_type one of vocab, kanji, grammar (exactly); key, display text and level not blank.
    // The failure's message is the Vietnamese validation text, shown as it is.
    Expected<void> validate() const;
};

// One row as read.
struct VaultItem {
    int64_t id = 0;
    std::string item_type;
    std::string item_key;
    std::string term_display;
    std::string level;
    std::optional<std::string> reading;
    std::optional<std::string> han_viet;
    std::optional<std::string> meaning_vi;
    std::optional<std::string> note;
    std::optional<std::string> source_sentence;
    std::optional<std::string> origin_course_id;
    std::optional<int64_t> origin_lesson_no;
    int64_t repetition_count = 0;
    int64_t lapses = 0;
    std::optional<MemoryPair> memory;  // present only when the row has a last review
    uint8_t fsrs_state = 0;            // 0, 1 or 2
    DateTime next_review;
    std::optional<DateTime> last_review;
};

// One row as read in place: the fields of VaultItem, its texts pointing into the statement's
// current row. Valid until the statement moves on.
struct VaultItemView {
    int64_t id = 0;
    std::string_view item_type;
    std::string_view item_key;
    std::string_view term_display;
    std::string_view level;
    std::optional<std::string_view> reading;
    std::optional<std::string_view> han_viet;
    std::optional<std::string_view> meaning_vi;
    std::optional<std::string_view> note;
    std::optional<std::string_view> source_sentence;
    std::optional<std::string_view> origin_course_id;
    std::optional<int64_t> origin_lesson_no;
    int64_t repetition_count = 0;
    int64_t lapses = 0;
    std::optional<MemoryPair> memory;
    uint8_t fsrs_state = 0;
    DateTime next_review;
    std::optional<DateTime> last_review;

    VaultItem to_item() const;
};

// A memory state that arrived from the server.
struct SyncedState {
    double stability = 0;
    double difficulty = 0;
    int64_t fsrs_state = 0;
    int64_t reps = 0;
    int64_t lapses = 0;
    std::optional<DateTime> last_review;
    DateTime due;
    DateTime updated;
    // The sender holds every change made to the row here: a row changed in the same (whole) second
    // is its own earlier state, not a newer one, and takes this state.
    bool wins_same_time = false;
};

// A review's log as the application's sync queue takes it: the card's item key as the application
// names it, the rating 1 to 4 and the review's moment with its fraction.
struct OutboxLog {
    std::string id;
    std::string item_key;
    uint8_t rating = 0;
    double reviewed_unix = 0;
};

struct ItemFilter {
    std::optional<uint32_t> limit;
    std::optional<std::string> item_type;
    std::optional<std::string> level;
    bool include_not_due = false;
};

class Vault {
public:
    // Opens or creates the file (and its missing parent folders), then ensure_schema().
    static Expected<Vault> open(const std::string& path);

    Vault(Vault&&) noexcept;
    Vault& operator=(Vault&&) noexcept;
    ~Vault();

    // Creates and migrates the schema; safe to repeat on a current file.
    Expected<void> ensure_schema();

    // The row with that type and key (any user's), or none.
    Expected<std::optional<VaultItem>> find_by_key(const std::string& item_type, const std::string& item_key);

    // Validates and inserts unless the user, type and key exist. true when a row was inserted; an
    // existing row is never changed.
    Expected<bool> save_new_item(const NewItem& item);
    Expected<bool> save_item(const std::string& item_type, const std::string& item_key,
                             const std::string& term_display, const std::string& reading,
                             const std::string& meaning_vi, const std::string& level,
                             const std::optional<std::string>& han_viet, const std::optional<Origin>& origin);

    // Reschedules the row after a rating of 1 to 4 given at `now` (whole seconds).
    Expected<FsrsResult> record_review(int64_t id, uint8_t rating, const Fsrs& parameters, DateTime now);

    // The same review with its log, in one transaction: the file holds both or neither, wherever the
    // process ends (VaultOutbox.cpp).
    Expected<FsrsResult> record_logged_review(int64_t id, uint8_t rating, const Fsrs& parameters, DateTime now,
                                              const OutboxLog& log);
    // The logs written with reviews and not yet removed, oldest first.
    Expected<std::vector<OutboxLog>> outbox_logs();
    // Removes the logs with these ids (the study server has taken them); answers how many.
    Expected<int64_t> remove_outbox_logs(const std::vector<std::string>& ids);

    // Writes the state unless the local row was changed at the state's time or later. true when
    // written (also when no row has that id), false when skipped. A row inserted on this device
    // and never changed since does not count as changed: its insertion time never wins.
    Expected<bool> apply_synced_state(int64_t id, const SyncedState& state);

    // Number of rows deleted, 0 when none matched.
    Expected<int64_t> delete_item(const std::string& item_type, const std::string& item_key);

    // Items of "default_user" due at `now` (next review at or before it, compared as text), next
    // review ascending then id, at most `filter.limit` of them. A row that cannot be read in full
    // (a time that cannot be read, a text that is not UTF-8, a value of another storage class) is
    // left out, logged at debug, and does not count toward the limit.
    Expected<std::vector<VaultItem>> due_items(DateTime now, const ItemFilter& filter);
    // The same rows in the same order, handed to `visit` one at a time as they are read (the C
    // interface writes them straight into its answer). The row is valid during the call only.
    Expected<void> visit_due_items(DateTime now, const ItemFilter& filter,
                                   const std::function<void(const VaultItemView&)>& visit);
    // At least as many rows as due_items answers for `filter` (its due bound and limit, but neither
    // its item type nor its level): counted on the due index alone, without reading a row, so that
    // a listing's answer can be sized before it is written.
    Expected<int64_t> due_items_bound(DateTime now, const ItemFilter& filter);

private:
    explicit Vault(Connection connection);
    Expected<Statement*> cached(std::optional<Statement>& slot, const char* sql);
    // Whether any row belongs to another user than "default_user" (or to none).
    Expected<bool> has_foreign_rows();

    // Statements are declared after the connection so that they are finalised before it closes.
    Connection db_;
    std::optional<Statement> find_;
    std::optional<Statement> find_any_;
    std::optional<Statement> foreign_;
    std::optional<Statement> insert_;
    std::optional<Statement> review_select_;
    std::optional<Statement> update_state_;
    // The due listing's statement for each shape of filter (due only, item type, level).
    std::array<std::optional<Statement>, 8> due_;
    // due_items_bound's count, without and with the due bound.
    std::array<std::optional<Statement>, 2> due_bound_;
};

// Reads a result row of the standard column list; the first column that cannot be read fails it.
Expected<VaultItemView> read_item_view(const Statement& row);
Expected<VaultItem> row_to_item(const Statement& row);

}  // namespace velmarin::native
