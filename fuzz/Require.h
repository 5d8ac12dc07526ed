#pragma once
// require: what a fuzz target asserts of every input. A failure prints what did not hold and aborts,
// so libFuzzer keeps the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

inline void require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "does not hold: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}
