// The date readers and the item-key reader, on any text:
// - an ISO 8601 date-time that is read lies within a day of the date and time it spells (an offset
//   moves it by less than a day), and written again (UTC, milliseconds) reads back as the same instant;
// - a vault time that is read, written again, reads back as the same second;
// - seconds since 1970 or 2001 that a WallTime holds convert there and back to within a microsecond;
// - an item key that is split is its type, a colon and its key.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "Require.h"
#include "models/ItemKey.h"
#include "system/DateCoding.h"

namespace {

using namespace std::chrono;
namespace platform = velmarin::platform;
using platform::Fraction;
using platform::WallTime;

std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (text.size() < at + count) return std::nullopt;
    int value = 0;
    for (char c : text.substr(at, count)) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The date and time "YYYY-MM-DD?HH:MM:SS" that the text opens with, as if it were UTC, in seconds.
std::optional<sys_seconds> spelled(std::string_view text) {
    auto y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    auto hh = digits(text, 11, 2), mm = digits(text, 14, 2), ss = digits(text, 17, 2);
    if (!y || !m || !d || !hh || !mm || !ss) return std::nullopt;
    const year_month_day date{year{*y}, month(unsigned(*m)), day(unsigned(*d))};
    if (!date.ok()) return std::nullopt;
    return sys_days(date) + hours(*hh) + minutes(*mm) + seconds(*ss);
}

void checkIso(std::string_view text, std::optional<WallTime> read, const char* reader) {
    if (!read) return;
    if (const auto spelt = spelled(text)) {
        const auto apart = *read > *spelt ? *read - *spelt : *spelt - *read;
        require(apart < hours(24), std::string(reader) + " moved the time by a day or more");
    }
    const std::string written = platform::formatIso8601(*read, Fraction::withMilliseconds);
    const auto again = platform::parseIso8601(written, Fraction::withMilliseconds);
    require(again == floor<milliseconds>(*read), std::string(reader) + "'s time does not read back: " + written);
}

void checkSeconds(double seconds) {
    if (platform::fitsWallTime(seconds)) {
        const double back = platform::secondsSince1970(platform::fromSecondsSince1970(seconds));
        require(std::fabs(back - seconds) <= 1e-6 + std::fabs(seconds) * 1e-15, "seconds since 1970 there and back");
    }
    if (platform::fitsWallTime(seconds + platform::kSeconds1970To2001)) {
        const double back = platform::secondsSince2001(platform::fromSecondsSince2001(seconds));
        require(std::fabs(back - seconds) <= 2e-6 + std::fabs(seconds) * 1e-15, "seconds since 2001 there and back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    checkIso(text, platform::parseIso8601(text, Fraction::withMilliseconds), "parseIso8601 with fraction");
    checkIso(text, platform::parseIso8601(text, Fraction::without), "parseIso8601 without fraction");
    checkIso(text, platform::parseIso8601Any(text), "parseIso8601Any");

    if (auto vault = platform::parseVaultTime(text)) {
        const std::string written = platform::formatVaultTime(*vault);
        require(platform::parseVaultTime(written) == floor<seconds>(*vault), "a vault time does not read back: " + written);
    }

    if (size >= sizeof(double)) {
        double seconds;
        std::memcpy(&seconds, data, sizeof seconds);
        checkSeconds(seconds);
    }

    if (auto parts = velmarin::splitItemKey(text)) {
        require(!parts->type.empty() && !parts->key.empty() && parts->type.find(':') == std::string::npos,
                "an item key splits at its first colon into two non-empty parts");
        require(parts->type + ":" + parts->key == text, "an item key is its type, a colon and its key");
    } else {
        const auto colon = text.find(':');
        require(colon == std::string_view::npos || colon == 0 || colon + 1 == size, "a key with both parts is split");
    }
    return 0;
}
