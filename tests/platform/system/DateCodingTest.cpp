/*
 * Tests the date codings. It converts WallTime to and from seconds since both epochs the functions
 * name, and reads ISO 8601 text with any offset but writes it back in UTC. It also covers the
 * whole-second vault text and the limits of what a WallTime can hold. A helper builds exact UTC
 * times from calendar fields, so every case compares against a known instant.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <date/date.h>

#include "system/DateCoding.h"

using namespace std::chrono;
using namespace velmarin::platform;

namespace {
// Counts whole days to the date, then adds the time of day; ms defaults to 0.
WallTime at(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
    return WallTime{date::sys_days{date::year{y} / date::month{mo} / date::day{d}}.time_since_epoch() + hours{h} +
                    minutes{mi} + seconds{s} + milliseconds{ms}};
}
}  // namespace

TEST(DateCoding, EpochCodingsRoundTripAtTheEdges) {
    EXPECT_DOUBLE_EQ(secondsSince2001(at(2001, 1, 1, 0, 0, 0)), 0.0);
    // The two epochs are 978307200 seconds apart, so the two codings of one instant always differ
    // by that amount.
    EXPECT_DOUBLE_EQ(secondsSince1970(at(2001, 1, 1, 0, 0, 0)), 978307200.0);
    // Negative seconds count back from the epoch: -0.5 lands half a second before it, not rounded
    // toward zero.
    EXPECT_EQ(fromSecondsSince2001(-0.5), at(2000, 12, 31, 23, 59, 59, 500));
    const WallTime withFraction = at(2026, 3, 4, 5, 6, 7, 250);
    // A 250 ms fraction must survive a round trip through double seconds in both codings.
    EXPECT_EQ(fromSecondsSince1970(secondsSince1970(withFraction)), withFraction);
    EXPECT_EQ(fromSecondsSince2001(secondsSince2001(withFraction)), withFraction);
}

TEST(DateCoding, Iso8601ReadsAnyOffsetAndWritesUtc) {
    struct Case {
        const char* text;
        Fraction fraction;
        std::optional<WallTime> expected;
    };
    // Offsets are subtracted to reach UTC: 16:00 at +07:00 and 04:30 at -0430 are both 09:00Z. The
    // Fraction flag must match the text exactly, and ".1" reads as 100 ms.
    const Case cases[] = {
        {"2026-01-15T09:00:00Z", Fraction::without, at(2026, 1, 15, 9, 0, 0)},
        {"2026-01-15T16:00:00+07:00", Fraction::without, at(2026, 1, 15, 9, 0, 0)},
        {"2026-01-15T04:30:00-0430", Fraction::without, at(2026, 1, 15, 9, 0, 0)},
        {"2026-01-15T09:00:00.125Z", Fraction::withMilliseconds, at(2026, 1, 15, 9, 0, 0, 125)},
        {"2026-01-15T09:00:00.1Z", Fraction::withMilliseconds, at(2026, 1, 15, 9, 0, 0, 100)},
        {"2026-01-01T06:59:59.999+07:00", Fraction::withMilliseconds, at(2025, 12, 31, 23, 59, 59, 999)},
        {"2026-01-15T09:00:00.125Z", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:00Z", Fraction::withMilliseconds, std::nullopt},
        {"2026-01-15T09:00:00", Fraction::without, std::nullopt},
        {"2026-01-15 09:00:00Z", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:00Zjunk", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:00-23:59", Fraction::without, at(2026, 1, 16, 8, 59, 0)},
        // No offset reaches a day, nor has 60 minutes or more.
        {"2026-01-15T09:00:00+99:99", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:00+24:00", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:00+0099", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:00.5-00:60", Fraction::withMilliseconds, std::nullopt},
        // Every field has its two digits; a field that is no number is refused before it is converted.
        {"2026-01-15T09:p0:00Z", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:p0.5Z", Fraction::withMilliseconds, std::nullopt},
        {"2026-1-15T09:00:00Z", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:00-0\xe9\x07", Fraction::without, std::nullopt},
        {"2026-01-15T09:00:00+07", Fraction::without, std::nullopt},
        {"", Fraction::without, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refused text yields nullopt rather than a partly read time.
        EXPECT_EQ(parseIso8601(c.text, c.fraction), c.expected);
    }
    // Formatting always ends in Z. Without a fraction the milliseconds are dropped (125 is not
    // rounded up), and with one they are padded to three digits.
    EXPECT_EQ(formatIso8601(at(2026, 1, 15, 9, 0, 0, 125), Fraction::withMilliseconds), "2026-01-15T09:00:00.125Z");
    EXPECT_EQ(formatIso8601(at(2026, 1, 15, 9, 0, 0, 125), Fraction::without), "2026-01-15T09:00:00Z");
    EXPECT_EQ(formatIso8601(at(2001, 1, 1, 0, 0, 0), Fraction::withMilliseconds), "2001-01-01T00:00:00.000Z");
    // parseIso8601Any takes the text with or without a fraction.
    EXPECT_EQ(parseIso8601Any("2026-01-15T09:00:00Z"), at(2026, 1, 15, 9, 0, 0));
    EXPECT_EQ(parseIso8601Any("2026-01-15T09:00:00.5Z"), at(2026, 1, 15, 9, 0, 0, 500));
}

TEST(DateCoding, VaultTextIsWholeSecondsUtc) {
    EXPECT_EQ(formatVaultTime(at(2026, 2, 28, 23, 59, 59, 900)), "2026-02-28 23:59:59");
    EXPECT_EQ(parseVaultTime("2026-02-28 23:59:59"), at(2026, 2, 28, 23, 59, 59));
    EXPECT_FALSE(parseVaultTime("2026-02-28T23:59:59"));
    EXPECT_FALSE(parseVaultTime("2026-02-28 23:5x:59"));
}

// A WallTime counts nanoseconds in 64 bits: years outside 1678–2261 would wrap to another century.
// An offset is hours 00–23 and minutes 00–59; a due date past the last day the codings read back is held
// at it, however far the interval runs (no product or distance overflows).
TEST(DateCoding, ImpossibleOffsetsAreRefusedAndLateDatesHeld) {
    // "+7:00" fails because the hour needs two digits; the others name an hour of 24 or more, or a
    // minute of 60 or more.
    for (const char* text : {"2026-01-15T09:00:00+99:99", "2026-01-15T09:00:00+24:00", "2026-01-15T09:00:00-07:60",
                             "2026-01-15T09:00:00+0760", "2026-01-15T09:00:00.000+99:99", "2026-01-15T09:00:00+7:00"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseIso8601Any(text));
    }
    // Subtracting +23:59 from 09:00 gives -14:59, which lands at 09:01 on the previous day.
    EXPECT_EQ(parseIso8601Any("2026-01-15T09:00:00+23:59"), at(2026, 1, 14, 9, 1, 0));

    const auto last = lastReadableTime();
    // lastReadableTime is a whole second: the Z form shows seconds 59 with no fraction.
    EXPECT_EQ(formatIso8601(last, Fraction::without), "2261-12-31T23:59:59Z");
    // The millisecond form reads back to the same value, so the limit carries no sub-millisecond
    // part.
    EXPECT_EQ(parseIso8601Any(formatIso8601(last, Fraction::withMilliseconds)), last);
    struct Case {
        WallTime from;
        std::int64_t days;
        WallTime expected;
    };
    // In-range sums come back exact, and zero days is the identity. Any sum past the limit is held
    // at last, even when starting near the lower edge with 300000 days or adding the largest
    // int64.
    const Case cases[] = {
        {at(2261, 12, 1, 8, 0, 0), 10, at(2261, 12, 11, 8, 0, 0)},
        {at(2261, 12, 31, 8, 0, 0), 0, at(2261, 12, 31, 8, 0, 0)},
        {at(2261, 12, 1, 8, 0, 0), 100, last},
        {at(2254, 1, 1, 8, 0, 0), 36500, last},
        {at(1700, 1, 1, 0, 0, 0), 300000, last},
        {at(2026, 1, 1, 0, 0, 0), std::numeric_limits<std::int64_t>::max(), last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatIso8601(c.from, Fraction::without) + " + " + std::to_string(c.days));
        EXPECT_EQ(addDaysHeld(c.from, c.days), c.expected);
    }
}

TEST(DateCoding, DatesAWallTimeCannotHoldAreRefusedNotWrapped) {
    // Years beyond either edge of the nanosecond range are refused, in both fraction forms.
    EXPECT_FALSE(parseIso8601("2300-01-01T00:00:00Z", Fraction::without));
    EXPECT_FALSE(parseIso8601("2300-01-01T00:00:00.000Z", Fraction::withMilliseconds));
    EXPECT_FALSE(parseIso8601("1600-01-01T00:00:00Z", Fraction::without));
    EXPECT_FALSE(parseVaultTime("9999-12-31 23:59:59"));
    // Times just inside both edges are still accepted.
    EXPECT_EQ(parseIso8601("2261-12-31T23:59:59.999Z", Fraction::withMilliseconds), at(2261, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(parseIso8601("1678-01-02T00:00:00Z", Fraction::without), at(1678, 1, 2, 0, 0, 0));
    // The range holds for the moment in UTC: an offset must not carry a time out of it, where the time
    // written again ("2262-…Z", "1677-…Z") could not be read.
    EXPECT_FALSE(parseIso8601("2261-12-31T23:59:59-05:30", Fraction::without));
    EXPECT_FALSE(parseIso8601("1678-01-01T00:00:00.000+01:00", Fraction::withMilliseconds));
    // A positive offset moves the time earlier: 23:59:59 at +05:30 is 18:29:59 UTC, which is
    // inside the range.
    EXPECT_EQ(parseIso8601("2261-12-31T23:59:59+05:30", Fraction::without), at(2261, 12, 31, 18, 29, 59));
    // 1e12 and -1e11 seconds lie outside a 64-bit nanosecond count, which spans about 292 years
    // either side; NaN and infinity are refused as well.
    EXPECT_FALSE(fitsWallTime(1e12));
    EXPECT_FALSE(fitsWallTime(-1e11));
    EXPECT_FALSE(fitsWallTime(std::nan("")));
    EXPECT_FALSE(fitsWallTime(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(fitsWallTime(1.5));
}
