#include "ffi/Envelope.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmarin::native {

Json single_precision(float value) {
    if (!std::isfinite(value)) return nullptr;
    // The shortest decimal of the float, read back as a double: the writer then prints that decimal.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double widened = 0;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

std::string success_text(Json data) {
    Json envelope;
    envelope["success"] = true;
    envelope["data"] = std::move(data);
    envelope["error"] = nullptr;
    return envelope_text(envelope);
}

std::string failure_text(std::string_view message) {
    Json envelope;
    envelope["success"] = false;
    envelope["data"] = nullptr;
    envelope["error"] = std::string(message);
    return envelope_text(envelope);
}

std::string envelope_text(const Json& envelope) {
    try {
        return envelope.dump();
    } catch (const nlohmann::json::exception& e) {
        return fallback_text(e.what());
    }
}

std::string fallback_text(std::string_view writer_message) {
    // The writer's message may quote the offending bytes; replacing them keeps this text JSON.
    const std::string message = Json(std::string(writer_message)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return "{\"success\":false,\"error\":" + message + "}";
}

SuccessArrayWriter::SuccessArrayWriter() : text_(R"({"success":true,"data":[)") { text_.reserve(4096); }

void SuccessArrayWriter::append(const Json& element) {
    if (!empty_) text_ += ',';
    empty_ = false;
    text_ += element.dump();
}

std::string SuccessArrayWriter::finish() && {
    text_ += R"(],"error":null})";
    return std::move(text_);
}

char* string_to_c_char(std::string_view text) noexcept {
    if (text.find('\0') != std::string_view::npos) text = {};
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) std::abort();
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

}  // namespace velmarin::native
