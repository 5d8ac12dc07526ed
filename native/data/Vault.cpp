#include "data/Vault.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <type_traits>
#include <utility>

#include <sqlite3.h>

#include "data/Schema.h"
#include "system/Log.h"
#include "system/OwnerOnlyFile.h"
#include "system/AppPaths.h"
#include "system/Trimming.h"

namespace velmarin::native {
namespace {

constexpr const char* kColumns =
    "id, item_type, item_key, term_display, reading, han_viet, meaning_vi, level, note, source_sentence, "
    "stability, difficulty, fsrs_state, lapses, repetition_count, next_review, last_review, origin_course_id, "
    "origin_lesson_no";

constexpr const char* kUpdateState =
    "UPDATE user_saved_items SET stability = ?1, difficulty = ?2, fsrs_state = ?3, lapses = ?4, "
    "repetition_count = ?5, next_review = ?6, last_review = ?7, srs_interval = ?8, updated_at = ?9 WHERE id = ?10";

constexpr int kSecondsPerDay = 86400;

// The shape of a due listing's filter, one bit per condition; each shape has its own statement.
constexpr size_t kDueOnly = 1, kByType = 2, kByLevel = 4;

// The due listing's SQL for a shape, its parameters numbered in the order they are added.
const std::string& due_sql(size_t shape) {
    static const std::array<std::string, 8> kSql = [] {
        std::array<std::string, 8> all;
        for (size_t shape = 0; shape < all.size(); ++shape) {
            std::string sql = std::string("SELECT ") + kColumns + " FROM user_saved_items WHERE user_id = ?1";
            int next = 2;
            if (shape & kDueOnly) sql += " AND next_review <= ?" + std::to_string(next++);
            if (shape & kByType) sql += " AND item_type = ?" + std::to_string(next++);
            if (shape & kByLevel) sql += " AND level = ?" + std::to_string(next++);
            all[shape] = sql + " ORDER BY next_review ASC, id ASC";
        }
        return all;
    }();
    return kSql[shape];
}

// Rewinds a cached statement when the operation ends, on every path: a statement left mid-row would
// keep its read transaction open and hold back checkpoints and other connections.
class Rewind {
public:
    explicit Rewind(Statement& statement) : statement_(statement) {}
    ~Rewind() { statement_.reset(); }
    Rewind(const Rewind&) = delete;
    Rewind& operator=(const Rewind&) = delete;

private:
    Statement& statement_;
};

Error data_error(std::string message) { return Error{"data", std::move(message)}; }

// The stored text as a quoted literal: quotes, backslashes and control characters escaped.
std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char hex[12];
                    std::snprintf(hex, sizeof hex, "\\u{%x}", unsigned(static_cast<unsigned char>(c)));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The error of an unreadable stored time. Code "timestamp": the due listing skips such rows.
Error loi_moc_thoi_gian(std::string_view column, int64_t id, std::string_view value) {
    return Error{"timestamp",
                 "Mốc thời gian không đọc được ở " + std::string(column) + " (dòng " + std::to_string(id) +
                     "): " + quoted(value) +
                     ". Dạng chuẩn là 'YYYY-MM-DD HH:MM:SS' theo giờ UTC; ISO-8601 (dấu 'T', giây lẻ, hậu tố 'Z' "
                     "hoặc '+07:00') cũng đọc được. Giá trị này không được đoán thay, vì đoán sai một mốc thời gian "
                     "là viết lại lịch ôn của thẻ."};
}

Expected<std::optional<DateTime>> doc_moc_tuy_chon(const std::optional<std::string_view>& value, int64_t id) {
    if (!value) return std::optional<DateTime>{};
    if (auto parsed = parse_dt(*value)) return std::optional<DateTime>{*parsed};
    return tl::unexpected(loi_moc_thoi_gian("user_saved_items.last_review", id, *value));
}

Expected<void> check_representable(DateTime t) {
    if (!is_representable(t)) return tl::unexpected(data_error("Mốc thời gian nằm ngoài khoảng năm 0001 đến 9999"));
    return {};
}

}  // namespace

Expected<void> NewItem::validate() const {
    if (item_type != "vocab" && item_type != "kanji" && item_type != "grammar") {
        return tl::unexpected(data_error("item_type `" + item_type +
                                         "` không hợp lệ; phải là một trong [\"vocab\", \"kanji\", \"grammar\"]"));
    }
    if (platform::isBlank(item_key)) return tl::unexpected(data_error("item_key rỗng"));
    if (platform::isBlank(term_display)) return tl::unexpected(data_error("term_display rỗng"));
    if (platform::isBlank(level)) return tl::unexpected(data_error("level rỗng"));
    return {};
}

Expected<VaultItemView> read_item_view(const Statement& row) {
    VaultItemView item;
    // Each column in turn; the first failure fails the row.
#define VELMARIN_READ(target, expression)                 \
    do {                                                  \
        auto value = (expression);                        \
        if (!value) return tl::unexpected(value.error()); \
        target = *value;                                  \
    } while (false)
    VELMARIN_READ(item.id, row.integer(0));
    VELMARIN_READ(item.item_type, row.text_view(1));
    VELMARIN_READ(item.item_key, row.text_view(2));
    VELMARIN_READ(item.term_display, row.text_view(3));
    VELMARIN_READ(item.reading, row.optional_text_view(4));
    VELMARIN_READ(item.han_viet, row.optional_text_view(5));
    VELMARIN_READ(item.meaning_vi, row.optional_text_view(6));
    VELMARIN_READ(item.level, row.text_view(7));
    VELMARIN_READ(item.note, row.optional_text_view(8));
    VELMARIN_READ(item.source_sentence, row.optional_text_view(9));
    double stability = 0, difficulty = 0;
    VELMARIN_READ(stability, row.real(10));
    VELMARIN_READ(difficulty, row.real(11));
    auto state = row.integer(12);
    item.fsrs_state = state && (*state == 1 || *state == 2) ? uint8_t(*state) : 0;
    VELMARIN_READ(item.lapses, row.integer(13));
    VELMARIN_READ(item.repetition_count, row.integer(14));
    std::string_view next_review;
    VELMARIN_READ(next_review, row.text_view(15));
    std::optional<std::string_view> last_review;
    VELMARIN_READ(last_review, row.optional_text_view(16));
    VELMARIN_READ(item.origin_course_id, row.optional_text_view(17));
    VELMARIN_READ(item.origin_lesson_no, row.optional_integer(18));
#undef VELMARIN_READ

    if (last_review) item.memory = MemoryPair{float(stability), float(difficulty)};
    auto due = parse_dt(next_review);
    if (!due) return tl::unexpected(loi_moc_thoi_gian("user_saved_items.next_review", item.id, next_review));
    item.next_review = *due;
    auto last = doc_moc_tuy_chon(last_review, item.id);
    if (!last) return tl::unexpected(last.error());
    item.last_review = *last;
    return item;
}

namespace {
std::optional<std::string> owned(const std::optional<std::string_view>& text) {
    return text ? std::optional<std::string>{std::string(*text)} : std::nullopt;
}
}  // namespace

VaultItem VaultItemView::to_item() const {
    VaultItem item;
    item.id = id;
    item.item_type = item_type;
    item.item_key = item_key;
    item.term_display = term_display;
    item.level = level;
    item.reading = owned(reading);
    item.han_viet = owned(han_viet);
    item.meaning_vi = owned(meaning_vi);
    item.note = owned(note);
    item.source_sentence = owned(source_sentence);
    item.origin_course_id = owned(origin_course_id);
    item.origin_lesson_no = origin_lesson_no;
    item.repetition_count = repetition_count;
    item.lapses = lapses;
    item.memory = memory;
    item.fsrs_state = fsrs_state;
    item.next_review = next_review;
    item.last_review = last_review;
    return item;
}

Expected<VaultItem> row_to_item(const Statement& row) {
    return read_item_view(row).map([](const VaultItemView& view) { return view.to_item(); });
}

// The due listing moves thousands of rows into its vector; a throwing move would make it copy them.
static_assert(std::is_nothrow_move_constructible_v<VaultItem>);

Vault::Vault(Connection connection) : db_(std::move(connection)) {}
Vault::Vault(Vault&&) noexcept = default;
Vault& Vault::operator=(Vault&&) noexcept = default;
Vault::~Vault() = default;

Expected<Vault> Vault::open(const std::string& path) {
    // A "file:" URI names its file in URI syntax; its "parent" is no folder to create.
    const bool uri = path.rfind("file:", 0) == 0;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!uri && !parent.empty()) {
        // Opening reports the real failure if the folder is missing.
        if (auto made = platform::ensureFolder(parent); !made) platform::Log::error("vault", made.error().message);
    }
    // SQLite would create the file with the umask's mode (often readable by everyone); the learner's
    // study data is theirs alone. A mode that cannot be set is logged, not fatal: the vault still opens.
    if (!uri && path != ":memory:" && !path.empty()) {
        if (auto owned = platform::prepareOwnerOnlyFile(path); !owned)
            platform::Log::error("vault", owned.error().message);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    Connection connection{raw};
    if (rc != SQLITE_OK) return tl::unexpected(sqlite_error(raw));
    Vault vault{std::move(connection)};
    if (auto ready = vault.ensure_schema(); !ready) return tl::unexpected(ready.error());
    return vault;
}

Expected<void> Vault::ensure_schema() {
    sqlite3* db = db_.get();
    if (sqlite3_busy_timeout(db, 5000) != SQLITE_OK) return tl::unexpected(sqlite_error(db));
    // Damage inside the file (a page overwritten) opens without a word and fails later, one query at a
    // time; a quick check at open finds what SQLite can find cheaply, so the file is set aside at once.
    {
        auto check = Statement::prepare(db, "PRAGMA quick_check(1)");
        if (!check) return tl::unexpected(check.error());
        auto row = check->step();
        if (!row) return tl::unexpected(row.error());
        if (*row) {
            auto verdict = check->text(0);
            if (!verdict) return tl::unexpected(verdict.error());
            if (*verdict != "ok") return fail("sqlite", "database disk image is malformed (" + *verdict + ")");
        }
    }
    // Write-ahead log with NORMAL sync: a commit appends to the log without waiting for the disk, so
    // loading a deck of separate upserts stays fast; the file cannot be corrupted by a crash, and
    // only a power loss can undo the last commits before a checkpoint. A file system without
    // shared memory keeps the rollback journal, which is still correct.
    if (auto wal = execute(db, "PRAGMA journal_mode = WAL"); !wal) return wal;
    if (auto sync = execute(db, "PRAGMA synchronous = NORMAL"); !sync) return sync;
    // A page cache of up to 16 MiB instead of SQLite's 2 MiB: the due listing walks the rows in due
    // order, which is random order in the table, so a vault of tens of thousands of items otherwise
    // re-reads most of its pages from the file on every listing. The cache only grows as pages are
    // read; a vault of a few thousand items stays far below it.
    if (auto cache = execute(db, "PRAGMA cache_size = -16384"); !cache) return cache;

    if (auto step = execute(db, schema::kUserSavedItems); !step) return step;
    if (auto step = execute(db, schema::kPassiveSettings); !step) return step;
    if (auto step = execute(db, schema::kPassiveSettingsRow); !step) return step;

    // Columns the file already has, read once: an older file gains what it lacks.
    std::vector<std::string> columns;
    {
        auto info = Statement::prepare(db, "PRAGMA table_info(user_saved_items)");
        if (!info) return tl::unexpected(info.error());
        for (;;) {
            auto row = info->step();
            if (!row) return tl::unexpected(row.error());
            if (!*row) break;
            auto name = info->text(1);
            if (!name) return tl::unexpected(name.error());
            columns.push_back(std::move(*name));
        }
    }
    auto add_missing = [&](const char* column, const char* type) -> Expected<void> {
        for (const auto& existing : columns) {
            if (existing == column) return {};
        }
        const std::string sql = std::string("ALTER TABLE user_saved_items ADD COLUMN ") + column + " " + type;
        return execute(db, sql.c_str());
    };
    const std::pair<const char*, const char*> added[] = {
        {"stability", "REAL DEFAULT 0"}, {"difficulty", "REAL DEFAULT 0"}, {"fsrs_state", "INTEGER DEFAULT 0"},
        {"lapses", "INTEGER DEFAULT 0"}, {"last_review", "TEXT"},          {"updated_at", "TIMESTAMP"},
    };
    for (const auto& [column, type] : added) {
        if (auto step = add_missing(column, type); !step) return step;
    }
    if (auto step = execute(db, "UPDATE user_saved_items SET updated_at = COALESCE(created_at, next_review) "
                                "WHERE updated_at IS NULL");
        !step) {
        return step;
    }
    if (auto step = add_missing("origin_course_id", "TEXT"); !step) return step;
    if (auto step = add_missing("origin_lesson_no", "INTEGER"); !step) return step;

    for (const char* batch : {schema::kCurriculumBatch, schema::kRuleBatch, schema::kExposureBatch, schema::kReviewLogOutbox}) {
        if (auto step = execute(db, batch); !step) return step;
    }
    return {};
}

Expected<Statement*> Vault::cached(std::optional<Statement>& slot, const char* sql) {
    if (!slot) {
        auto prepared = Statement::prepare(db_.get(), sql, true);
        if (!prepared) return tl::unexpected(prepared.error());
        slot.emplace(std::move(*prepared));
    } else {
        slot->reset();
    }
    return &*slot;
}

Expected<bool> Vault::has_foreign_rows() {
    // Three index ranges of usi_due; `<>` alone would scan the table.
    auto statement = cached(foreign_,
                            "SELECT 1 FROM user_saved_items WHERE user_id IS NULL OR user_id < 'default_user' "
                            "OR user_id > 'default_user' LIMIT 1");
    if (!statement) return tl::unexpected(statement.error());
    Rewind rewind{**statement};
    return (*statement)->step();
}

Expected<std::optional<VaultItem>> Vault::find_by_key(const std::string& item_type, const std::string& item_key) {
    // Any user's row matches, but the unique index leads with user_id: ask for the default user's
    // row through it, and scan for another owner's only when the file holds such rows at all.
    static const std::string owned = std::string("SELECT ") + kColumns +
                                     " FROM user_saved_items WHERE user_id = 'default_user' AND item_type = ?1 "
                                     "AND item_key = ?2";
    static const std::string any =
        std::string("SELECT ") + kColumns + " FROM user_saved_items WHERE item_type = ?1 AND item_key = ?2";
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            auto foreign = has_foreign_rows();
            if (!foreign) return tl::unexpected(foreign.error());
            if (!*foreign) break;
        }
        auto statement = pass == 0 ? cached(find_, owned.c_str()) : cached(find_any_, any.c_str());
        if (!statement) return tl::unexpected(statement.error());
        Statement& find = **statement;
        Rewind rewind{find};
        find.bind(1, item_type).bind(2, item_key);
        auto row = find.step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) continue;
        auto item = row_to_item(find);
        if (!item) return tl::unexpected(item.error());
        return std::optional<VaultItem>{std::move(*item)};
    }
    return std::optional<VaultItem>{};
}

Expected<bool> Vault::save_new_item(const NewItem& item) {
    if (auto valid = item.validate(); !valid) return tl::unexpected(valid.error());
    auto statement = cached(insert_,
                            "INSERT OR IGNORE INTO user_saved_items (item_type, item_key, term_display, reading, "
                            "han_viet, meaning_vi, level, origin_course_id, origin_lesson_no) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!statement) return tl::unexpected(statement.error());
    Statement& insert = **statement;
    Rewind rewind{insert};
    insert.bind(1, item.item_type).bind(2, item.item_key).bind(3, item.term_display);
    if (platform::isBlank(item.reading)) insert.bind_null(4); else insert.bind(4, item.reading);
    insert.bind(5, item.han_viet);
    if (platform::isBlank(item.meaning_vi)) insert.bind_null(6); else insert.bind(6, item.meaning_vi);
    insert.bind(7, item.level);
    if (item.origin) {
        insert.bind(8, item.origin->course_id).bind(9, item.origin->lesson_no);
    } else {
        insert.bind_null(8).bind_null(9);
    }
    auto done = insert.step();
    if (!done) return tl::unexpected(done.error());
    return insert.changes() > 0;
}

Expected<bool> Vault::save_item(const std::string& item_type, const std::string& item_key,
                                const std::string& term_display, const std::string& reading,
                                const std::string& meaning_vi, const std::string& level,
                                const std::optional<std::string>& han_viet, const std::optional<Origin>& origin) {
    return save_new_item(NewItem{item_type, item_key, term_display, reading, meaning_vi, level, han_viet, origin});
}

Expected<FsrsResult> Vault::record_review(int64_t id, uint8_t rating, const Fsrs& parameters, DateTime now) {
    if (auto valid = check_representable(now); !valid) return tl::unexpected(valid.error());
    now = std::chrono::floor<std::chrono::seconds>(now);

    struct Stored {
        double stability = 0, difficulty = 0;
        int64_t repetitions = 0, lapses = 0;
        std::optional<std::string> last_review;
    };
    auto read = [&]() -> Expected<Stored> {
        auto statement = cached(review_select_,
                                "SELECT stability, difficulty, repetition_count, lapses, last_review "
                                "FROM user_saved_items WHERE id = ?1");
        if (!statement) return tl::unexpected(statement.error());
        Statement& select = **statement;
        Rewind rewind{select};  // finished before the update below
        select.bind(1, id);
        auto row = select.step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) return tl::unexpected(data_error("Không có dòng nào với id " + std::to_string(id)));
        auto stability = select.real(0);
        if (!stability) return tl::unexpected(stability.error());
        auto difficulty = select.real(1);
        if (!difficulty) return tl::unexpected(difficulty.error());
        auto repetitions = select.integer(2);
        if (!repetitions) return tl::unexpected(repetitions.error());
        auto lapses = select.integer(3);
        if (!lapses) return tl::unexpected(lapses.error());
        auto last_review = select.optional_text(4);
        if (!last_review) return tl::unexpected(last_review.error());
        return Stored{*stability, *difficulty, *repetitions, *lapses, std::move(*last_review)};
    };
    auto stored = read();
    if (!stored) return tl::unexpected(stored.error());
    const std::optional<std::string>& last_text = stored->last_review;

    std::optional<MemoryPair> previous;
    float elapsed_days = 0;
    if (last_text) {
        previous = MemoryPair{float(stored->stability), float(stored->difficulty)};
        auto last = parse_dt(*last_text);
        if (!last) return tl::unexpected(loi_moc_thoi_gian("user_saved_items.last_review", id, *last_text));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *last).count();
        elapsed_days = std::fmax(float(seconds) / float(kSecondsPerDay), 0.0f);
    }

    const FsrsResult result = parameters.schedule(previous, rating, elapsed_days);
    const int64_t new_lapses = stored->lapses + (rating == 1 && previous ? 1 : 0);
    const DateTime next = now + std::chrono::seconds{int64_t(result.interval_days) * kSecondsPerDay};
    if (!is_representable(next)) {
        return tl::unexpected(data_error("Lịch ôn tiếp theo vượt quá năm 9999"));
    }

    auto update_statement = cached(update_state_, kUpdateState);
    if (!update_statement) return tl::unexpected(update_statement.error());
    Statement& update = **update_statement;
    Rewind rewind_update{update};
    const std::string now_text = format_dt(now);
    update.bind(1, double(result.stability))
        .bind(2, double(result.difficulty))
        .bind(3, int64_t(result.fsrs_state))
        .bind(4, new_lapses)
        .bind(5, stored->repetitions + 1)
        .bind(6, format_dt(next))
        .bind(7, now_text)
        .bind(8, double(result.interval_days))
        .bind(9, now_text)
        .bind(10, id);
    if (auto done = update.step(); !done) return tl::unexpected(done.error());
    return result;
}

Expected<bool> Vault::apply_synced_state(int64_t id, const SyncedState& state) {
    for (DateTime t : {state.due, state.updated}) {
        if (auto valid = check_representable(t); !valid) return tl::unexpected(valid.error());
    }
    if (state.last_review) {
        if (auto valid = check_representable(*state.last_review); !valid) return tl::unexpected(valid.error());
    }

    {
        // A row inserted here and never changed since still carries its insertion time as updated_at;
        // that time says nothing about the card's memory and must not make the server's state look
        // older than the row.
        auto select = Statement::prepare(db_.get(),
                                         "SELECT updated_at, (last_review IS NULL AND repetition_count = 0 AND "
                                         "updated_at IS created_at) FROM user_saved_items WHERE id = ?1");
        if (!select) return tl::unexpected(select.error());
        select->bind(1, id);
        auto row = select->step();
        if (!row) return tl::unexpected(row.error());
        if (*row) {
            auto updated = select->text(0);
            if (!updated) return tl::unexpected(updated.error());
            auto pristine = select->integer(1);
            const bool never_changed = pristine && *pristine == 1;
            const auto local = parse_dt(*updated);
            if (!never_changed && local && (*local > state.updated || (*local == state.updated && !state.wins_same_time)))
                return false;
        }
    }

    double interval = 0;
    if (state.last_review) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(state.due - *state.last_review).count();
        interval = double(std::max<int64_t>(seconds / kSecondsPerDay, 0));
    }
    auto statement = cached(update_state_, kUpdateState);
    if (!statement) return tl::unexpected(statement.error());
    Statement& update = **statement;
    Rewind rewind{update};
    update.bind(1, state.stability)
        .bind(2, state.difficulty)
        .bind(3, state.fsrs_state)
        .bind(4, state.lapses)
        .bind(5, state.reps)
        .bind(6, format_dt(state.due));
    if (state.last_review) update.bind(7, format_dt(*state.last_review)); else update.bind_null(7);
    update.bind(8, interval).bind(9, format_dt(state.updated)).bind(10, id);
    if (auto done = update.step(); !done) return tl::unexpected(done.error());
    return true;
}

Expected<int64_t> Vault::delete_item(const std::string& item_type, const std::string& item_key) {
    // As in find_by_key: through the unique index unless another owner's rows exist.
    auto foreign = has_foreign_rows();
    if (!foreign) return tl::unexpected(foreign.error());
    auto remove = Statement::prepare(db_.get(), *foreign ? "DELETE FROM user_saved_items WHERE item_type = ?1 AND item_key = ?2"
                                                         : "DELETE FROM user_saved_items WHERE user_id = 'default_user' "
                                                           "AND item_type = ?1 AND item_key = ?2");
    if (!remove) return tl::unexpected(remove.error());
    remove->bind(1, item_type).bind(2, item_key);
    if (auto done = remove->step(); !done) return tl::unexpected(done.error());
    return int64_t(remove->changes());
}

Expected<std::vector<VaultItem>> Vault::due_items(DateTime now, const ItemFilter& filter) {
    std::vector<VaultItem> items;
    auto visited = visit_due_items(now, filter, [&](const VaultItemView& item) { items.push_back(item.to_item()); });
    if (!visited) return tl::unexpected(visited.error());
    return items;
}

Expected<void> Vault::visit_due_items(DateTime now, const ItemFilter& filter,
                                      const std::function<void(const VaultItemView&)>& visit) {
    if (auto valid = check_representable(now); !valid) return tl::unexpected(valid.error());
    const bool due_only = !filter.include_not_due;
    const size_t shape = (due_only ? kDueOnly : 0) | (filter.item_type ? kByType : 0) | (filter.level ? kByLevel : 0);
    auto statement = cached(due_[shape], due_sql(shape).c_str());
    if (!statement) return tl::unexpected(statement.error());
    Statement& query = **statement;
    Rewind rewind{query};  // the read transaction ends with the listing, on every path
    int index = 1;
    query.bind(index++, std::string_view{kDefaultUser});
    if (due_only) query.bind(index++, format_dt(now));
    if (filter.item_type) query.bind(index++, *filter.item_type);
    if (filter.level) query.bind(index++, *filter.level);

    // The limit counts answered rows, so it is applied here rather than in the statement: a
    // skipped row must not take the place of a readable one.
    uint32_t answered = 0;
    while (!filter.limit || answered < *filter.limit) {
        auto row = query.step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) break;
        auto item = read_item_view(query);
        if (!item) {
            // One damaged row must not hide every other due card; it is never guessed at or repaired.
            const auto id = query.integer(0);
            platform::Log::debug("vault", "due listing skips row " + (id ? std::to_string(*id) : std::string("?")) +
                                              ": " + item.error().message);
            continue;
        }
        visit(*item);
        ++answered;
    }
    return {};
}

Expected<int64_t> Vault::due_items_bound(DateTime now, const ItemFilter& filter) {
    if (auto valid = check_representable(now); !valid) return tl::unexpected(valid.error());
    const bool due_only = !filter.include_not_due;
    static const char* const kSql[2] = {
        "SELECT count(*) FROM user_saved_items WHERE user_id = ?1",
        "SELECT count(*) FROM user_saved_items WHERE user_id = ?1 AND next_review <= ?2",
    };
    auto statement = cached(due_bound_[due_only ? 1 : 0], kSql[due_only ? 1 : 0]);
    if (!statement) return tl::unexpected(statement.error());
    Statement& query = **statement;
    Rewind rewind{query};
    query.bind(1, std::string_view{kDefaultUser});
    if (due_only) query.bind(2, format_dt(now));
    auto row = query.step();
    if (!row) return tl::unexpected(row.error());
    auto count = query.integer(0);
    if (!count) return tl::unexpected(count.error());
    return filter.limit ? std::min<int64_t>(*count, *filter.limit) : *count;
}

}  // namespace velmarin::native
