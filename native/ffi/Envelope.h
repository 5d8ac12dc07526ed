#pragma once
// Envelope: the one JSON answer of every entry point, {"success","data","error"} in that order,
// written by JsonWriter, and the C string the caller receives.
// Thread safety: pure functions.

#include <string_view>

#include "ffi/JsonWriter.h"

namespace velmarin::native {

// A success whose data `write_data(JsonWriter&)` writes. A text that is not UTF-8 throws
// InvalidUtf8 out of it; the entry point's boundary answers fallback_answer() then.
template <class WriteData>
JsonWriter success_answer(WriteData&& write_data) {
    JsonWriter out;
    out.begin_object().key("success").boolean(true).key("data");
    write_data(out);
    out.key("error").null().end_object();
    return out;
}

// A failure with `message`; a message that is not UTF-8 gives fallback_answer().
JsonWriter failure_answer(std::string_view message);

// The shorter answer when an envelope cannot be written: {"success":false,"error":"<the writer's
// message>"}, with no "data" key. The message is the writer's own ASCII text, still escaped.
JsonWriter fallback_answer(const InvalidUtf8& error);

// The answer as a new NUL-terminated string owned by the caller (velmarin_free_string releases
// it), handed over without a copy. Never NULL: the writer holds no NUL byte, so the whole answer
// always crosses.
char* string_to_c_char(JsonWriter&& answer);

}  // namespace velmarin::native
