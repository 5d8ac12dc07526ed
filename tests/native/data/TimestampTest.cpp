/*
 * Checks the timestamp helpers: parse_dt reads canonical and ISO-8601 text into an optional UTC
 * DateTime, format_dt writes whole seconds, datetime_from_unix turns a double count of seconds
 * into a DateTime, and unix_seconds turns it back. The local show helper turns a parse result into
 * comparable text, appending the sub-second part so that fractions and failures both appear in the
 * expectation strings. The cases record which offsets, separators and field widths are accepted
 * and which inputs are rejected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/Timestamp.h"

using namespace velmarin::native;

namespace {

// The canonical text with the microseconds, for readable failures.
std::string show(const std::optional<DateTime>& t) {
    if (!t) return "unreadable";
    // The double modulo keeps the remainder in 0..999999 even for counts before 1970. For example,
    // a count of -1 gives (-1 + 1000000) % 1000000 = 999999. The value is appended without zero
    // padding, so 250 ms prints as .250000.
    const auto micros = (t->time_since_epoch().count() % 1000000 + 1000000) % 1000000;
    return format_dt(*t) + (micros ? "." + std::to_string(micros) : "");
}

}  // namespace

TEST(Timestamp, ReadsCanonicalAndIsoFormsAsUtc) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A zone offset is subtracted to reach UTC: 10:00:00.250+07:00 becomes 03:00:00.250, and -0130
    // adds 1:30 to give 11:30. An hour-only offset needs two digits, so +05 is read and +7 is
    // rejected. Hours must stay below 24 and minutes below 60. Digits past microseconds are
    // dropped. An offset can move the date back across midnight. Single-digit date and time fields
    // are read.
    const Case cases[] = {
        {"2024-05-01 03:00:00", "2024-05-01 03:00:00"},
        {"  2024-05-01 03:00:00\n", "2024-05-01 03:00:00"},
        {"2024-05-01T10:00:00Z", "2024-05-01 10:00:00"},
        {"2024-05-01t10:00:00 z", "2024-05-01 10:00:00"},
        {"2024-05-01T10:00:00.250+07:00", "2024-05-01 03:00:00.250000"},
        {"2024-05-01 10:00:00-0130", "2024-05-01 11:30:00"},
        {"2024-05-01 10:00:00 +05", "2024-05-01 05:00:00"},
        {"2024-05-01 10:00", "2024-05-01 10:00:00"},
        {"2024-05-01", "2024-05-01 00:00:00"},
        {"2024-05-01T00:30:00+01:00", "2024-04-30 23:30:00"},
        {"2024-05-01 10:00:00.123456789", "2024-05-01 10:00:00.123456"},
        {"2024-05-01T10:00:00+7", "unreadable"},
        {"2024-05-01T10:00:00+24:00", "unreadable"},
        {"2024-05-01T10:00:00+05:60", "unreadable"},
        {"01/05/2024", "unreadable"},
        {"2024-02-30 10:00:00", "unreadable"},
        {"2024-05-01 24:00:00", "unreadable"},
        {"", "unreadable"},
        {"garbage", "unreadable"},
        {"2024-05-01 10:00:00 trailing", "unreadable"},
        {"0001-01-01 00:30:00+01:00", "unreadable"},  // before the first representable second
        {"2024-05-01 10:00:", "unreadable"},          // an empty field (found by fuzzing)
        {"4-8-2T1:0:", "unreadable"},
        {"2024-05-01 10:00:00.", "unreadable"},
        {"2024-5-1 9:05", "2024-05-01 09:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(parse_dt(c.text)), c.expected);
    }
}

TEST(Timestamp, WritesWholeSecondsWithFourYearDigits) {
    EXPECT_EQ(format_dt(DateTime{}), "1970-01-01 00:00:00");
    EXPECT_EQ(format_dt(datetime_from_unix(1714532400.0)), "2024-05-01 03:00:00");
    EXPECT_EQ(format_dt(*parse_dt("0012-03-04 05:06:07.999")), "0012-03-04 05:06:07");
    EXPECT_EQ(format_dt(*parse_dt("9999-12-31 23:59:59")), "9999-12-31 23:59:59");
}

// datetime_from_unix drops the fraction toward zero. NaN, infinities and values at or beyond the
// first second of year 10000 all give the epoch rather than an out-of-range DateTime.
TEST(Timestamp, TimeArgumentsAreTruncatedAndBounded) {
    struct Case {
        double seconds;
        const char* expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1714532400.9, "2024-05-01 03:00:00"},
        {-0.9, "1970-01-01 00:00:00"},  // toward zero, not toward the earlier second
        {-1.5, "1969-12-31 23:59:59"},
        {NAN, "1970-01-01 00:00:00"},
        {inf, "1970-01-01 00:00:00"},
        {-inf, "1970-01-01 00:00:00"},
        {1e300, "1970-01-01 00:00:00"},
        {253402300800.0, "1970-01-01 00:00:00"},  // the first second of year 10000
        {253402300799.0, "9999-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(format_dt(datetime_from_unix(c.seconds)), c.expected);
    }
    // unix_seconds also returns whole seconds: the .750 fraction is gone from the result
    // 1714532400.0.
    EXPECT_EQ(unix_seconds(*parse_dt("2024-05-01T03:00:00.750Z")), 1714532400.0);
}
