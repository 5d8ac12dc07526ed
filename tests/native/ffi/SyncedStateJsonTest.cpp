/*
 * Tests parse_synced_state. It reads one item's scheduler state either as a JSON object with named
 * members or as an array of eight values in fixed order, and it gives an empty result for anything
 * it refuses. The accepted cases check the field values and check the times through format_dt. The
 * rejected list changes a complete state in one way at a time. The last checks cover unknown
 * members and the wins_same_time flag.
 */
#include <gtest/gtest.h>

#include "ffi/SyncedStateJson.h"

using namespace velmarin::native;

// The members come in a different order than the array form, and an unknown member holding its own
// stability is skipped without affecting the result.
TEST(SyncedStateJson, ReadsTheObjectInAnyOrderAndTheArrayForm) {
    auto object = parse_synced_state(
        R"( {"updated_unix":1714557601.9,"last_review_unix":null,"due_unix":1714903200,"lapses":2,"reps":5,)"
        R"("fsrs_state":1,"difficulty":5,"stability":4.5,"unknown":{"stability":"x"}} )");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->stability, 4.5);
    EXPECT_EQ(object->difficulty, 5.0);
    EXPECT_EQ(object->reps, 5);
    EXPECT_EQ(object->lapses, 2);
    EXPECT_FALSE(object->last_review);
    // updated_unix 1714557601.9 formats as 10:00:01, so the fraction is dropped, not rounded.
    EXPECT_EQ(format_dt(object->updated), "2024-05-01 10:00:01");
    EXPECT_EQ(format_dt(object->due), "2024-05-05 10:00:00");

    // The array order is stability, difficulty, fsrs_state, reps, lapses, due, last_review,
    // updated. Only the seventh slot may be null.
    auto array = parse_synced_state("[4.5, 5, 1, 5, 2, 1714903200, 1714557600, 1714557601]");
    ASSERT_TRUE(array);
    ASSERT_TRUE(array->last_review);
    EXPECT_EQ(format_dt(*array->last_review), "2024-05-01 10:00:00");
    EXPECT_TRUE(parse_synced_state("[4.5, 5, 1, 5, 2, 1714903200, null, 1714557601]"));
}

TEST(SyncedStateJson, RejectsWhatIsNotAState) {
    const char* const complete = R"("stability":1,"difficulty":1,"fsrs_state":1,"reps":1,"lapses":0,"due_unix":1,"updated_unix":1)";
    // The cases are: a repeated member; trailing text or a trailing comma; a missing updated_unix;
    // a string, or 1.0 where an integer is needed; negative counts; a reps one past the int64
    // maximum; a stability too big for a float (1e39) or a double (1e400); a non-number last
    // review; NaN; a non-boolean or repeated wins_same_time; arrays of seven or nine; a bare
    // number; empty and cut-off text.
    const std::string cases[] = {
        std::string("{") + complete + R"(,"reps":1})",
        std::string("{") + complete + R"(,"updated_unix":2})",
        std::string("{") + complete + "} {}",
        std::string("{") + complete + ",}",
        R"({"stability":1,"difficulty":1,"fsrs_state":1,"reps":1,"lapses":0,"due_unix":1})",
        R"({"stability":"1","difficulty":1,"fsrs_state":1,"reps":1,"lapses":0,"due_unix":1,"updated_unix":1})",
        R"({"stability":1,"difficulty":1,"fsrs_state":1.0,"reps":1,"lapses":0,"due_unix":1,"updated_unix":1})",
        R"({"stability":1,"difficulty":1,"fsrs_state":1,"reps":-1,"lapses":0,"due_unix":1,"updated_unix":1})",
        R"({"stability":1,"difficulty":1,"fsrs_state":1,"reps":1,"lapses":-4,"due_unix":1,"updated_unix":1})",
        R"({"stability":1,"difficulty":1,"fsrs_state":1,"reps":9223372036854775808,"lapses":0,"due_unix":1,"updated_unix":1})",
        R"({"stability":1e39,"difficulty":1,"fsrs_state":1,"reps":1,"lapses":0,"due_unix":1,"updated_unix":1})",
        R"({"stability":1e400,"difficulty":1,"fsrs_state":1,"reps":1,"lapses":0,"due_unix":1,"updated_unix":1})",
        R"({"stability":1,"difficulty":1,"fsrs_state":1,"reps":1,"lapses":0,"due_unix":1,"updated_unix":1,"last_review_unix":"x"})",
        R"({"stability":NaN,"difficulty":1,"fsrs_state":1,"reps":1,"lapses":0,"due_unix":1,"updated_unix":1})",
        std::string("{") + complete + R"(,"wins_same_time":1})",
        std::string("{") + complete + R"(,"wins_same_time":true,"wins_same_time":false})",
        "[1,1,1,1,0,1,null]",
        "[1,1,1,1,0,1,null,1,1]",
        "42",
        "",
        "{",
    };
    for (const std::string& text : cases) EXPECT_FALSE(parse_synced_state(text)) << text;
    EXPECT_TRUE(parse_synced_state(std::string("{") + complete + R"(,"extra":{"reps":1,"reps":2}})"))
        << "members of an unknown member are not looked at";
    auto wins = parse_synced_state(std::string("{") + complete + R"(,"wins_same_time":true})");
    ASSERT_TRUE(wins);
    EXPECT_TRUE(wins->wins_same_time);
    // wins_same_time is false when the member is absent.
    EXPECT_FALSE(parse_synced_state(std::string("{") + complete + "}")->wins_same_time);
}
