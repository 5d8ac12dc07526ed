#pragma once
// Sqlite: the thin layer over SQLite's C interface that the vault uses: an owned connection and a
// prepared statement with typed binding and column reading. Errors carry SQLite's own message.
// Invariants: a Statement never outlives its connection (the Vault owns both, statements first).
// Thread safety: none; one thread at a time per connection (the C interface's lock).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "system/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velmarin::native {

struct ConnectionCloser {
    void operator()(sqlite3* db) const;
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// The error of a failed SQLite call on `db`: code "sqlite", SQLite's message.
Error sqlite_error(sqlite3* db);

// Runs one or more statements that answer no rows.
Expected<void> execute(sqlite3* db, const char* sql);

class Statement {
public:
    static Expected<Statement> prepare(sqlite3* db, std::string_view sql, bool persistent = false);

    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    // Binding failures are kept and reported by the next step().
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view{text}); }
    Statement& bind(int index, const std::optional<std::string>& text);  // NULL when absent
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, const std::optional<int64_t>& value);
    Statement& bind(int index, double value);
    Statement& bind_null(int index);

    // true: a row is ready; false: the statement is done.
    Expected<bool> step();
    // Clears bindings and rewinds, ready for reuse.
    void reset();

    // Column access on the current row. The typed readers fail with a type error naming the
    // column when the stored value has another storage class (a NULL included), and a text that
    // is not UTF-8 with an error naming the column.
    bool is_null(int column) const;
    Expected<std::string> text(int column) const;
    Expected<std::optional<std::string>> optional_text(int column) const;
    // The same texts in place: valid until the statement steps, resets or is finalised.
    Expected<std::string_view> text_view(int column) const;
    Expected<std::optional<std::string_view>> optional_text_view(int column) const;
    Expected<int64_t> integer(int column) const;
    Expected<std::optional<int64_t>> optional_integer(int column) const;
    Expected<double> real(int column) const;  // a stored integer is accepted

    int changes() const;

private:
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    Error type_error(int column) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    std::optional<Error> bind_error_;
};

}  // namespace velmarin::native
