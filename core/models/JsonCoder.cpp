/*
 * Keeps a per-thread date strategy and turns wall times into JSON numbers and back under it.
 * ScopedDateStrategy saves the thread's strategy when built and restores it when destroyed, so the
 * coders' encode and decode can nest and still leave the thread as they found it. encodeDate and
 * decodeDate read that strategy while a type's to_json or from_json runs. firstNonFiniteNumber
 * walks an encoded document depth-first and builds the path to the first infinite or NaN float.
 * review and standard each hand out one shared coder.
 */
#include "models/JsonCoder.h"

#include <cmath>
#include <cstdint>

#include "system/DateCoding.h"

namespace velmarin {

namespace {
// Per thread, so a coder at work on one thread never changes how another thread writes its dates;
// it starts at the platform default.
thread_local DateStrategy tCurrentStrategy = DateStrategy::secondsSince2001;
}

DateStrategy currentDateStrategy() { return tCurrentStrategy; }

ScopedDateStrategy::ScopedDateStrategy(DateStrategy strategy) : previous_(tCurrentStrategy) {
    tCurrentStrategy = strategy;
}

ScopedDateStrategy::~ScopedDateStrategy() { tCurrentStrategy = previous_; }

namespace {
// Whole seconds as an integer, the way the platform's encoders print a whole double (757382400, not
// 757382400.0); readers take either.
nlohmann::json secondsNumber(double seconds) {
    constexpr double kExact = 9007199254740992.0;  // 2^53: every whole double below is exact
    // Example: 757382400.0 is whole and below 2^53, so it is written as the integer 757382400;
    // 757382400.5 stays a double.
    if (seconds == std::trunc(seconds) && std::fabs(seconds) < kExact) return static_cast<std::int64_t>(seconds);
    return seconds;
}
}  // namespace

nlohmann::json encodeDate(runtime::WallTime time) {
    switch (tCurrentStrategy) {
    case DateStrategy::secondsSince2001: return secondsNumber(platform::secondsSince2001(time));
    case DateStrategy::secondsSince1970: return secondsNumber(platform::secondsSince1970(time));
    }
    return nullptr;
}

runtime::WallTime decodeDate(const nlohmann::json& value, const std::string& what) {
    const double seconds = json_fields::asDouble(value, what);
    // Under secondsSince2001 the number is shifted by the 1970-to-2001 offset, so one range check
    // and one conversion serve both strategies.
    const double since1970 = tCurrentStrategy == DateStrategy::secondsSince2001 ? seconds + platform::kSeconds1970To2001 : seconds;
    // A hand-edited 1e300 must fail the decode, not overflow the conversion to the clock.
    if (!platform::fitsWallTime(since1970)) throw JsonDecodingError(what + ": no representable date");
    return platform::fromSecondsSince1970(since1970);
}

runtime::WallTime requireDate(const nlohmann::json& object, const char* key) {
    return decodeDate(json_fields::require(object, key), std::string("\"") + key + "\"");
}

std::optional<runtime::WallTime> optionalDate(const nlohmann::json& object, const char* key) {
    if (const nlohmann::json* value = json_fields::optional(object, key))
        return decodeDate(*value, std::string("\"") + key + "\"");
    return std::nullopt;
}

std::optional<std::string> firstNonFiniteNumber(const nlohmann::ordered_json& value) {
    if (value.is_number_float()) {
        // An empty path marks the offending value itself; each enclosing level puts its own key or
        // index in front.
        if (!std::isfinite(value.get<double>())) return std::string();
        return std::nullopt;
    }
    if (value.is_object()) {
        // An inner path that is empty or starts with an index joins without a dot: key "cards"
        // with inner "[2].stability" gives "cards[2].stability".
        for (auto it = value.begin(); it != value.end(); ++it)
            if (auto inner = firstNonFiniteNumber(it.value()))
                return it.key() + (inner->empty() || inner->front() == '[' ? "" : ".") + *inner;
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto inner = firstNonFiniteNumber(value[i]))
                return "[" + std::to_string(i) + "]" + (inner->empty() || inner->front() == '[' ? "" : ".") + *inner;
    }
    return std::nullopt;
}

// Function-local statics are built once on first use, with initialisation the language makes
// thread-safe, and live for the rest of the program.
const JsonCoder& JsonCoder::review() {
    static const JsonCoder coder(DateStrategy::secondsSince1970);
    return coder;
}

const JsonCoder& JsonCoder::standard() {
    static const JsonCoder coder(DateStrategy::secondsSince2001);
    return coder;
}

}  // namespace velmarin
