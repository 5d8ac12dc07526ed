// velmarin_conjugate: the input is split at the first two NUL bytes into expression, reading and
// pos_json, so that every argument, the tag list included, is explored.

#include <cstdint>
#include <string>

#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\0');
    const size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
    const std::string expression = input.substr(0, first);
    const std::string reading = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string pos = second == std::string::npos ? "[\"v5k\"]" : input.substr(second + 1);
    checkAnswer(velmarin_conjugate(expression.c_str(), reading.c_str(), pos.c_str()));
    return 0;
}
