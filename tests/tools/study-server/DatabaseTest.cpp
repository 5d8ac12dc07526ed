// The study server's database: a write whose work fails in any way (an error value or an exception)
// is undone alone, and the queue of writes goes on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Database.h"
#include "TempFolder.h"
#include <sqlite3.h>

namespace velmarin::testing {
namespace {

using studyserver::Database;

TEST(StudyServerDatabase, AWriteThatThrowsIsUndoneAndTheNextWriteProceeds) {
    TempFolder folder;
    auto database = Database::open({folder / "study.sqlite"});
    ASSERT_TRUE(database) << database.error().message;
    // Each call makes a work function that adds one row of the given kind, reporting an sqlite
    // failure as an error value rather than throwing.
    auto insert = [](const char* kind) {
        return [kind](sqlite3* db) -> Expected<void> {
            const std::string sql = std::string("INSERT INTO lists (user_id, kind, items) VALUES ('u', '") + kind + "', '[]')";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return fail("sqlite", sqlite3_errmsg(db));
            return {};
        };
    };
    // The insert succeeds before the throw, so the "half" row can only vanish if the whole write
    // is undone.
    auto thrown = (*database)->write([&](sqlite3* db) -> Expected<void> {
        if (auto done = insert("half")(db); !done) return done;
        throw std::out_of_range("a date past any day");
    });
    // The exception comes back as an error value carrying its message, not as a throw out of
    // write.
    ASSERT_FALSE(thrown);
    EXPECT_NE(thrown.error().message.find("a date past any day"), std::string::npos);

    ASSERT_TRUE((*database)->write(insert("whole")));
    // -1 stays if the callback never runs, so a count that was never read fails the check below.
    int rows = -1;
    ASSERT_TRUE((*database)->read([&](sqlite3* db) -> Expected<void> {
        // COUNT(*) yields one row with one column, parsed from text into the int passed as `into`.
        auto counted = [](void* into, int, char** values, char**) {
            *static_cast<int*>(into) = std::atoi(values[0]);
            return 0;
        };
        if (sqlite3_exec(db, "SELECT COUNT(*) FROM lists WHERE kind = 'half'", counted, &rows, nullptr) != SQLITE_OK)
            return fail("sqlite", sqlite3_errmsg(db));
        return {};
    }));
    EXPECT_EQ(rows, 0);
}

}  // namespace
}  // namespace velmarin::testing
