#include "data/Timestamp.h"

// GCC 12 warns that date::parse's seconds reader may use an unset value. It does, for a text with an
// empty field; well_formed() below keeps such texts away from it, which the warning cannot see. Pushed
// and popped: this file shares its translation unit with others (cmake/Unity.cmake), which keep it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cmath>
#include <cstdio>
#include <sstream>

#include <date/date.h>

namespace velmarin::native {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

const DateTime kFirst = date::sys_days{date::year{1} / date::January / 1};
const DateTime kLast = DateTime{date::sys_days{date::year{9999} / date::December / 31}} + std::chrono::hours{24} -
                       microseconds{1};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digits(std::string_view s, size_t at, size_t count) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) value = value * 10 + (s[i] - '0');
    return value;
}

// The canonical form, read without a stream: the due listing reads one per row.
std::optional<DateTime> parse_canonical(std::string_view s) {
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return {};
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        if (!is_digit(s[i])) return {};
    }
    const date::year_month_day day{date::year{digits(s, 0, 4)}, date::month(unsigned(digits(s, 5, 2))),
                                   date::day(unsigned(digits(s, 8, 2)))};
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    if (!day.ok() || hour > 23 || minute > 59 || second > 59) return {};
    return DateTime{date::sys_days{day}} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
           seconds{second};
}

// The body's shape: date, then optionally " H:M", ":S" and ".fraction", every field with 1 to 4
// (year) or 1 to 2 digits. Only such a text reaches date::parse, whose seconds reader computes with
// an unset value when a field is empty ("10:00:").
bool well_formed(std::string_view s) {
    size_t at = 0;
    auto number = [&](size_t most) {
        size_t count = 0;
        while (at < s.size() && is_digit(s[at]) && count < most) ++at, ++count;
        return count > 0 && (at == s.size() || !is_digit(s[at]));
    };
    auto literal = [&](char c) {
        if (at >= s.size() || s[at] != c) return false;
        ++at;
        return true;
    };
    if (!number(4) || !literal('-') || !number(2) || !literal('-') || !number(2)) return false;
    if (at == s.size()) return true;
    if (!literal(' ') || !number(2) || !literal(':') || !number(2)) return false;
    if (at == s.size()) return true;
    if (!literal(':') || !number(2)) return false;
    if (at == s.size()) return true;
    if (!literal('.')) return false;
    return number(std::string_view::npos) && at == s.size();
}

// Reads `body` with `pattern`, which must consume it completely.
std::optional<DateTime> parse_whole(const std::string& body, const char* pattern) {
    std::istringstream in{body};
    DateTime t;
    in >> date::parse(pattern, t);
    if (in.fail()) return {};
    if (in.peek() != std::char_traits<char>::eof()) return {};
    return t;
}

// Offset suffix after the sign: "HH", "HHMM" or "HH:MM"; hours 00-23, minutes 00-59.
std::optional<std::chrono::minutes> parse_offset(std::string_view rest) {
    int hours, minutes = 0;
    if (rest.size() == 2 && is_digit(rest[0]) && is_digit(rest[1])) {
        hours = digits(rest, 0, 2);
    } else if (rest.size() == 4 && is_digit(rest[0]) && is_digit(rest[1]) && is_digit(rest[2]) && is_digit(rest[3])) {
        hours = digits(rest, 0, 2);
        minutes = digits(rest, 2, 2);
    } else if (rest.size() == 5 && is_digit(rest[0]) && is_digit(rest[1]) && rest[2] == ':' && is_digit(rest[3]) &&
               is_digit(rest[4])) {
        hours = digits(rest, 0, 2);
        minutes = digits(rest, 3, 2);
    } else {
        return {};
    }
    if (hours > 23 || minutes > 59) return {};
    return std::chrono::minutes{hours * 60 + minutes};
}

}  // namespace

bool is_representable(DateTime t) { return t >= kFirst && t <= kLast; }

std::string format_dt(DateTime t) {
    const auto whole = std::chrono::floor<seconds>(t);
    const auto day = std::chrono::floor<date::days>(whole);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<seconds> time{whole - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    return text;
}

std::optional<DateTime> parse_dt(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (auto canonical = parse_canonical(trimmed)) return canonical;

    std::string_view body = trimmed;
    std::chrono::minutes offset{0};
    if (!body.empty() && (body.back() == 'Z' || body.back() == 'z')) {
        body.remove_suffix(1);
        body = trim(body);
    } else {
        // The date's own hyphens stand before byte 10; a sign from there on starts an offset.
        const size_t sign = body.find_last_of("+-");
        if (sign != std::string_view::npos && sign >= 10) {
            auto parsed = parse_offset(body.substr(sign + 1));
            if (!parsed) return {};
            offset = body[sign] == '-' ? -*parsed : *parsed;
            body = trim(body.substr(0, sign));
        }
    }

    std::string normal{body};
    if (const size_t t = normal.find_first_of("Tt"); t != std::string::npos) normal[t] = ' ';
    // The stream reads at most microseconds; finer digits of a fraction are dropped, not rounded.
    if (const size_t dot = normal.find('.'); dot != std::string::npos) {
        size_t end = dot + 1;
        while (end < normal.size() && is_digit(normal[end])) ++end;
        if (end == normal.size() && end - dot - 1 > 6) normal.resize(dot + 7);
    }

    if (!well_formed(normal)) return {};
    std::optional<DateTime> local;
    for (const char* pattern : {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d"}) {
        if ((local = parse_whole(normal, pattern))) break;
    }
    if (!local) return {};
    const DateTime utc = *local - offset;
    if (!is_representable(*local) || !is_representable(utc)) return {};
    return utc;
}

DateTime datetime_from_unix(double value) {
    if (std::isnan(value)) return DateTime{};
    const double whole = std::trunc(value);
    // Compared as doubles first: converting an out-of-range double to an integer is undefined.
    const double first = double(std::chrono::duration_cast<seconds>(kFirst.time_since_epoch()).count());
    const double last = double(std::chrono::duration_cast<seconds>(kLast.time_since_epoch()).count());
    if (!(whole >= first && whole <= last)) return DateTime{};
    return DateTime{seconds{static_cast<long long>(whole)}};
}

double unix_seconds(DateTime t) {
    return double(std::chrono::duration_cast<seconds>(t.time_since_epoch()).count());
}

}  // namespace velmarin::native

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
