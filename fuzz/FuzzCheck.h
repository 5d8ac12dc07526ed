#pragma once
// What every answer must be, whatever the input: a JSON object whose first key is "success".

#include <cstdlib>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "ffi/velmarin.h"

inline void checkAnswer(char* answer) {
    if (!answer) std::abort();
    const std::string text = answer;
    velmarin_free_string(answer);
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("success") ||
        text.rfind("{\"success\":", 0) != 0) {
        std::fprintf(stderr, "not an envelope: %s\n", text.c_str());
        std::abort();
    }
}
