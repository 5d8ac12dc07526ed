// The answer writer against nlohmann's, which the core used before it: any bytes as a text give
// the same JSON string, or are refused with the same message; the input's first bytes as a float
// give its shortest decimal, which reads back to the same float.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "ffi/JsonWriter.h"

using velmarin::native::InvalidUtf8;
using velmarin::native::JsonWriter;

namespace {

std::string written(const std::string& text) {
    try {
        JsonWriter out;
        out.string(text);
        return std::string(out.text());
    } catch (const InvalidUtf8& e) {
        return std::string("refused: ") + e.what();
    }
}

std::string reference(const std::string& text) {
    try {
        return nlohmann::json(text).dump();
    } catch (const nlohmann::json::exception& e) {
        return std::string("refused: ") + e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string mine = written(text), theirs = reference(text);
    if (mine != theirs) {
        std::fprintf(stderr, "writer: %s\nnlohmann: %s\n", mine.c_str(), theirs.c_str());
        std::abort();
    }
    if (size >= sizeof(float)) {
        float value;
        std::memcpy(&value, data, sizeof value);
        JsonWriter out;
        out.single(value);
        const std::string number(out.text());
        if (value == value && value - value == 0) {  // finite
            const float back = std::strtof(number.c_str(), nullptr);
            if (std::memcmp(&back, &value, sizeof value) != 0) {
                std::fprintf(stderr, "%s does not read back\n", number.c_str());
                std::abort();
            }
        } else if (number != "null") {
            std::abort();
        }
    }
    return 0;
}
