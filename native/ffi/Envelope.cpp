/*
 * Builds the failure and fallback envelopes and hands a finished answer over as a C string; a
 * failure message that is not UTF-8 drops to the shorter fallback envelope, so writing a failure
 * never throws InvalidUtf8.
 */
#include "ffi/Envelope.h"

namespace velmarin::native {

JsonWriter failure_answer(std::string_view message) {
    try {
        JsonWriter out;
        out.begin_object().key("success").boolean(false).key("data").null().key("error").string(message).end_object();
        return out;
    } catch (const InvalidUtf8& e) {
        return fallback_answer(e);
    }
}

JsonWriter fallback_answer(const InvalidUtf8& error) {
    JsonWriter out;
    out.begin_object().key("success").boolean(false).key("error").string(error.what()).end_object();
    return out;
}

char* string_to_c_char(JsonWriter&& answer) { return answer.release(); }

}  // namespace velmarin::native
