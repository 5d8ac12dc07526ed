// The lenient reader of stored times: whatever it accepts must be representable and written back
// in the canonical form, which it must read again as the same second.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/Timestamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmarin::native;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parse_dt(text);
    if (!parsed) return 0;
    if (!is_representable(*parsed)) std::abort();
    const std::string canonical = format_dt(*parsed);
    const auto again = parse_dt(canonical);
    if (canonical.size() != 19 || !again ||
        *again != std::chrono::floor<std::chrono::seconds>(*parsed)) {
        std::abort();
    }
    return 0;
}
