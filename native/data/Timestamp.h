#pragma once
// Timestamp: the vault's date-times. Every time the vault writes is UTC text "%Y-%m-%d %H:%M:%S"
// with whole seconds; reading is lenient (ISO 8601 with 'T', fractions, 'Z' or an offset).
// Invariants: a DateTime handled here lies in the representable range, years 0001 to 9999, so its
// canonical text is always 19 characters and text order equals time order.
// Thread safety: pure functions.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin::native {

// Microseconds keep a stored fraction readable across the whole range of years.
using DateTime = std::chrono::sys_time<std::chrono::microseconds>;

// Years 0001 to 9999: the canonical text needs exactly four year digits.
bool is_representable(DateTime t);

// Canonical text of the whole second (a fraction is truncated toward the earlier second).
std::string format_dt(DateTime t);

// A stored timestamp, or nothing when the text is unreadable or its UTC time not representable.
std::optional<DateTime> parse_dt(std::string_view text);

// A time argument of the C interface: seconds since 1970 UTC, truncated toward zero to whole
// seconds; NaN counts as 0 and a value outside the representable range gives 1970-01-01 00:00:00.
DateTime datetime_from_unix(double seconds);

// Seconds since 1970 UTC; any fraction of a second is dropped (toward zero).
double unix_seconds(DateTime t);

}  // namespace velmarin::native
