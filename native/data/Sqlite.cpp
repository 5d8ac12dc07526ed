/*
 * Wraps the SQLite calls the vault makes. execute runs SQL that answers no rows. Statement owns
 * one prepared statement and finalizes it when destroyed or assigned over. A failed bind is held
 * in bind_error_ and reported by the next step(), so a chain of binds needs one check. reset()
 * rewinds the statement, clears its bindings and drops any held error so a cached statement can be
 * reused. The column readers check the storage class of the current row's value and fail with an
 * Error naming the column; the text readers also reject invalid UTF-8.
 */
#include "data/Sqlite.h"

#include <sqlite3.h>

#include "system/Utf8.h"

namespace velmarin::native {

void ConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

// A null handle leaves no connection to ask for a message.
Error sqlite_error(sqlite3* db) { return Error{"sqlite", db ? sqlite3_errmsg(db) : "out of memory"}; }

Expected<void> execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    // sqlite3_exec runs each statement in sql in turn and stops at the first failure; message is
    // allocated by SQLite and is released with sqlite3_free, which accepts null.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        Error error{"sqlite", message ? message : sqlite3_errmsg(db)};
        sqlite3_free(message);
        return tl::unexpected(std::move(error));
    }
    return {};
}

Expected<Statement> Statement::prepare(sqlite3* db, std::string_view sql, bool persistent) {
    sqlite3_stmt* statement = nullptr;
    // The persistent flag tells SQLite the statement will be kept and reused, as cached statements
    // are.
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    // Passing the byte length means sql need not end in a NUL.
    if (sqlite3_prepare_v3(db, sql.data(), int(sql.size()), flags, &statement, nullptr) != SQLITE_OK) {
        return tl::unexpected(sqlite_error(db));
    }
    return Statement{db, statement};
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(other.statement_), bind_error_(std::move(other.bind_error_)) {
    // Nulling the source's handle stops its destructor from finalizing the statement now owned
    // here; finalizing null does nothing.
    other.statement_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // Without this, the statement held before the move would leak.
        sqlite3_finalize(statement_);
        db_ = other.db_;
        statement_ = other.statement_;
        bind_error_ = std::move(other.bind_error_);
        other.statement_ = nullptr;
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

namespace {
// Only the earliest failure in a chain of binds is kept; later ones leave it unchanged.
void keep_first(std::optional<Error>& kept, int rc, sqlite3* db) {
    if (rc != SQLITE_OK && !kept) kept = sqlite_error(db);
}
}  // namespace

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so text may be a temporary that is gone before
    // step().
    keep_first(bind_error_, sqlite3_bind_text(statement_, index, text.data(), int(text.size()), SQLITE_TRANSIENT), db_);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view{*text}) : bind_null(index);
}

Statement& Statement::bind(int index, int64_t value) {
    keep_first(bind_error_, sqlite3_bind_int64(statement_, index, value), db_);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<int64_t>& value) {
    return value ? bind(index, *value) : bind_null(index);
}

Statement& Statement::bind(int index, double value) {
    keep_first(bind_error_, sqlite3_bind_double(statement_, index, value), db_);
    return *this;
}

Statement& Statement::bind_null(int index) {
    keep_first(bind_error_, sqlite3_bind_null(statement_, index), db_);
    return *this;
}

Expected<bool> Statement::step() {
    // A statement with a failed bind is not run, since the unbound parameter would act as NULL.
    if (bind_error_) return tl::unexpected(*bind_error_);
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return tl::unexpected(sqlite_error(db_));
}

void Statement::reset() {
    sqlite3_reset(statement_);
    // Clearing the bindings sets every parameter back to NULL, so a value left from the previous
    // use cannot leak into the next.
    sqlite3_clear_bindings(statement_);
    bind_error_.reset();
}

bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Error Statement::type_error(int column) const {
    // Indexed by SQLite's storage-class code, 1 for Integer to 5 for Null, and any other code maps
    // to "?"; a NULL read as an integer in column 13 named lapses gives "Invalid column type Null
    // at index: 13, name: lapses".
    static const char* const kNames[] = {"?", "Integer", "Real", "Text", "Blob", "Null"};
    const int type = sqlite3_column_type(statement_, column);
    const char* name = sqlite3_column_name(statement_, column);
    return Error{"sqlite", std::string("Invalid column type ") + kNames[type >= 1 && type <= 5 ? type : 0] +
                               " at index: " + std::to_string(column) + ", name: " + (name ? name : "?")};
}

Expected<std::string_view> Statement::text_view(int column) const {
    // One look-up of the column's value rather than three: the due listing reads a dozen texts a row.
    // The value is unprotected, which is safe while one thread uses the connection, as ours does.
    sqlite3_value* cell = sqlite3_column_value(statement_, column);
    if (sqlite3_value_type(cell) != SQLITE_TEXT) return tl::unexpected(type_error(column));
    // The text is fetched before its byte count, so the count measures the UTF-8 form that was
    // returned.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(cell));
    const std::string_view value(bytes, size_t(sqlite3_value_bytes(cell)));
    // Answers are JSON, which carries only UTF-8: bytes written by another program must not pass.
    if (!platform::isValidUtf8(value)) {
        const char* name = sqlite3_column_name(statement_, column);
        return tl::unexpected(Error{"sqlite", std::string("Invalid UTF-8 text at index: ") + std::to_string(column) +
                                                  ", name: " + (name ? name : "?")});
    }
    return value;
}

Expected<std::optional<std::string_view>> Statement::optional_text_view(int column) const {
    // NULL is tested first because text_view would treat it as a type error.
    if (is_null(column)) return std::optional<std::string_view>{};
    return text_view(column).map([](std::string_view value) { return std::optional<std::string_view>{value}; });
}

Expected<std::string> Statement::text(int column) const {
    return text_view(column).map([](std::string_view value) { return std::string(value); });
}

Expected<std::optional<std::string>> Statement::optional_text(int column) const {
    if (is_null(column)) return std::optional<std::string>{};
    return text(column).map([](std::string value) { return std::optional<std::string>{std::move(value)}; });
}

Expected<int64_t> Statement::integer(int column) const {
    sqlite3_value* cell = sqlite3_column_value(statement_, column);
    if (sqlite3_value_type(cell) != SQLITE_INTEGER) return tl::unexpected(type_error(column));
    return int64_t(sqlite3_value_int64(cell));
}

Expected<std::optional<int64_t>> Statement::optional_integer(int column) const {
    if (is_null(column)) return std::optional<int64_t>{};
    return integer(column).map([](int64_t value) { return std::optional<int64_t>{value}; });
}

Expected<double> Statement::real(int column) const {
    sqlite3_value* cell = sqlite3_column_value(statement_, column);
    const int type = sqlite3_value_type(cell);
    // A stored integer is widened, so 3 reads as 3.0.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return tl::unexpected(type_error(column));
    return sqlite3_value_double(cell);
}

// Counts the rows changed by the connection's most recent INSERT, UPDATE or DELETE, so it must be
// read right after this statement steps.
int Statement::changes() const { return sqlite3_changes(db_); }

}  // namespace velmarin::native
