/*
 * Checks that Vault::open upgrades a file written in the oldest table layout without losing its
 * rows. Each test first builds that file through a SqlProbe inside its own block, so the probe's
 * connection is closed before the vault opens the file. After opening, a second probe reads the
 * table's columns in cid order and the raw stored values, while find_by_key shows how the vault
 * reads the migrated row back. The two tests cover a file that already has updated_at and one that
 * lacks it.
 */
#include <gtest/gtest.h>

#include "SqlProbe.h"
#include "TempFolder.h"
#include "data/Vault.h"

using namespace velmarin::native;
using velmarin::testing::SqlProbe;
using velmarin::testing::TempFolder;

namespace {

// The first sixteen columns, as the oldest vaults have them; `without_updated_at` drops the last.
std::string oldTable(bool without_updated_at) {
    // With updated_at the table has sixteen columns, cid 0 to 15. Without it there are fifteen,
    // and the migration must then add updated_at itself.
    return std::string(
               "CREATE TABLE user_saved_items (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT DEFAULT "
               "'default_user', item_type TEXT NOT NULL, item_key TEXT NOT NULL, term_display TEXT NOT NULL, "
               "reading TEXT, han_viet TEXT, meaning_vi TEXT, level TEXT DEFAULT 'N3', note TEXT, source_sentence "
               "TEXT, srs_interval REAL DEFAULT 1.0, repetition_count INTEGER DEFAULT 0, next_review TIMESTAMP "
               "DEFAULT CURRENT_TIMESTAMP, created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP") +
           (without_updated_at ? "" : ", updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP") +
           ", UNIQUE(user_id, item_type, item_key));";
}

}  // namespace

TEST(VaultMigration, OldFileGainsTheNewColumnsAndKeepsItsRows) {
    TempFolder folder;
    const auto file = folder / "user_vault.sqlite";
    {
        SqlProbe old(file);
        old.exec(oldTable(false));
        old.exec("INSERT INTO user_saved_items (item_type, item_key, term_display, level, repetition_count, "
                 "next_review, created_at, updated_at) VALUES ('vocab', 'old', '古い', 'N4', 7, "
                 "'2024-01-02 03:04:05', '2023-01-01 00:00:00', '2023-06-01 00:00:00')");
    }
    auto vault = Vault::open(file.string());
    ASSERT_TRUE(vault) << vault.error().message;

    SqlProbe probe(file);
    const auto columns = probe.column("SELECT name FROM pragma_table_info('user_saved_items') ORDER BY cid");
    // Sixteen old columns plus seven added ones give 23. The added names must follow the old ones
    // in exactly this order.
    ASSERT_EQ(columns.size(), 23u);
    EXPECT_EQ(std::vector<std::string>(columns.begin() + 16, columns.end()),
              (std::vector<std::string>{"stability", "difficulty", "fsrs_state", "lapses", "last_review",
                                        "origin_course_id", "origin_lesson_no"}));
    // The added numeric columns start at zero and last_review starts as NULL, while the row's own
    // updated_at is kept as it was.
    EXPECT_EQ(probe.value("SELECT stability || '/' || difficulty || '/' || fsrs_state || '/' || lapses || '/' || "
                          "quote(last_review) || '/' || updated_at FROM user_saved_items"),
              "0.0/0.0/0/0/NULL/2023-06-01 00:00:00");

    auto row = vault->find_by_key("vocab", "old");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->repetition_count, 7);
    // The vault reads this migrated row as having no memory state, although its repetition count
    // of 7 survives.
    EXPECT_FALSE((*row)->memory);
    EXPECT_EQ(format_dt((*row)->next_review), "2024-01-02 03:04:05");
    // Opening also seeds the study settings table with exactly one row, even in an upgraded file.
    EXPECT_EQ(probe.value("SELECT count(*) FROM user_study_settings"), "1");
}

TEST(VaultMigration, MissingUpdatedAtIsAddedAndFilledFromCreatedAtOrNextReview) {
    TempFolder folder;
    const auto file = folder / "user_vault.sqlite";
    {
        SqlProbe old(file);
        old.exec(oldTable(true));
        // Row a has created_at, so its updated_at must come from created_at. Row b has only
        // next_review, so its updated_at must come from that.
        old.exec("INSERT INTO user_saved_items (item_type, item_key, term_display, next_review, created_at) VALUES "
                 "('vocab', 'a', 'a', '2024-02-02 00:00:00', '2024-01-01 00:00:00'),"
                 "('vocab', 'b', 'b', '2024-03-03 00:00:00', NULL)");
    }
    ASSERT_TRUE(Vault::open(file.string()));
    SqlProbe probe(file);
    EXPECT_EQ(probe.column("SELECT updated_at FROM user_saved_items ORDER BY id"),
              (std::vector<std::string>{"2024-01-01 00:00:00", "2024-03-03 00:00:00"}));
    // The old file has fifteen columns at cid 0 to 14. The five added columns up to last_review
    // take cid 15 to 19, so updated_at lands at 20, ahead of the origin columns.
    EXPECT_EQ(probe.value("SELECT name FROM pragma_table_info('user_saved_items') WHERE cid = 20"), "updated_at")
        << "added where the old file lacked it, after last_review";
}
