#pragma once
// Envelope: the one JSON answer of every entry point, {"success","data","error"} in that order,
// compact, UTF-8 unescaped, shortest round-trip numbers of each field's own width, ".0" after a
// whole float, null for a number that is not finite. Also the C string the caller receives.
// Thread safety: pure functions.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmarin::native {

// Objects keep their keys in insertion order: the answers' key order is part of the interface.
using Json = nlohmann::ordered_json;

// A single-precision value as the JSON number that reads back to the same float (0.212, not
// 0.21199999749660492); a value that is not finite becomes null.
Json single_precision(float value);

std::string success_text(Json data);
std::string failure_text(std::string_view message);

// Writes an envelope. Should writing fail (a text that is not UTF-8), the answer is the shorter
// {"success":false,"error":"<the writer's message>"}, still valid JSON.
std::string envelope_text(const Json& envelope);
std::string fallback_text(std::string_view writer_message);

// A success whose data is a long array, written element by element as the rows arrive, so that no
// tree of the whole answer is built. append() throws the writer's exception on text that is not
// UTF-8; the caller answers fallback_text() then.
class SuccessArrayWriter {
public:
    SuccessArrayWriter();
    void append(const Json& element);
    std::string finish() &&;

private:
    std::string text_;
    bool empty_ = true;
};

// The answer as a new NUL-terminated string owned by the caller (velmarin_free_string releases it);
// a text holding a NUL byte cannot cross as a C string and becomes "". Never NULL: allocation
// failure ends the process, nothing unwinds into the caller.
char* string_to_c_char(std::string_view text) noexcept;

}  // namespace velmarin::native
