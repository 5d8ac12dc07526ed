#pragma once
// FakeNativeCore: entry points for NativeCore that answer what a test sets, record what they were
// given and count releases, so the bridge's handling of odd answers can be shown. Install with
// NativeCore::TestingScope(fake::entryPoints()). Test threads only; one test at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "native/NativeCore.h"

namespace velmarin::fake {

struct Call {
    std::string entry{};  // "calculate_fsrs", "vault_review", …
    std::vector<std::optional<std::string>> texts{};  // text arguments in order (nullopt for NULL)
    std::uint32_t reps = 0;
    float stability = 0, difficulty = 0, elapsedDays = 0;
    std::uint8_t rating = 0;
    std::uint32_t limit = 0;  // a due list's limit, the progress's weak limit
    double nowUnix = 0;
    std::uint32_t dayCount = 0;
};

struct State {
    // The envelope text to answer, by entry name; a missing entry answers a NULL pointer. An
    // answerer, when set, decides instead (from the call).
    std::function<std::optional<std::string>(const Call&)> answer;
    std::vector<Call> calls;
    int released = 0;
};

State& state();  // reset by entryPoints()
const NativeCore::EntryPoints& entryPoints();

}  // namespace velmarin::fake
