/*
 * Gives tests direct access to an SQLite file. Failures are reported as non-fatal gtest failures,
 * so the test goes on. exec runs statements, column returns the first column of each result row as
 * text, and value returns the first of those.
 */
#include "SqlProbe.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velmarin::testing {

SqlProbe::SqlProbe(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    // Waits up to 5000 ms for a lock held by another connection instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
}

SqlProbe::~SqlProbe() { sqlite3_close(db_); }

void SqlProbe::exec(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
    sqlite3_free(message);
}

std::vector<std::string> SqlProbe::column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
        return values;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // SQL NULL comes back as the text "NULL", keeping one entry per row.
        values.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
}

std::string SqlProbe::value(const std::string& sql) {
    auto values = column(sql);
    // No rows gives an empty string, the same as a row holding empty text.
    return values.empty() ? "" : values.front();
}

}  // namespace velmarin::testing
