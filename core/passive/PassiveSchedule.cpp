#include "passive/PassiveSchedule.h"

#include <algorithm>

namespace velmarin {

namespace {

// Nanoseconds in a wide integer: a step of up to 2^63 seconds added to any time cannot overflow.
using Wide = __int128;
constexpr Wide kNanosPerSecond = 1'000'000'000;
constexpr int kDays = 31;

Wide nanosOf(runtime::WallTime time) { return time.time_since_epoch().count(); }

runtime::WallTime wallOf(Wide nanos) {
    return runtime::WallTime{runtime::WallTime::duration{static_cast<runtime::WallTime::rep>(nanos)}};
}

}  // namespace

std::vector<runtime::WallTime> PassiveSchedule::times(const PassiveConfig& config, runtime::WallTime from,
                                                      std::int64_t count, const platform::Calendar& calendar) {
    std::vector<runtime::WallTime> result;
    if (!config.enabled || config.startHour >= config.endHour || config.intervalSeconds < 1 || count < 1) return result;

    const Wide step = Wide(config.intervalSeconds) * kNanosPerSecond;
    std::optional<runtime::WallTime> day = calendar.startOfDay(from);
    for (int dayNumber = 0; dayNumber < kDays && day; ++dayNumber) {
        const auto windowStart = calendar.addingHours(config.startHour, *day);
        if (!windowStart) break;
        const auto windowEnd = calendar.addingHours(config.endHour, *day);
        if (!windowEnd) break;

        Wide cursor = nanosOf(*windowStart);
        if (calendar.isSameDay(*day, from)) cursor = std::max(nanosOf(from) + step, cursor);
        // Every moment lies after `from` and after the last moment taken (a window longer than a day
        // overlaps the next day's). Jump to the first grid point past that bound instead of walking
        // there: a window start years before `from` with a one-second step would take billions of passes.
        Wide after = result.empty() ? nanosOf(from) : std::max(nanosOf(from), nanosOf(result.back()));
        if (cursor <= after) cursor += ((after - cursor) / step + 1) * step;

        const Wide end = nanosOf(*windowEnd);
        std::int64_t taken = 0;
        while (cursor < end && taken < config.dailyCap && std::int64_t(result.size()) < count) {
            result.push_back(wallOf(cursor));  // below the window end, so the clock holds it
            ++taken;
            cursor += step;
        }
        if (std::int64_t(result.size()) >= count) break;
        day = calendar.addingDays(1, *day);
    }
    return result;
}

}  // namespace velmarin
