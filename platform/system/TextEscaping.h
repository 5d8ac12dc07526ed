#pragma once
// TextEscaping: the one way text is escaped for where it is written. percentEncode writes every byte
// but ASCII letters, digits and those in `kept` as `mark` and two upper-case hex digits (RFC 3986's
// percent-encoding with the default mark; by default everything but the unreserved characters, so "+"
// and "/" are encoded and a space is %20, never "+"); percentEncodeWhere writes so the bytes a test picks
// and keeps every other (a file name that only has to lose its separators). escapeHtml writes & < > " ' as character
// references, so the text is safe in HTML or XML content and in a quoted attribute value.
// Pure functions: any thread.

#include <string>
#include <string_view>

namespace velmarin::platform {

// RFC 3986's unreserved characters besides letters and digits.
inline constexpr std::string_view kUnreservedMarks = "-._~";

std::string percentEncode(std::string_view text, std::string_view kept = kUnreservedMarks, char mark = '%');
std::string percentEncodeWhere(std::string_view text, bool (*escaped)(unsigned char byte), char mark = '%');
std::string escapeHtml(std::string_view text);

}  // namespace velmarin::platform
