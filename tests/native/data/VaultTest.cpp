/*
 * Exercises Vault over a real SQLite file in a temporary folder: schema and file modes, insertion
 * and validation, reviews scored through Fsrs, merging of synced state, deletion and due listings.
 * The VaultTest fixture opens a vault in SetUp at a path whose folder does not exist yet, so every
 * test starts from a new file in a folder the vault made itself. The insert and idOf helpers go
 * through save_item and find_by_key. SqlProbe opens a second connection that reads the exact
 * stored text or writes rows the vault itself would never write, such as damaged times, other
 * owners and wrong storage classes. Tests that need the file closed or reopened reset the
 * fixture's optional vault first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "SqlProbe.h"
#include "TempFolder.h"
#include "data/Vault.h"
#include "system/Log.h"

using namespace velmarin::native;
using velmarin::testing::SqlProbe;
using velmarin::testing::TempFolder;

namespace {

// The parse result is dereferenced without a check, so this helper is given only literal texts
// that parse.
DateTime at(const char* text) { return *parse_dt(text); }

class VaultTest : public ::testing::Test {
protected:
    // If open fails, the ASSERT ends the test before its body runs. The vault lives in an optional
    // so a test can reset() it to close the file before reopening it or changing its mode.
    void SetUp() override {
        auto opened = Vault::open(file().string());
        ASSERT_TRUE(opened) << opened.error().message;
        vault.emplace(std::move(*opened));
    }
    // The nested folder does not exist when SetUp runs, so opening must create it.
    // LeavesTheModeOfAFolderItFinds checks that the created folder is 0700.
    std::filesystem::path file() const { return folder / "nested/user_vault.sqlite"; }

    // save_item yields an Expected<bool> whose true value means a new row was written. The id is
    // not returned by the save, so it is fetched with a second lookup by key.
    int64_t insert(const std::string& key, const std::string& level = "N5", const std::string& type = "vocab") {
        auto inserted = vault->save_item(type, key, key, "", "", level, std::nullopt, std::nullopt);
        EXPECT_TRUE(inserted && *inserted) << (inserted ? "existed" : inserted.error().message);
        return idOf(key, type);
    }
    int64_t idOf(const std::string& key, const std::string& type = "vocab") {
        auto found = vault->find_by_key(type, key);
        EXPECT_TRUE(found && *found);
        // Answers -1 after recording a failure, so the calling test keeps running with an id that
        // matches no row.
        return found && *found ? (*found)->id : -1;
    }
    std::string column(const std::string& name, const std::string& key) {
        // Each call opens its own probe and returns the first value as text. It returns "" when no
        // row has that key, and "NULL" when the column is NULL.
        return SqlProbe(file()).value("SELECT " + name + " FROM user_saved_items WHERE item_key = '" + key + "'");
    }

    TempFolder folder;
    std::optional<Vault> vault;
};

}  // namespace

TEST_F(VaultTest, NewFileHoldsTheWholeSchemaAndReopeningChangesNothing) {
    SqlProbe probe(file());
    // The names include indexes as well as tables, and the sqlite_ prefix excludes SQLite's own
    // objects. Adding or renaming any table or index changes this set.
    const auto objects = probe.column("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    const std::set<std::string> expected = {
        "crg_by_axis", "cri_by_batch", "cri_lookup", "curriculum_course", "curriculum_item_by_lesson",
        "curriculum_item_lookup", "curriculum_lesson", "curriculum_lesson_item", "curriculum_meta",
        "curriculum_rule_group", "curriculum_rule_item", "curriculum_vocab_freq", "passive_settings", "review_log_outbox",
        "uel_recent", "uie_hold", "uie_recency", "uie_retry", "user_course_enrollment", "user_daily_counters",
        "user_encounter_log", "user_item_exposure", "user_lesson_progress", "user_saved_items",
        "user_study_settings", "usi_due", "usi_origin"};
    EXPECT_EQ(std::set<std::string>(objects.begin(), objects.end()), expected);

    const std::vector<std::string> columns = {
        "id", "user_id", "item_type", "item_key", "term_display", "reading", "han_viet", "meaning_vi", "level",
        "note", "source_sentence", "srs_interval", "repetition_count", "next_review", "created_at", "updated_at",
        "stability", "difficulty", "fsrs_state", "lapses", "last_review", "origin_course_id", "origin_lesson_no"};
    EXPECT_EQ(probe.column("SELECT name FROM pragma_table_info('user_saved_items') ORDER BY cid"), columns);
    EXPECT_EQ(probe.column("SELECT user_id FROM passive_settings"), std::vector<std::string>{"default_user"});
    EXPECT_EQ(probe.column("SELECT user_id || daily_new_limit || fuzz_percent FROM user_study_settings"),
              std::vector<std::string>{"default_user2010"});
    EXPECT_EQ(probe.value("PRAGMA journal_mode"), "wal");

    // Reopening must leave every CREATE statement unchanged and must not seed a second settings
    // row, so each setup step has to detect that its work is already done.
    const auto before = probe.column("SELECT sql FROM sqlite_master ORDER BY name");
    // Closes the fixture's connection first, so the reopen below runs its setup against a file no
    // other vault has open. The probe stays open across the reopen.
    vault.reset();
    auto reopened = Vault::open(file().string());
    ASSERT_TRUE(reopened) << reopened.error().message;
    EXPECT_EQ(probe.column("SELECT sql FROM sqlite_master ORDER BY name"), before);
    EXPECT_EQ(probe.value("SELECT count(*) FROM passive_settings"), "1");
}

TEST_F(VaultTest, OpeningSomethingThatIsNotAVaultFails) {
    // 4096 bytes of x are not a valid SQLite header, and the error text is SQLite's own. The
    // second open fails because its parent path is a regular file, not a folder.
    velmarin::testing::writeText(folder / "junk.sqlite", std::string(4096, 'x'));
    auto junk = Vault::open((folder / "junk.sqlite").string());
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error().message, "file is not a database");
    EXPECT_FALSE(Vault::open((folder / "junk.sqlite/inside.sqlite").string()));
}

// The vault is the learner's alone: created 0600 whatever the umask, its write-ahead log too, and an older
// vault that others could read is narrowed when it opens.
TEST_F(VaultTest, IsReadableByItsOwnerOnly) {
    namespace fs = std::filesystem;
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // With the umask cleared, the 0600 mode checked below must come from the vault itself rather
    // than from the process default. The old mask is restored right after the call.
    const mode_t previous = ::umask(0);
    auto fresh = Vault::open((folder / "fresh.sqlite").string());
    ::umask(previous);
    ASSERT_TRUE(fresh) << fresh.error().message;
    // One write is needed before the write-ahead log file exists, since the database runs in WAL
    // mode.
    ASSERT_TRUE(fresh->save_item("vocab", "1", "日", "", "", "N5", std::nullopt, std::nullopt));
    EXPECT_EQ(fs::status(folder / "fresh.sqlite").permissions(), ownerOnly);
    ASSERT_TRUE(fs::exists(folder / "fresh.sqlite-wal"));
    EXPECT_EQ(fs::status(folder / "fresh.sqlite-wal").permissions(), ownerOnly);

    vault.reset();
    // Widens an existing vault to 0644. The next open must narrow it back to owner read and write.
    fs::permissions(file(), ownerOnly | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(Vault::open(file().string()));
    EXPECT_EQ(fs::status(file()).permissions(), ownerOnly);
}

// The folder that holds the vault is made 0700 when the vault makes it; one it finds, however wide (the
// system's temporary folder is 1777), keeps its mode, sticky bit and all.
TEST_F(VaultTest, LeavesTheModeOfAFolderItFinds) {
    namespace fs = std::filesystem;
    // Only the 0755 folder must open successfully. For 0777 and 01777 the outcome is not checked,
    // only that the folder's full mode, including the sticky bit, is left as it was.
    for (const mode_t mode : {0755u, 0777u, 01777u}) {
        const fs::path given = folder / ("given-" + std::to_string(mode));
        fs::create_directory(given);
        ASSERT_EQ(::chmod(given.c_str(), mode), 0);
        auto opened = Vault::open((given / "vault.sqlite").string());
        if (mode == 0755u) {
            EXPECT_TRUE(opened) << "a folder of one's own that others may read is used as it is";
        }
        struct stat status {};
        ASSERT_EQ(::stat(given.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << given;
    }
    struct stat made {};
    ASSERT_EQ(::stat(file().parent_path().c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0700u);
}

TEST_F(VaultTest, OpensAUriWithoutMakingAFolderOfIt) {
    // A file: URI with a query string. The test makes the parent folder itself, because the vault
    // must not treat the URI text as a path and create folders from it.
    const std::string uri = "file:" + (folder / "uri/vault.sqlite").string() + "?mode=rwc";
    ASSERT_TRUE(std::filesystem::create_directories(folder / "uri"));
    auto opened = Vault::open(uri);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_TRUE(std::filesystem::exists(folder / "uri/vault.sqlite"));
    EXPECT_FALSE(std::filesystem::exists("file:" + folder.path().string())) << "no stray folder in the working one";
}

TEST_F(VaultTest, InsertsOnceAndNeverChangesAnExistingRow) {
    // NewItem fields by position are type, key, term_display, reading, meaning, level, han_viet
    // and origin. The second save sees the existing row and returns false, leaving every stored
    // field as the first save wrote it.
    NewItem item{"vocab", "42", "食べる", "たべる", "ăn", "N5", std::string("THỰC"), Origin{"jlpt-n5", 3}};
    EXPECT_EQ(vault->save_new_item(item), true);
    item.term_display = "changed";
    item.level = "N1";
    EXPECT_EQ(vault->save_new_item(item), false);
    auto row = vault->find_by_key("vocab", "42");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->term_display, "食べる");
    EXPECT_EQ((*row)->level, "N5");
    EXPECT_EQ((*row)->reading, "たべる");
    EXPECT_EQ((*row)->han_viet, "THỰC");
    EXPECT_EQ((*row)->origin_course_id, "jlpt-n5");
    EXPECT_EQ((*row)->origin_lesson_no, 3);
    EXPECT_FALSE((*row)->memory);
    EXPECT_EQ((*row)->fsrs_state, 0);
    EXPECT_FALSE((*row)->last_review);
    // A new row is due at once: its next review is the insertion time.
    EXPECT_EQ(column("next_review = created_at", "42"), "1");
}

TEST_F(VaultTest, BlankReadingAndMeaningAreStoredAsNullButAnEmptyHanVietStaysEmpty) {
    // Reading is whitespace only and meaning is empty, so both are stored as NULL. The empty
    // han_viet is kept as ''. quote() shows the difference, as NULL versus ''.
    ASSERT_TRUE(vault->save_new_item(NewItem{"kanji", "k1", "日", " \t", "", "N5", std::string(""), std::nullopt}));
    EXPECT_EQ(column("quote(reading) || quote(meaning_vi) || quote(han_viet)", "k1"), "NULLNULL''");
}

TEST_F(VaultTest, ValidationRejectsInOrderWithItsMessages) {
    struct Case {
        NewItem item;
        const char* message;
    };
    const char* typeMessage = "` không hợp lệ; phải là một trong [\"vocab\", \"kanji\", \"grammar\"]";
    // Checks run in a fixed order. item_type comes first and must match exactly, with no case
    // folding or trimming, so Vocab and vocab with a trailing space fail. A bad type wins even
    // when every other field is blank. Then come item_key, term_display and level, each judged
    // after trimming, and U+3000 counts as blank.
    const Case cases[] = {
        {{"Vocab", "k", "t", "", "", "N5", {}, {}}, nullptr},
        {{"vocab ", "k", "t", "", "", "N5", {}, {}}, nullptr},
        {{"verb", "   ", "", "", "", "", {}, {}}, nullptr},
        {{"vocab", "   ", "", "", "", "", {}, {}}, "item_key rỗng"},
        {{"grammar", "k", "\u3000", "", "", "", {}, {}}, "term_display rỗng"},
        {{"kanji", "k", "t", "", "", " ", {}, {}}, "level rỗng"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.item_type + "/" + c.item.item_key);
        auto result = vault->save_new_item(c.item);
        ASSERT_FALSE(result);
        // A null message marks a type error, whose expected text embeds the given type between
        // backticks.
        const std::string expected = c.message ? c.message : "item_type `" + c.item.item_type + typeMessage;
        EXPECT_EQ(result.error().message, expected);
    }
    // None of the rejected items may have reached the table.
    EXPECT_EQ(SqlProbe(file()).value("SELECT count(*) FROM user_saved_items"), "0");
}

TEST_F(VaultTest, ReviewsUpdateTheRowAndCountLapsesOnlyAfterTheFirst) {
    const int64_t id = insert("w");
    const Fsrs fsrs = Fsrs::defaults();

    // A first review rated 1 gives state 2 without a lapse, and the card is due one day later.
    // srs_interval, last_review and updated_at all follow the review time passed in, not the
    // clock.
    auto first = vault->record_review(id, 1, fsrs, at("2024-05-01 10:00:00"));
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first->fsrs_state, 2);
    EXPECT_EQ(column("repetition_count || '/' || lapses || '/' || fsrs_state", "w"), "1/0/2");
    EXPECT_EQ(column("next_review", "w"), "2024-05-02 10:00:00");
    EXPECT_EQ(column("last_review", "w"), "2024-05-01 10:00:00");
    EXPECT_EQ(column("updated_at", "w"), "2024-05-01 10:00:00");
    EXPECT_EQ(column("srs_interval", "w"), "1.0");

    // The second rating of 1 finds the card already reviewed, so it counts as a lapse and lapses
    // goes from 0 to 1.
    auto again = vault->record_review(id, 1, fsrs, at("2024-05-03 10:00:00"));
    ASSERT_TRUE(again);
    EXPECT_EQ(column("repetition_count || '/' || lapses", "w"), "2/1");

    auto good = vault->record_review(id, 3, fsrs, at("2024-05-03 10:00:00"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->fsrs_state, 1);
    EXPECT_EQ(column("repetition_count || '/' || lapses || '/' || fsrs_state", "w"), "3/1/1");
    auto row = vault->find_by_key("vocab", "w");
    // The memory state read back must equal the stability that record_review returned.
    ASSERT_TRUE(row && *row && (*row)->memory);
    EXPECT_FLOAT_EQ((*row)->memory->stability, good->stability);
}

TEST_F(VaultTest, ReviewBeforeTheLastReviewCountsAsTheSameDay) {
    const int64_t id = insert("w");
    const Fsrs fsrs = Fsrs::defaults();
    auto first = vault->record_review(id, 3, fsrs, at("2024-05-10 10:00:00"));
    ASSERT_TRUE(first);
    // The review time lies nine days before the stored last review. The expected stability is
    // computed with an elapsed time of 0, so the backward gap must count as the same day and not
    // as a negative interval.
    auto earlier = vault->record_review(id, 3, fsrs, at("2024-05-01 10:00:00"));
    ASSERT_TRUE(earlier);
    const auto sameDay = fsrs.schedule(MemoryPair{first->stability, first->difficulty}, 3, 0.0f);
    EXPECT_FLOAT_EQ(earlier->stability, sameDay.stability);
}

TEST_F(VaultTest, ReviewReportsAMissingRowAndATimePastTheLastYear) {
    // Id 999 names no row, so the review fails.
    EXPECT_FALSE(vault->record_review(999, 3, Fsrs::defaults(), at("2024-05-01 10:00:00")));
    const int64_t id = insert("w");
    // A rating of 4 on the second-to-last day of 9999 must fail, and the failed review must leave
    // the row unwritten.
    auto late = vault->record_review(id, 4, Fsrs::defaults(), at("9999-12-30 00:00:00"));
    ASSERT_FALSE(late);
    EXPECT_EQ(column("repetition_count", "w"), "0") << "nothing is written";
}

namespace {
// Every field is fixed except the change time and stability, so each test varies only what it
// compares.
SyncedState syncedAt(const char* updated, double stability = 4.5) {
    SyncedState state;
    state.stability = stability;
    state.difficulty = 5.25;
    state.fsrs_state = 1;
    state.reps = 3;
    state.lapses = 1;
    state.last_review = at("2024-05-01 10:00:00");
    state.due = at("2024-05-05 22:00:00");
    state.updated = at(updated);
    return state;
}
}  // namespace

TEST_F(VaultTest, SyncedStateWinsOnlyWhenNewerThanALocalChange) {
    const int64_t id = insert("w");
    // After this review the local updated_at is 2024-05-01 10:00:00. Every synced state below is
    // compared against that time.
    ASSERT_TRUE(vault->record_review(id, 3, Fsrs::defaults(), at("2024-05-01 10:00:00")));

    // A synced state at the same second or earlier is refused unless wins_same_time is set. With
    // the flag, an equal second is taken but an earlier one still is not.
    EXPECT_EQ(vault->apply_synced_state(id, syncedAt("2024-05-01 10:00:00")), false);
    EXPECT_EQ(column("repetition_count", "w"), "1");
    EXPECT_EQ(vault->apply_synced_state(id, syncedAt("2024-05-01 09:00:00")), false);
    // A sender that holds every change made here takes the same second, never an earlier one.
    SyncedState informed = syncedAt("2024-05-01 09:00:00");
    informed.wins_same_time = true;
    EXPECT_EQ(vault->apply_synced_state(id, informed), false);
    EXPECT_EQ(column("repetition_count", "w"), "1");
    informed.updated = at("2024-05-01 10:00:00");
    EXPECT_EQ(vault->apply_synced_state(id, informed), true);
    EXPECT_EQ(column("repetition_count", "w"), "3");

    // One second newer is enough. The whole state replaces the row, including reps, lapses and
    // due.
    EXPECT_EQ(vault->apply_synced_state(id, syncedAt("2024-05-01 10:00:01")), true);
    EXPECT_EQ(column("updated_at", "w"), "2024-05-01 10:00:01") << "the state's time, not the current time";
    EXPECT_EQ(column("stability || '/' || difficulty || '/' || repetition_count || '/' || lapses", "w"),
              "4.5/5.25/3/1");
    EXPECT_EQ(column("next_review", "w"), "2024-05-05 22:00:00");
    // From last review 2024-05-01 10:00 to due 2024-05-05 22:00 is 4.5 days, which is stored as
    // 4.0.
    EXPECT_EQ(column("srs_interval", "w"), "4.0") << "whole days from last review to due";

    // An unknown id returns true rather than an error.
    EXPECT_EQ(vault->apply_synced_state(4242, syncedAt("2024-05-02 00:00:00")), true) << "no such row";
}

// The server's state of a card this device has stored but never reviewed must arrive, even though
// the row was inserted after the server last changed the card.
TEST_F(VaultTest, SyncedStateReachesARowNeverChangedSinceInsertion) {
    const int64_t id = insert("w");  // created_at is the real current time
    // The state's time, 2020, is older than the row's real creation time, yet it is written
    // because the row has not changed since insertion. After that, the row's updated_at is the
    // 2020 state's time, so the 2019 state below is refused.
    auto written = vault->apply_synced_state(id, syncedAt("2020-01-01 00:00:00"));
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written);
    EXPECT_EQ(column("repetition_count", "w"), "3");
    // Once the state arrived the row has changed: an older state no longer replaces it.
    EXPECT_EQ(vault->apply_synced_state(id, syncedAt("2019-01-01 00:00:00")), false);
}

TEST_F(VaultTest, SyncedStateOverAnUnreadableLocalTimeIsWritten) {
    const int64_t id = insert("w");
    ASSERT_TRUE(vault->record_review(id, 3, Fsrs::defaults(), at("2024-05-01 10:00:00")));
    // Replaces the stored time with text parse_dt cannot read. The synced state is then written
    // even though it is dated 2000.
    SqlProbe(file()).exec("UPDATE user_saved_items SET updated_at = 'yesterday' WHERE id = " + std::to_string(id));
    EXPECT_EQ(vault->apply_synced_state(id, syncedAt("2000-01-01 00:00:00")), true);
}

TEST_F(VaultTest, ReviewAfterASyncedZeroStabilityStoresAFiniteState) {
    const int64_t id = insert("w");
    // Stores a synced state whose stability is 0. The review that follows must still store a
    // finite real, and a later due listing must not fail on it.
    ASSERT_TRUE(vault->apply_synced_state(id, syncedAt("2024-05-01 10:00:00", 0.0)));
    auto review = vault->record_review(id, 3, Fsrs::defaults(), at("2024-05-08 10:00:00"));
    ASSERT_TRUE(review) << review.error().message;
    EXPECT_TRUE(std::isfinite(review->stability));
    EXPECT_EQ(column("typeof(stability)", "w"), "real");
    EXPECT_TRUE(vault->due_items(at("2100-01-01 00:00:00"), {}));
}

// Every row the vault writes is the default user's, but lookups and deletions match any owner.
TEST_F(VaultTest, LookupAndDeletionMatchARowOfAnotherOwner) {
    insert("mine");
    insert("theirs");
    // A NULL owner makes the row belong to no one. Lookup and deletion by type and key must still
    // find it.
    SqlProbe(file()).exec("UPDATE user_saved_items SET user_id = NULL WHERE item_key = 'theirs'");
    auto found = vault->find_by_key("vocab", "theirs");
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->item_key, "theirs");
    EXPECT_EQ(vault->delete_item("vocab", "theirs"), 1);
    EXPECT_EQ(vault->delete_item("vocab", "mine"), 1);
}

TEST_F(VaultTest, DeleteCountsRows) {
    insert("w");
    // delete_item returns the number of rows removed. A matching key under another type removes
    // nothing. A later lookup succeeds with an empty optional rather than an error.
    EXPECT_EQ(vault->delete_item("vocab", "missing"), 0);
    EXPECT_EQ(vault->delete_item("kanji", "w"), 0);
    EXPECT_EQ(vault->delete_item("vocab", "w"), 1);
    auto gone = vault->find_by_key("vocab", "w");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->has_value());
}

namespace {
// On an error it records a failure and returns no keys, so the caller's comparison also fails and
// the vault's message is shown.
std::vector<std::string> keysOf(const velmarin::Expected<std::vector<VaultItem>>& items) {
    std::vector<std::string> keys;
    if (!items) {
        ADD_FAILURE() << items.error().message;
        return keys;
    }
    for (const auto& item : *items) keys.push_back(item.item_key);
    return keys;
}
using Keys = std::vector<std::string>;

// Builds an ItemFilter in which an unset field does not narrow the listing.
ItemFilter filter(std::optional<uint32_t> limit, std::optional<std::string> type = {},
                  std::optional<std::string> level = {}) {
    ItemFilter f;
    f.limit = limit;
    f.item_type = std::move(type);
    f.level = std::move(level);
    return f;
}
}  // namespace

TEST_F(VaultTest, DueListingComparesStoredTextAndOrdersByNextReview) {
    insert("b", "N5");
    insert("a", "N4");
    insert("c", "N5", "kanji");
    insert("iso", "N5");
    SqlProbe probe(file());
    // The probe writes the times as raw text. Row iso uses the T separator, which is stored as
    // given.
    probe.exec("UPDATE user_saved_items SET next_review = '2024-05-01 10:00:00' WHERE item_key IN ('a', 'b');"
               "UPDATE user_saved_items SET next_review = '2024-05-01 08:00:00' WHERE item_key = 'c';"
               "UPDATE user_saved_items SET next_review = '2024-05-01T09:00:00' WHERE item_key = 'iso';");

    // next_review is compared as text with the formatted time, and an equal time counts as due.
    // Because 'T' sorts after ' ', 2024-05-01T09:00:00 is not due at 10:00:00 the same day but is
    // due by the next midnight.
    EXPECT_EQ(keysOf(vault->due_items(at("2024-05-01 10:00:00"), {})), (Keys{"c", "b", "a"}))
        << "equal times due, ties by insertion; the 'T' form sorts after every space form of that day";
    EXPECT_EQ(keysOf(vault->due_items(at("2024-05-01 09:59:59"), {})), (Keys{"c"}));
    EXPECT_EQ(keysOf(vault->due_items(at("2024-05-02 00:00:00"), {})), (Keys{"c", "b", "a", "iso"}));

    const DateTime later = at("2024-06-01 00:00:00");
    // The limit applies after the sort by time and insertion, so the first two are c then b. The
    // type and level filters narrow the rows before the limit is applied.
    EXPECT_EQ(keysOf(vault->due_items(later, filter(2))), (Keys{"c", "b"}));
    EXPECT_EQ(keysOf(vault->due_items(later, filter({}, "vocab"))), (Keys{"b", "a", "iso"}));
    EXPECT_EQ(keysOf(vault->due_items(later, filter({}, {}, "N5"))), (Keys{"c", "b", "iso"}));
    EXPECT_EQ(keysOf(vault->due_items(later, filter(1, "vocab", "N5"))),
              (Keys{"b"}));
    // Row c now has another owner and drops out, so with a limit of 1 the listing starts at b.
    probe.exec("UPDATE user_saved_items SET user_id = 'someone_else' WHERE item_key = 'c'");
    EXPECT_EQ(keysOf(vault->due_items(later, filter(1))), (Keys{"b"})) << "only default_user";

    // A listing's answer is sized from a bound that never falls short of it.
    const std::pair<DateTime, ItemFilter> listings[] = {
        {at("2024-05-01 09:59:59"), {}}, {later, {}}, {later, filter(2)}, {later, filter({}, "vocab")},
        {later, filter(1, "vocab", "N5")}, {later, filter({}, {}, "N4")},
    };
    for (const auto& [when, f] : listings) {
        const auto bound = vault->due_items_bound(when, f);
        const auto listed = vault->due_items(when, f);
        ASSERT_TRUE(bound && listed);
        EXPECT_GE(*bound, std::int64_t(listed->size()));
    }
    // Four rows remain with key c moved to another owner, so the unfiltered bound counts exactly
    // the three default-user rows.
    EXPECT_EQ(vault->due_items_bound(later, {}), 3) << "the learner's own rows, exactly, without a filter";
}

// One damaged time must not hide every other due card; the damaged row is never guessed at.
TEST_F(VaultTest, DueListingSkipsARowWhoseTimeCannotBeRead) {
    insert("good1");
    insert("bad");
    insert("good2");
    SqlProbe probe(file());
    // Row bad keeps a readable next_review but gets a last_review that parse_dt cannot read,
    // containing quotes.
    probe.exec("UPDATE user_saved_items SET next_review = '2024-05-01 10:00:00';"
               "UPDATE user_saved_items SET last_review = 'someday \"soon\"' WHERE item_key = 'bad'");
    std::vector<std::string> logged;
    velmarin::platform::Log::setSink([&](velmarin::platform::LogLevel level, std::string_view category,
                                         std::string_view message) {
        if (level == velmarin::platform::LogLevel::debug && category == "vault") logged.emplace_back(message);
    });
    EXPECT_EQ(keysOf(vault->due_items(at("2024-05-02 00:00:00"), {})), (Keys{"good1", "good2"}));
    velmarin::platform::Log::setSink({});
    // The listing logs exactly one debug line under the vault category, naming the column it could
    // not read.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("user_saved_items.last_review"), std::string::npos) << logged[0];

    // Row bad was inserted right after good1, so the test takes good1's id plus one as bad's id.
    const int64_t id = idOf("good1");
    auto found = vault->find_by_key("vocab", "bad");
    ASSERT_FALSE(found);
    // The lookup reports the damaged value in double quotes with its inner quotes escaped by
    // backslashes. The message also names the column and the row id.
    EXPECT_EQ(found.error().message,
              "Mốc thời gian không đọc được ở user_saved_items.last_review (dòng " + std::to_string(id + 1) +
                  "): \"someday \\\"soon\\\"\". Dạng chuẩn là 'YYYY-MM-DD HH:MM:SS' theo giờ UTC; ISO-8601 (dấu 'T', "
                  "giây lẻ, hậu tố 'Z' hoặc '+07:00') cũng đọc được. Giá trị này không được đoán thay, vì đoán sai "
                  "một mốc thời gian là viết lại lịch ôn của thẻ.");
    // A review of the damaged row also fails, and its stored next_review stays as written.
    EXPECT_FALSE(vault->record_review(id + 1, 3, Fsrs::defaults(), at("2024-05-02 00:00:00")));
    EXPECT_EQ(column("next_review", "bad"), "2024-05-01 10:00:00") << "never repaired by guessing";
}

// A row that cannot be read in full loses only itself: the listing answers every other row, logs
// the damaged one with its id and reason, and never repairs it.
TEST_F(VaultTest, DueListingSkipsARowOfAnotherStorageClassOrNotUtf8) {
    struct Damage {
        const char* assignment;
        const char* reason;
    };
    // Each damage breaks one column of one row: a NULL or text where a number is read, a blob in a
    // text column, or text that is not valid UTF-8. The reason text, including its index, is what
    // the listing logs and what a lookup returns.
    const Damage damages[] = {
        {"stability = NULL", "Invalid column type Null at index: 10, name: stability"},
        {"repetition_count = 'often'", "Invalid column type Text at index: 14, name: repetition_count"},
        {"reading = X'00'", "Invalid column type Blob at index: 4, name: reading"},
        {"term_display = CAST(X'C328' AS TEXT)", "Invalid UTF-8 text at index: 3, name: term_display"},
        {"note = CAST(X'E697' AS TEXT)", "Invalid UTF-8 text at index: 8, name: note"},
    };
    insert("first");
    SqlProbe probe(file());
    std::vector<std::string> expectedLog;
    for (const Damage& damage : damages) {
        // The assignment text doubles as the row's key, so each damaged row can later be found by
        // its own damage.
        const int64_t id = insert(damage.assignment);
        probe.exec(std::string("UPDATE user_saved_items SET ") + damage.assignment + " WHERE id = " + std::to_string(id));
        expectedLog.push_back("due listing skips row " + std::to_string(id) + ": " + damage.reason);
    }
    insert("last");
    probe.exec("UPDATE user_saved_items SET next_review = '2024-05-01 10:00:00'");

    std::vector<std::string> logged;
    velmarin::platform::Log::setSink([&](velmarin::platform::LogLevel level, std::string_view category,
                                         std::string_view message) {
        if (level == velmarin::platform::LogLevel::debug && category == "vault") logged.emplace_back(message);
    });
    EXPECT_EQ(keysOf(vault->due_items(at("2024-05-02 00:00:00"), {})), (Keys{"first", "last"}));
    // With a limit of 2, the skipped rows take no slots, so both good rows still come back.
    EXPECT_EQ(keysOf(vault->due_items(at("2024-05-02 00:00:00"), filter(2))), (Keys{"first", "last"}))
        << "skipped rows do not count toward the limit";
    velmarin::platform::Log::setSink({});
    // The listing ran twice, so each skipped row is logged twice. Only the first pass's lines are
    // compared in order against the expected list.
    ASSERT_EQ(logged.size(), 2 * expectedLog.size());
    for (size_t i = 0; i < expectedLog.size(); ++i) EXPECT_EQ(logged[i], expectedLog[i]);

    // The lookup fails with the same reason as the log, and the NULL stays in the file.
    auto damaged = vault->find_by_key("vocab", "stability = NULL");
    ASSERT_FALSE(damaged) << "a lookup still reports the row it cannot read";
    EXPECT_EQ(damaged.error().message, "Invalid column type Null at index: 10, name: stability");
    EXPECT_EQ(column("quote(stability)", "stability = NULL"), "NULL") << "never repaired";
}
