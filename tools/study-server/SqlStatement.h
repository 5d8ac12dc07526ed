#pragma once
// SqlStatement: the study server's own few lines over SQLite's C interface (the vault's layer is the
// native library's inside and not for the server): running a script, an owned connection, and a
// prepared statement with binding by position and typed reading of the current row. Errors carry
// SQLite's message under the code "sqlite".
// Invariants: a statement is finalised before its connection is closed (each request's work makes
// and drops its statements while it holds the borrowed connection). A failed bind is kept and
// answered by the next step, so a chain of binds needs no check of its own.
// Thread safety: none; one thread at a time per connection (the pool lends each to one request).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "system/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velmarin::studyserver {

struct SqlConnectionCloser {
    void operator()(sqlite3* db) const;
};
using SqlConnection = std::unique_ptr<sqlite3, SqlConnectionCloser>;

Error sqlError(sqlite3* db);
// One or more statements that answer no rows.
Expected<void> execute(sqlite3* db, const char* sql);

class SqlStatement {
public:
    static Expected<SqlStatement> prepare(sqlite3* db, std::string_view sql);

    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&&) = delete;
    ~SqlStatement();

    SqlStatement& bind(int index, std::string_view text);
    SqlStatement& bind(int index, const std::string& text) { return bind(index, std::string_view{text}); }
    SqlStatement& bind(int index, const std::optional<std::string>& text);  // NULL when absent
    SqlStatement& bind(int index, std::int64_t value);
    SqlStatement& bindNull(int index);

    // true: a row is ready; false: done.
    Expected<bool> step();
    // Rewound with no bindings, for the next use.
    void reset();
    // Rows changed by the connection's last statement.
    int changes() const;

    // The current row's columns. A value of another type (NULL included, for the plain readers)
    // or a text that is not UTF-8 fails with the column's index and name; a view lives until the
    // statement steps, resets or goes.
    Expected<std::string_view> textView(int column) const;
    Expected<std::string> text(int column) const;
    Expected<std::optional<std::string>> optionalText(int column) const;
    Expected<std::int64_t> integer(int column) const;
    Expected<std::optional<std::int64_t>> optionalInteger(int column) const;

private:
    SqlStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    SqlStatement& kept(int rc);
    bool isNull(int column) const;
    Error columnError(int column, const char* what) const;

    sqlite3* db_;
    sqlite3_stmt* statement_;
    std::optional<Error> bindError_;
};

}  // namespace velmarin::studyserver
