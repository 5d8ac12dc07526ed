/*
 * Wraps SQLite's C calls for the study server: a script runner, a connection closer, and a movable
 * statement whose binds return the statement so they chain. Each bind passes its result code
 * through kept, which records only the first failure; step answers with that failure before
 * running, and reset clears it with the bindings. Column readers check the stored type first and
 * name the column's index on a mismatch; text must also be UTF-8, and the copying and optional
 * readers build on textView and integer.
 */
#include "SqlStatement.h"

#include <sqlite3.h>

#include <utility>

#include "system/Utf8.h"

namespace velmarin::studyserver {

void SqlConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

// A null connection has no message to read, so it is reported as out of memory.
Error sqlError(sqlite3* db) { return Error{"sqlite", db ? sqlite3_errmsg(db) : "out of memory"}; }

Expected<void> execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
    // SQLite allocates exec's message; it is copied into the Error before sqlite3_free releases
    // it.
    Error error{"sqlite", message ? message : sqlite3_errmsg(db)};
    sqlite3_free(message);
    return tl::unexpected(std::move(error));
}

Expected<SqlStatement> SqlStatement::prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so the SQL needs no terminating NUL.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        return tl::unexpected(sqlError(db));
    return SqlStatement{db, statement};
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)), bindError_(std::move(other.bindError_)) {}

SqlStatement::~SqlStatement() { sqlite3_finalize(statement_); }

SqlStatement& SqlStatement::kept(int rc) {
    // Only the first failure is kept: if binds 1 and 2 both fail, step reports bind 1's message.
    if (rc != SQLITE_OK && !bindError_) bindError_ = sqlError(db_);
    return *this;
}

SqlStatement& SqlStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end before step.
    return kept(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

SqlStatement& SqlStatement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view{*text}) : bindNull(index);
}

SqlStatement& SqlStatement::bind(int index, std::int64_t value) { return kept(sqlite3_bind_int64(statement_, index, value)); }

SqlStatement& SqlStatement::bindNull(int index) { return kept(sqlite3_bind_null(statement_, index)); }

Expected<bool> SqlStatement::step() {
    // A kept bind error stops the step before SQLite runs a half-bound statement.
    if (bindError_) return tl::unexpected(*bindError_);
    switch (sqlite3_step(statement_)) {
        case SQLITE_ROW: return true;
        case SQLITE_DONE: return false;
        default: return tl::unexpected(sqlError(db_));
    }
}

void SqlStatement::reset() {
    sqlite3_reset(statement_);
    // Without clearing bindings and the kept error, an old value or old failure would reach the
    // next use.
    sqlite3_clear_bindings(statement_);
    bindError_.reset();
}

// The count is per connection, so it must be read before another statement on it runs.
int SqlStatement::changes() const { return sqlite3_changes(db_); }

bool SqlStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Error SqlStatement::columnError(int column, const char* what) const {
    const char* name = sqlite3_column_name(statement_, column);
    return Error{"sqlite", std::string(what) + " at index: " + std::to_string(column) + ", name: " + (name ? name : "?")};
}

Expected<std::string_view> SqlStatement::textView(int column) const {
    // NULL or a number fails here instead of being converted to text.
    if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) return tl::unexpected(columnError(column, "Not a text"));
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const std::string_view value(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
    // Answers are JSON, which carries only UTF-8: bytes another program wrote into the file must not pass.
    if (!platform::isValidUtf8(value)) return tl::unexpected(columnError(column, "Invalid UTF-8 text"));
    return value;
}

Expected<std::string> SqlStatement::text(int column) const {
    return textView(column).map([](std::string_view value) { return std::string(value); });
}

Expected<std::optional<std::string>> SqlStatement::optionalText(int column) const {
    // Only NULL becomes empty; any other non-text value still fails in text.
    if (isNull(column)) return std::optional<std::string>{};
    return text(column).map([](std::string value) { return std::optional<std::string>{std::move(value)}; });
}

Expected<std::int64_t> SqlStatement::integer(int column) const {
    if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER)
        return tl::unexpected(columnError(column, "Not an integer"));
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

Expected<std::optional<std::int64_t>> SqlStatement::optionalInteger(int column) const {
    if (isNull(column)) return std::optional<std::int64_t>{};
    return integer(column).map([](std::int64_t value) { return std::optional<std::int64_t>{value}; });
}

}  // namespace velmarin::studyserver
