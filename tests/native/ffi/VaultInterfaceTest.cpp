/*
 * Drives the vault entry points of the C interface against a real SQLite file. FfiVaultTest drops
 * any vault the process holds and calls velmarin_init_db on a fresh path before each test, and
 * each answer is taken as a string. SqlProbe opens the same file to read or change rows outside
 * the interface. Envelopes are compared byte for byte where the exact text matters and parsed
 * otherwise. Times are passed as Unix seconds in doubles and read back from user_saved_items as
 * text datetimes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FfiSupport.h"
#include "SqlProbe.h"

using velmarin::testing::FfiVaultTest;
using velmarin::testing::SqlProbe;
using velmarin::testing::take;

namespace {

constexpr double kMay1 = 1714557600.0;  // 2024-05-01 10:00:00 UTC
// This is the exact envelope every vault call answers while no vault is held.
const char* const kNotInitialized =
    "{\"success\":false,\"data\":null,\"error\":\"Vault not initialized \xE2\x80\x94 call velmarin_init_db first\"}";
const char* const kItemNull = R"({"success":false,"data":null,"error":"item_type/item_key null"})";
const char* const kTrue = R"({"success":true,"data":true,"error":null})";
const char* const kFalse = R"({"success":true,"data":false,"error":null})";
const char* const kInvalidState = R"({"success":false,"data":null,"error":"invalid state_json"})";
const char* const kBadUtf8 = "\xC3\x28";

// The message is pasted in without escaping, so callers pass text that is already escaped, as the
// messages containing \" show.
std::string error(const std::string& message) { return R"({"success":false,"data":null,"error":")" + message + "\"}"; }

// Builds an object-form state_json with updated_unix as given, so tests can vary the state's age
// or add members through extra. The due_unix here reads back as 2024-05-05 10:00:00.
std::string state(const std::string& updated, const std::string& extra = "") {
    return R"({"stability":4.5,"difficulty":5.25,"fsrs_state":1,"reps":3,"lapses":1,"due_unix":1714903200.0,)"
           R"("last_review_unix":1714557600,"updated_unix":)" +
           updated + extra + "}";
}

}  // namespace

TEST(VaultInterfaceWithoutVault, EveryVaultCallAnswersNotInitialized) {
    // The vault is held per process, so an earlier test may still hold one. Dropping it first
    // makes this test independent of test order.
    velmarin::testing::dropProcessVault();
    EXPECT_EQ(take(velmarin_vault_upsert("vocab", "k", "k", nullptr, nullptr, nullptr, "N5")), kNotInitialized);
    EXPECT_EQ(take(velmarin_vault_review("vocab", "k", nullptr, nullptr, 3, kMay1)), kNotInitialized);
    EXPECT_EQ(take(velmarin_vault_review_logged("vocab", "k", nullptr, nullptr, 3, kMay1, "L", "vocab:k")), kNotInitialized);
    EXPECT_EQ(take(velmarin_vault_logs()), kNotInitialized);
    EXPECT_EQ(take(velmarin_vault_logs_remove("[]")), kNotInitialized);
    EXPECT_EQ(take(velmarin_vault_apply("vocab", "k", state("1714557600").c_str())), kNotInitialized);
    EXPECT_EQ(take(velmarin_vault_delete("vocab", "k")), kNotInitialized);
    EXPECT_EQ(take(velmarin_vault_due(nullptr, nullptr, 0, kMay1)), kNotInitialized);
    EXPECT_EQ(take(velmarin_vault_progress(kMay1, nullptr, 0, 10)), kNotInitialized);
    // Argument checks come before the vault is looked at.
    EXPECT_EQ(take(velmarin_vault_delete(nullptr, "k")), kItemNull);
    // "{}" lacks the required members, so it is refused as invalid state before the missing vault
    // is noticed.
    EXPECT_EQ(take(velmarin_vault_apply("vocab", "k", "{}")), kInvalidState);
}

TEST(VaultInterfaceWithoutVault, InitRejectsBadPathsAndKeepsTheHeldVault) {
    velmarin::testing::dropProcessVault();
    velmarin::testing::TempFolder folder;
    // A null path and the kBadUtf8 path get the same error.
    EXPECT_EQ(take(velmarin_init_db(nullptr)), error("Invalid db_path pointer"));
    EXPECT_EQ(take(velmarin_init_db(kBadUtf8)), error("Invalid db_path pointer"));

    const std::string good = (folder / "a.sqlite").string();
    ASSERT_EQ(take(velmarin_init_db(good.c_str())),
              R"({"success":true,"data":"Database initialized successfully","error":null})");
    ASSERT_EQ(take(velmarin_vault_upsert("vocab", "k", nullptr, nullptr, nullptr, nullptr, "N5")), kTrue);

    // 4096 bytes of 'x' is not an SQLite file, so the open fails.
    velmarin::testing::writeText(folder / "junk.sqlite", std::string(4096, 'x'));
    EXPECT_EQ(take(velmarin_init_db((folder / "junk.sqlite").string().c_str())),
              error("Failed to open vault: file is not a database"));
    // k was already inserted into a.sqlite, so data false shows that file still answers.
    EXPECT_EQ(take(velmarin_vault_upsert("vocab", "k", nullptr, nullptr, nullptr, nullptr, "N5")), kFalse)
        << "the earlier vault is still held";

    const std::string other = (folder / "b.sqlite").string();
    // b.sqlite is new, so the upsert that follows inserts again.
    ASSERT_EQ(take(velmarin_init_db(other.c_str())).substr(0, 16), R"({"success":true,)");
    EXPECT_EQ(take(velmarin_vault_upsert("vocab", "k", nullptr, nullptr, nullptr, nullptr, "N5")), kTrue)
        << "a second init switches to the new file";
    velmarin::testing::dropProcessVault();
}

TEST_F(FfiVaultTest, ItemArgumentsAreCheckedFirst) {
    // The item check comes before the rating check: rating 9 with a null key answers kItemNull,
    // not the rating error.
    EXPECT_EQ(take(velmarin_vault_review("vocab", nullptr, nullptr, nullptr, 9, kMay1)), kItemNull);
    EXPECT_EQ(take(velmarin_vault_review(kBadUtf8, "k", nullptr, nullptr, 3, kMay1)), kItemNull);
    EXPECT_EQ(take(velmarin_vault_upsert(nullptr, "k", nullptr, nullptr, nullptr, nullptr, "N5")), kItemNull);
    EXPECT_EQ(take(velmarin_vault_apply("vocab", kBadUtf8, state("1").c_str())), kItemNull);
    EXPECT_EQ(take(velmarin_vault_delete("vocab", nullptr)), kItemNull);
    EXPECT_EQ(take(velmarin_vault_review("vocab", "k", nullptr, nullptr, 0, kMay1)),
              error("Rating must be between 1 and 4"));
    EXPECT_EQ(take(velmarin_vault_review("vocab", "k", nullptr, nullptr, 5, kMay1)),
              error("Rating must be between 1 and 4"));
}

TEST_F(FfiVaultTest, UpsertInsertsOnceAndReportsValidationWithItsPrefix) {
    EXPECT_EQ(take(velmarin_vault_upsert("vocab", "k", "食べる", "たべる", nullptr, "ăn", "N5")), kTrue);
    // A second upsert of the same type and key answers false instead of failing.
    EXPECT_EQ(take(velmarin_vault_upsert("vocab", "k", "other", nullptr, nullptr, nullptr, "N1")), kFalse);
    // A null level is refused, and the message carries the save_new_item prefix.
    EXPECT_EQ(take(velmarin_vault_upsert("vocab", "x", nullptr, nullptr, nullptr, nullptr, nullptr)),
              error("save_new_item: level rỗng"));
    EXPECT_EQ(take(velmarin_vault_upsert("verb", "x", nullptr, nullptr, nullptr, nullptr, "N5")),
              error(R"(save_new_item: item_type `verb` không hợp lệ; phải là một trong [\"vocab\", \"kanji\", \"grammar\"])"));
    // An optional text that is not UTF-8 counts as absent: the display text falls back to the key.
    EXPECT_EQ(take(velmarin_vault_upsert("kanji", "日", kBadUtf8, kBadUtf8, kBadUtf8, nullptr, "N5")), kTrue);
    SqlProbe probe(path());
    // quote() prints NULL for SQL null, so "日NULLNULL" shows the display text fell back to the key
    // and both optional texts were stored as null.
    EXPECT_EQ(probe.value("SELECT term_display || quote(reading) || quote(han_viet) FROM user_saved_items "
                          "WHERE item_type = 'kanji'"),
              "日NULLNULL");
}

TEST_F(FfiVaultTest, ReviewOfAnUnknownKeyInsertsItThenFindsIt) {
    // An unknown key is inserted and then reviewed. Rating 3 on the fresh card gives stability
    // 2.3065 and a 2-day interval. With null texts the row takes its key as display text and level
    // N5.
    EXPECT_EQ(take(velmarin_vault_review("vocab", "new", nullptr, nullptr, 3, kMay1)),
              R"({"success":true,"data":{"stability":2.3065,"difficulty":2.118104,"interval_days":2,"fsrs_state":1},"error":null})");
    SqlProbe probe(path());
    EXPECT_EQ(probe.value("SELECT term_display || '/' || level || '/' || repetition_count FROM user_saved_items"),
              "new/N5/1");
    // A second review finds the row; a day later the full rule applies.
    const std::string second = take(velmarin_vault_review("vocab", "new", "ignored", "N1", 3, kMay1 + 2 * 86400));
    const auto data = nlohmann::json::parse(second)["data"];
    // Two days have passed, so the full rule raises stability above the first-step value.
    EXPECT_GT(data["stability"].get<double>(), 2.3065);
    EXPECT_EQ(probe.value("SELECT term_display || '/' || level || '/' || repetition_count FROM user_saved_items"),
              "new/N5/2");
}

// A logged review keeps its log beside the row until it is removed; the log keeps the fraction of the
// moment the row truncates, and a failing review leaves no log.
TEST_F(FfiVaultTest, ALoggedReviewKeepsItsLogUntilRemoved) {
    // With no reviews yet, the log list is an empty array.
    EXPECT_EQ(take(velmarin_vault_logs()), R"({"success":true,"data":[],"error":null})");
    EXPECT_EQ(take(velmarin_vault_review_logged("vocab", "k", nullptr, nullptr, 3, kMay1 + 0.25, "L1", "vocab:k")).substr(0, 16),
              R"({"success":true,)");
    EXPECT_EQ(take(velmarin_vault_review_logged("vocab", "k", nullptr, nullptr, 1, kMay1 + 60, "L2", "vocab:k")).substr(0, 16),
              R"({"success":true,)");
    // The rating is checked before the log arguments, so L3 is never written.
    EXPECT_EQ(take(velmarin_vault_review_logged("vocab", "k", nullptr, nullptr, 9, kMay1, "L3", "vocab:k")),
              error("Rating must be between 1 and 4"));
    // A null log_id is refused with its own message.
    EXPECT_EQ(take(velmarin_vault_review_logged("vocab", "k", nullptr, nullptr, 3, kMay1, nullptr, "vocab:k")),
              error("log_id/log_item_key null"));
    // Refused inside the transaction (the next review would fall after 9999): rolled back, no log.
    EXPECT_NE(take(velmarin_vault_review_logged("vocab", "k", nullptr, nullptr, 4, 253402214400.0, "L4", "vocab:k")).find("9999"),
              std::string::npos);
    // Only L1 and L2 are listed, in the order they were written. 1714557660.0 is kMay1 + 60.
    EXPECT_EQ(take(velmarin_vault_logs()),
              R"({"success":true,"data":[{"id":"L1","item_key":"vocab:k","rating":3,"reviewed_unix":1714557600.25},)"
              R"({"id":"L2","item_key":"vocab:k","rating":1,"reviewed_unix":1714557660.0}],"error":null})");
    SqlProbe probe(path());
    // Only the two accepted reviews counted, so the rolled-back review left repetition_count at 2.
    EXPECT_EQ(probe.value("SELECT repetition_count FROM user_saved_items"), "2");

    // Unknown ids are skipped, and data counts only the logs actually removed: here 1.
    EXPECT_EQ(take(velmarin_vault_logs_remove(R"(["L1","unknown"])")), R"({"success":true,"data":1,"error":null})");
    // One non-string element makes the whole list invalid, and a null list is refused the same
    // way. L2 survives both calls.
    EXPECT_EQ(take(velmarin_vault_logs_remove(R"(["L1",2])")), error("invalid ids_json"));
    EXPECT_EQ(take(velmarin_vault_logs_remove(nullptr)), error("invalid ids_json"));
    EXPECT_EQ(take(velmarin_vault_logs()),
              R"({"success":true,"data":[{"id":"L2","item_key":"vocab:k","rating":1,"reviewed_unix":1714557660.0}],"error":null})");
}

// Lesson cards may carry an empty level; stored at the default level rather than refused.
TEST_F(FfiVaultTest, ReviewAndApplyTreatABlankLevelAsMissing) {
    // A level of a single space is stored as N5, the same as a missing level.
    EXPECT_EQ(take(velmarin_vault_review("vocab", "blank", "語", " ", 3, kMay1)).substr(0, 16), R"({"success":true,)");
    SqlProbe probe(path());
    EXPECT_EQ(probe.value("SELECT level FROM user_saved_items WHERE item_key = 'blank'"), "N5");
    // A non-blank level is stored as given.
    EXPECT_EQ(take(velmarin_vault_review("grammar", "g", "文法", "N2", 3, kMay1)).substr(0, 16), R"({"success":true,)");
    EXPECT_EQ(probe.value("SELECT level FROM user_saved_items WHERE item_key = 'g'"), "N2");
}

TEST_F(FfiVaultTest, ReviewTimesAreTruncatedToWholeSeconds) {
    // kMay1 + 0.9 is stored as 10:00:00, so the fraction is dropped rather than rounded.
    take(velmarin_vault_review("vocab", "t", nullptr, nullptr, 3, kMay1 + 0.9));
    // A NaN time is stored as the Unix epoch.
    take(velmarin_vault_review("vocab", "nan", nullptr, nullptr, 3, NAN));
    SqlProbe probe(path());
    EXPECT_EQ(probe.value("SELECT last_review FROM user_saved_items WHERE item_key = 't'"), "2024-05-01 10:00:00");
    EXPECT_EQ(probe.value("SELECT last_review FROM user_saved_items WHERE item_key = 'nan'"), "1970-01-01 00:00:00");
}

TEST_F(FfiVaultTest, ApplyWritesNewerStatesOnly) {
    // The review sets updated_at to kMay1, so a state with updated_unix 1714557600 is not newer
    // and answers false.
    EXPECT_EQ(take(velmarin_vault_review("vocab", "k", nullptr, nullptr, 3, kMay1)).substr(0, 16), R"({"success":true,)");
    EXPECT_EQ(take(velmarin_vault_apply("vocab", "k", state("1714557600").c_str())), kFalse) << "same age";
    // Half a second newer is enough to apply. The stored updated_at then drops the fraction, and
    // reps 3 and the due time come from the state.
    EXPECT_EQ(take(velmarin_vault_apply("vocab", "k", state("1714557601.5").c_str())), kTrue);
    SqlProbe probe(path());
    EXPECT_EQ(probe.value("SELECT updated_at || '/' || next_review || '/' || repetition_count FROM user_saved_items"),
              "2024-05-01 10:00:01/2024-05-05 10:00:00/3");

    // A missing item is inserted with its key as the display text and level N5.
    const std::string noLastReview =
        R"({"updated_unix":1714557600,"due_unix":1714557600,"lapses":0,"reps":0,"fsrs_state":0,"difficulty":0,"stability":0,"extra":[1,{"x":2}]})";
    // An unknown kanji is inserted from the state alone. A state without last_review_unix leaves
    // last_review null.
    EXPECT_EQ(take(velmarin_vault_apply("kanji", "水", noLastReview.c_str())), kTrue);
    EXPECT_EQ(probe.value("SELECT term_display || '/' || level || '/' || quote(last_review) FROM user_saved_items "
                          "WHERE item_type = 'kanji'"),
              "水/N5/NULL");
    // The type check on the auto-insert path reports with the auto-upsert prefix.
    EXPECT_EQ(take(velmarin_vault_apply("verb", "x", noLastReview.c_str())),
              error(R"(auto-upsert: item_type `verb` không hợp lệ; phải là một trong [\"vocab\", \"kanji\", \"grammar\"])"));
}

TEST_F(FfiVaultTest, ApplyRejectsMalformedStates) {
    // Every case must be refused: no updated_unix, a fractional reps, reps given twice, a negative
    // reps, lapses written as 1e0, a string updated_unix, trailing text, a short array, null and
    // empty text.
    const std::string cases[] = {
        R"({"stability":1,"difficulty":1,"fsrs_state":1,"reps":1,"lapses":0,"due_unix":1})",  // no updated_unix
        state("1", R"(,"reps":1.5)"),
        state("1", R"(,"reps":2)"),  // given twice
        state("1").replace(state("1").find("\"reps\":3"), 8, "\"reps\":-1"),
        state("1").replace(state("1").find("\"lapses\":1"), 10, "\"lapses\":1e0"),
        state("\"soon\""),
        state("1") + " x",
        "[1,2,3]",
        "null",
        "",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(take(velmarin_vault_apply("vocab", "k", text.c_str())), kInvalidState) << text;
    }
    EXPECT_EQ(take(velmarin_vault_apply("vocab", "k", nullptr)), kInvalidState);
    EXPECT_EQ(take(velmarin_vault_apply("vocab", "k", kBadUtf8)), kInvalidState);
    // Refused states never reach the insert, so the table stays empty.
    EXPECT_EQ(SqlProbe(path()).value("SELECT count(*) FROM user_saved_items"), "0") << "nothing inserted";
}

TEST_F(FfiVaultTest, DeleteAnswersWhetherARowWent) {
    // Deleting a key that was never stored answers false, not an error.
    EXPECT_EQ(take(velmarin_vault_delete("vocab", "none")), kFalse);
    take(velmarin_vault_upsert("vocab", "k", nullptr, nullptr, nullptr, nullptr, "N5"));
    EXPECT_EQ(take(velmarin_vault_delete("vocab", "k")), kTrue);
    EXPECT_EQ(take(velmarin_vault_delete("vocab", "k")), kFalse);
}

TEST_F(FfiVaultTest, DueListsItemsAsStatesInTheQueryOrder) {
    // The quote marks in meaning_vi must come back escaped in the due answer.
    take(velmarin_vault_upsert("vocab", "a", "食べる", "たべる", "THỰC", "ăn \"ngon\"", "N5"));
    take(velmarin_vault_upsert("kanji", "b", "日", nullptr, nullptr, nullptr, "N4"));
    take(velmarin_vault_upsert("vocab", "c", "見る", nullptr, nullptr, nullptr, "N5"));
    SqlProbe probe(path());
    // This makes all three rows due exactly at kMay1.
    probe.exec("UPDATE user_saved_items SET next_review = '2024-05-01 10:00:00'");
    // Rating 1 gives a 1-day interval, so c is still due at kMay1 but now carries memory and a
    // last review.
    take(velmarin_vault_review("vocab", "c", nullptr, nullptr, 1, kMay1 - 86400));  // due at kMay1 exactly

    // Filtering on N5 and vocab with limit 1 leaves only a. An unreviewed row prints 0.0 stability
    // and difficulty and a null last review.
    EXPECT_EQ(take(velmarin_vault_due("N5", "vocab", 1, kMay1)),
              R"({"success":true,"data":[{"item_type":"vocab","item_key":"a","term_display":"食べる","reading":"たべる",)"
              R"("han_viet":"THỰC","meaning_vi":"ăn \"ngon\"","level":"N5","stability":0.0,"difficulty":0.0,"reps":0,)"
              R"("lapses":0,"fsrs_state":0,"due_unix":1714557600.0,"last_review_unix":null}],"error":null})");

    // Limit 0 places no limit, so all three rows come back.
    const auto all = nlohmann::json::parse(take(velmarin_vault_due(nullptr, nullptr, 0, kMay1)))["data"];
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]["item_key"], "c");
    EXPECT_EQ(all[2]["stability"].dump(), "0.212");
    EXPECT_EQ(all[2]["difficulty"].dump(), "6.4133");
    EXPECT_EQ(all[2]["fsrs_state"], 2);
    // 1714471200 is kMay1 - 86400, the time of c's review.
    EXPECT_EQ(all[2]["last_review_unix"].dump(), "1714471200.0");
    EXPECT_EQ(all[1]["reading"], nullptr);

    EXPECT_EQ(nlohmann::json::parse(take(velmarin_vault_due(nullptr, nullptr, 2, kMay1)))["data"].size(), 2u);
    // One second before kMay1 nothing is due, so a row counts as due once its next_review is at or
    // before the given time.
    EXPECT_EQ(nlohmann::json::parse(take(velmarin_vault_due(nullptr, nullptr, 0, kMay1 - 1)))["data"].size(), 0u);
    EXPECT_EQ(take(velmarin_vault_due("N1", nullptr, 0, kMay1)), R"({"success":true,"data":[],"error":null})");
}

namespace {
std::vector<std::string> dueKeys(const std::string& answer) {
    std::vector<std::string> keys;
    // Parsing with exceptions off lets an unparsable or failed answer record a test failure and
    // give an empty list, instead of aborting the test.
    const auto parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed["success"].get<bool>()) {
        ADD_FAILURE() << answer;
        return keys;
    }
    for (const auto& item : parsed["data"]) keys.push_back(item["item_key"].get<std::string>());
    return keys;
}
}  // namespace

// A bad-UTF-8 row, a wrong-type row and an unreadable time among good rows: the good rows are all
// answered, in order, and a limit is filled with good rows.
TEST_F(FfiVaultTest, DueAnswersEveryReadableRowAndFillsTheLimit) {
    // Three of these eight rows are spoiled through SQL below. Only the five g rows must come
    // back.
    const char* const keys[] = {"g1", "bad_utf8", "g2", "bad_type", "g3", "bad_time", "g4", "g5"};
    for (const char* key : keys) take(velmarin_vault_upsert("vocab", key, "語", nullptr, nullptr, nullptr, "N5"));
    SqlProbe probe(path());
    // next_review is set to id minutes after midnight, which fixes the listing order by insertion.
    // Then one row gets a display text that is not UTF-8, one a text value in lapses, and one an
    // unreadable last_review.
    probe.exec("UPDATE user_saved_items SET next_review = datetime('2024-05-01 00:00:00', '+' || id || ' minutes');"
               "UPDATE user_saved_items SET term_display = CAST(X'E8AA' AS TEXT) WHERE item_key = 'bad_utf8';"
               "UPDATE user_saved_items SET lapses = 'twice' WHERE item_key = 'bad_type';"
               "UPDATE user_saved_items SET last_review = 'hôm qua' WHERE item_key = 'bad_time';");
    using Keys = std::vector<std::string>;
    EXPECT_EQ(dueKeys(take(velmarin_vault_due(nullptr, nullptr, 0, kMay1))), (Keys{"g1", "g2", "g3", "g4", "g5"}));
    EXPECT_EQ(dueKeys(take(velmarin_vault_due("N5", "vocab", 0, kMay1))), (Keys{"g1", "g2", "g3", "g4", "g5"}));
    // Limit 3 still gives g1 to g3 even though two bad rows sit among them. Skipped rows do not
    // use up the limit.
    EXPECT_EQ(dueKeys(take(velmarin_vault_due(nullptr, nullptr, 3, kMay1))), (Keys{"g1", "g2", "g3"}));
    EXPECT_EQ(dueKeys(take(velmarin_vault_due(nullptr, "vocab", 4, kMay1))), (Keys{"g1", "g2", "g3", "g4"}));
    EXPECT_EQ(dueKeys(take(velmarin_vault_due(nullptr, nullptr, 5, kMay1))), (Keys{"g1", "g2", "g3", "g4", "g5"}));
    EXPECT_EQ(dueKeys(take(velmarin_vault_due(nullptr, nullptr, 9, kMay1))), (Keys{"g1", "g2", "g3", "g4", "g5"}));
}

// A listing that stops at its limit ends its read at once: a later write can be checkpointed and
// the log truncated while the vault stays open.
TEST_F(FfiVaultTest, DueEndsItsReadWhenTheLimitStopsIt) {
    for (const char* key : {"a", "b", "c"}) take(velmarin_vault_upsert("vocab", key, nullptr, nullptr, nullptr, nullptr, "N5"));
    SqlProbe probe(path());
    probe.exec("UPDATE user_saved_items SET next_review = '2024-05-01 00:00:00'");
    // Limit 1 stops the listing after the first of three due rows.
    EXPECT_EQ(nlohmann::json::parse(take(velmarin_vault_due(nullptr, nullptr, 1, kMay1)))["data"].size(), 1u);
    probe.exec("UPDATE user_saved_items SET level = 'N4'");
    // The first column of wal_checkpoint is 0 only when the checkpoint was not blocked by a
    // reader.
    EXPECT_EQ(probe.value("PRAGMA wal_checkpoint(TRUNCATE)"), "0") << "no reader holds an older snapshot";
}

// The figures over the rows the due listing would answer, counted without listing them: a row on the
// day of the last start at or before its next review, weak items weakest first, unreadable rows left out.
TEST_F(FfiVaultTest, ProgressCountsEveryReadableRowByDayAndState) {
    take(velmarin_vault_upsert("vocab", "new", "新", nullptr, nullptr, nullptr, "N5"));
    take(velmarin_vault_upsert("vocab", "unreadable", "語", nullptr, nullptr, nullptr, "N5"));
    take(velmarin_vault_review("vocab", "good", "良", "N4", 3, kMay1 - 86400));     // due some days on
    // The level contains a quote mark, so the escaping in learned_by_level and weak_items is
    // checked too.
    take(velmarin_vault_review("kanji", "lapsed", "日", "N\"5", 3, kMay1 - 3 * 86400));  // forgotten twice
    take(velmarin_vault_review("kanji", "lapsed", nullptr, nullptr, 1, kMay1 - 3600));
    take(velmarin_vault_review("kanji", "lapsed", nullptr, nullptr, 1, kMay1 - 1800));
    take(velmarin_vault_review("vocab", "once", "一", "N5", 3, kMay1 - 2 * 86400));    // forgotten once
    take(velmarin_vault_review("vocab", "once", nullptr, nullptr, 1, kMay1 - 7200));
    SqlProbe probe(path());
    // After this, new is due now and unreadable cannot be read, so it is left out of every figure.
    probe.exec("UPDATE user_saved_items SET next_review = '2024-05-01 10:00:00' WHERE item_key = 'new';"
               "UPDATE user_saved_items SET term_display = CAST(X'E8AA' AS TEXT) WHERE item_key = 'unreadable';");

    // Next reviews: "new" now, "once" 2024-05-02 08:00, "lapsed" 09:30, "good" 10:00 (UTC).
    const double starts[] = {kMay1 + 60, kMay1 + 86400 - 3600, kMay1 + 86400};
    // The counted rows are new, good, lapsed and once: total 4, and 3 learned since new has no
    // reviews. new is the only one due now. With weak limit 1, lapsed comes before once.
    EXPECT_EQ(take(velmarin_vault_progress(kMay1, starts, 3, 1)),
              R"({"success":true,"data":{"total":4,"learned":3,"due_now":1,"by_state":[[0,1],[1,1],[2,2]],)"
              R"("learned_by_level":[["N\"5",1],["N4",1],["N5",1]],"due_forecast":[1,1,1,1],)"
              R"("weak_items":[{"item_type":"kanji","item_key":"lapsed","term_display":"日","reading":null,)"
              R"("han_viet":null,"meaning_vi":null,"level":"N\"5","stability":0.23254086,"difficulty":9.136488,)"
              R"("reps":3,"lapses":2,"fsrs_state":2,"due_unix":1714642200.0,"last_review_unix":1714555800.0}]},"error":null})");

    // With no starts, all four rows fall in one slot, and a weak limit of 0 gives an empty list.
    const auto noDays = nlohmann::json::parse(take(velmarin_vault_progress(kMay1, nullptr, 0, 0)))["data"];
    EXPECT_EQ(noDays["due_forecast"], nlohmann::json::array({4}));
    EXPECT_EQ(noDays["weak_items"], nlohmann::json::array());
    // A limit above the number of weak items returns both of them.
    const auto allWeak = nlohmann::json::parse(take(velmarin_vault_progress(kMay1, nullptr, 0, 9)))["data"]["weak_items"];
    ASSERT_EQ(allWeak.size(), 2u);
    EXPECT_EQ(allWeak[1]["item_key"], "once");

    const double backwards[] = {kMay1 + 60, kMay1};
    // Starts that decrease are refused, and so is a null array with a nonzero count.
    EXPECT_EQ(take(velmarin_vault_progress(kMay1, backwards, 2, 10)), error("invalid day_starts"));
    EXPECT_EQ(take(velmarin_vault_progress(kMay1, nullptr, 1, 10)), error("invalid day_starts"));
    // Every row is due at or after kMay1, so the last start at or before each one is the second
    // start. All four land in slot 2, leaving slot 1 between the equal starts empty.
    const double same[] = {kMay1, kMay1};
    EXPECT_EQ(nlohmann::json::parse(take(velmarin_vault_progress(kMay1, same, 2, 0)))["data"]["due_forecast"],
              nlohmann::json::array({0, 0, 4}))
        << "equal starts make an empty day";
}
