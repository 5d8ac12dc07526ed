/*
 * Implements percent-encoding and HTML escaping. Both percent encoders share encodeWhere, which
 * copies each byte the predicate leaves alone and writes every other byte as the mark followed by
 * two upper-case hex digits.
 */
#include "system/TextEscaping.h"

namespace velmarin::platform {

namespace {

bool isAsciiAlphanumeric(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

template <class Escaped>
std::string encodeWhere(std::string_view text, Escaped escaped, char mark) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (!escaped(c)) {
            out += static_cast<char>(c);
        } else {
            out += mark;
            // The high nibble comes first, so '/' (0x2F) becomes %2F and a space (0x20) becomes
            // %20.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string percentEncode(std::string_view text, std::string_view kept, char mark) {
    const auto escaped = [kept](unsigned char c) {
        // Only ASCII letters, digits and bytes listed in `kept` stay as they are. Every UTF-8 lead
        // and continuation byte is therefore escaped unless `kept` names it.
        return !isAsciiAlphanumeric(c) && kept.find(static_cast<char>(c)) == std::string_view::npos;
    };
    return encodeWhere(text, escaped, mark);
}

std::string percentEncodeWhere(std::string_view text, bool (*escaped)(unsigned char byte), char mark) {
    return encodeWhere(text, escaped, mark);
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace velmarin::platform
