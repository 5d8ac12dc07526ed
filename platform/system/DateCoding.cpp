#include "system/DateCoding.h"

// date::parse's inlined field parsers trip GCC 12's -Wmaybe-uninitialized falsely. Pushed and popped:
// this file shares its translation unit with others (cmake/Unity.cmake), which keep the warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <date/date.h>
#include <algorithm>
#include <sstream>

namespace velmarin::platform {

using namespace std::chrono;

namespace {
// The years whose every instant a WallTime (nanoseconds since 1970 in 64 bits) holds.
constexpr int kFirstYear = 1678, kLastYear = 2261;

bool yearFits(std::string_view text) {
    if (text.size() < 4) return false;
    int year = 0;
    for (char c : text.substr(0, 4)) {
        if (c < '0' || c > '9') return false;
        year = year * 10 + (c - '0');
    }
    return year >= kFirstYear && year <= kLastYear;
}

// "YYYY-MM-DD?HH:MM:SS": two digits to every field, as every writer of ours and of the servers writes.
// date::parse is given nothing else: on a time field that is not a number it converts a NaN to whole
// seconds, which is undefined behaviour.
bool shapeFits(std::string_view text) {
    if (text.size() < 19) return false;
    for (std::size_t i = 0; i < 19; ++i) {
        const char c = text[i];
        const bool fits = i == 4 || i == 7 ? c == '-' : i == 13 || i == 16 ? c == ':' : i == 10 || (c >= '0' && c <= '9');
        if (!fits) return false;
    }
    return true;
}

// What follows the seconds of an ISO text: an optional fraction, then "Z", "±HH:MM" or "±HHMM" with
// minutes below 60. date::parse takes any two digits for either, and on a damaged offset negates its
// "none read" value, which is undefined behaviour; so it is given only these.
bool zoneFits(std::string_view text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && digit(text[at]);) ++at;
    const std::string_view zone = text.substr(std::min(at, text.size()));
    if (zone == "Z") return true;
    const bool colon = zone.size() == 6 && zone[3] == ':';
    if (!colon && zone.size() != 5) return false;
    const std::size_t minutesAt = colon ? 4 : 3;
    return (zone[0] == '+' || zone[0] == '-') && digit(zone[1]) && digit(zone[2]) && digit(zone[minutesAt]) &&
           zone[minutesAt] <= '5' && digit(zone[minutesAt + 1]);
}

// Reads `text` whole with `format`; nothing may be left over. The year is checked first: parsing at
// nanoseconds would overflow for a year a WallTime cannot hold. So is the moment in UTC after the offset:
// a time this reader could not read once written would be lost at the next write.
template <class Duration>
std::optional<WallTime> parseWhole(std::string_view text, const char* format) {
    if (!yearFits(text) || !shapeFits(text)) return std::nullopt;
    std::istringstream in{std::string(text)};
    date::sys_time<Duration> time;
    minutes offset{0};
    in >> date::parse(format, time, offset);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    if (offset <= -hours(24) || offset >= hours(24)) return std::nullopt;  // an offset is less than a day
    const int utcYear = int(date::year_month_day(floor<date::days>(time)).year());
    if (utcYear < kFirstYear || utcYear > kLastYear) return std::nullopt;
    return time_point_cast<WallTime::duration>(time);
}

bool hasFraction(std::string_view text) {
    auto t = text.find('T');
    return t != std::string_view::npos && text.find('.', t) != std::string_view::npos;
}
}  // namespace

double secondsSince1970(WallTime time) { return duration<double>(time.time_since_epoch()).count(); }

bool fitsWallTime(double secondsSince1970) {
    // Just inside the 2^63 ns limit, leaving room for the rounding to microseconds below.
    constexpr double kLimit = 9'223'372'036.0;
    return secondsSince1970 > -kLimit && secondsSince1970 < kLimit;
}

// A double holds today's seconds to about a quarter of a microsecond; round there so that a time
// written and read back is the time written.
WallTime fromSecondsSince1970(double seconds) {
    return WallTime{round<microseconds>(duration<double>(seconds))};
}

double secondsSince2001(WallTime time) { return secondsSince1970(time) - kSeconds1970To2001; }


WallTime fromSecondsSince2001(double seconds) { return fromSecondsSince1970(seconds + kSeconds1970To2001); }

std::string formatIso8601(WallTime time, Fraction fraction) {
    if (fraction == Fraction::withMilliseconds)
        return date::format("%FT%TZ", floor<milliseconds>(time));
    return date::format("%FT%TZ", floor<seconds>(time));
}

std::optional<WallTime> parseIso8601(std::string_view text, Fraction fraction) {
    if (hasFraction(text) != (fraction == Fraction::withMilliseconds) || !shapeFits(text) || !zoneFits(text))
        return std::nullopt;
    // %S reads as many fraction digits as the duration resolves, so parse at nanoseconds when present.
    // A trailing "Z" is the zero offset; %Ez reads "+07:00" and %z "+0700". parse() subtracts the offset.
    for (const char* format : {"%FT%TZ", "%FT%T%Ez", "%FT%T%z"}) {
        auto parsed = fraction == Fraction::withMilliseconds ? parseWhole<nanoseconds>(text, format)
                                                             : parseWhole<seconds>(text, format);
        if (parsed) return parsed;
    }
    return std::nullopt;
}

std::optional<WallTime> parseIso8601Any(std::string_view text) {
    if (auto withFraction = parseIso8601(text, Fraction::withMilliseconds)) return withFraction;
    return parseIso8601(text, Fraction::without);
}

WallTime lastReadableTime() {
    return WallTime{date::sys_days{date::year{kLastYear} / date::December / date::day{31}}.time_since_epoch() + hours(23) + minutes(59) + seconds(59)};
}

WallTime addDaysHeld(WallTime time, std::int64_t days) {
    const WallTime last = lastReadableTime();
    if (time >= last) return last;
    // Compared in seconds first: the days in nanoseconds, or the distance from an early time to the last
    // one, may not fit a WallTime's count.
    const std::int64_t left = floor<seconds>(last).time_since_epoch().count() - floor<seconds>(time).time_since_epoch().count();
    if (days > left / 86400) return last;
    return std::min(time + date::days(days), last);
}

std::string formatVaultTime(WallTime time) { return date::format("%Y-%m-%d %H:%M:%S", floor<seconds>(time)); }

std::optional<WallTime> parseVaultTime(std::string_view text) {
    return parseWhole<seconds>(text, "%Y-%m-%d %H:%M:%S");
}

}  // namespace velmarin::platform

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
