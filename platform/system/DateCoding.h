#pragma once
// DateCoding: the date forms Velmarin reads and writes.
//   seconds since 1970-01-01 UTC (review coders, native interface), seconds since 2001-01-01 UTC
//   (the widget snapshot), ISO 8601 internet date-time with or without fractional seconds (sync and
//   saved-item files; any offset read, UTC "Z" written; fractions written as milliseconds), and the
//   vault's "%Y-%m-%d %H:%M:%S" UTC text.
// Thread safety: pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/Clock.h"

namespace velmarin::platform {

using runtime::WallTime;

enum class Fraction { without, withMilliseconds };

// From 1970-01-01 to 2001-01-01 UTC, the epoch of the platform's default date coding.
inline constexpr double kSeconds1970To2001 = 978'307'200.0;

double secondsSince1970(WallTime time);
// Whether a WallTime (nanoseconds since 1970 in 64 bits: years 1677 to 2262) can hold the moment;
// NaN and infinities cannot. The two from… conversions below need it to hold.
bool fitsWallTime(double secondsSince1970);
WallTime fromSecondsSince1970(double seconds);
double secondsSince2001(WallTime time);
WallTime fromSecondsSince2001(double seconds);

std::string formatIso8601(WallTime time, Fraction fraction);
// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM|±HHMM)" (years 1678 to 2261: what a WallTime holds;
// an offset's hours 00 to 23 and minutes 00 to 59, as RFC 3339 has them);
// `fraction` says whether the fractional part
// may (withMilliseconds: must) be present, as the platform's formatter options do.
std::optional<WallTime> parseIso8601(std::string_view text, Fraction fraction);
// Either form: with fractional seconds first, then without.
std::optional<WallTime> parseIso8601Any(std::string_view text);

// The last moment every form above writes and reads back: 2261-12-31T23:59:59Z. Past it a time would be
// written and then refused on reading, and a little further a WallTime wraps into an earlier century.
WallTime lastReadableTime();
// `time` moved on by whole days, held at lastReadableTime() rather than past it (a due date after a
// long interval from a late review).
WallTime addDaysHeld(WallTime time, std::int64_t days);

std::string formatVaultTime(WallTime time);
std::optional<WallTime> parseVaultTime(std::string_view text);  // years 1678 to 2261 too

}  // namespace velmarin::platform
