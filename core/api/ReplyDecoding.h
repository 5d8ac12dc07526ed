#pragma once
// decodeReply: the step every call of the server client ends with, between the bytes the study server
// answered and the record the caller gets. Outside 200..299 is APIError::http with an excerpt of the
// body and nothing decoded; otherwise the whole body must be JSON (read with the nesting bound) and
// decode as the expected record, else APIError::decoding. Nothing a reply holds makes it throw.
// Thread safety: pure functions.

#include <string>
#include <utility>
#include <vector>

#include "api/VelmarinAPI.h"
#include "system/BoundedJson.h"

namespace velmarin {

// nlohmann's messages open with "[json.exception.parse_error.101] "; the learner needs none of that.
inline std::string withoutExceptionTag(const std::string& text) {
    if (!text.empty() && text.front() == '[') {
        auto end = text.find("] ");
        if (end != std::string::npos) return text.substr(end + 2);
    }
    return text;
}

template <class Read>
auto decodeReply(const APIResult<VelmarinAPI::Reply>& reply, Read read)
    -> APIResult<decltype(read(std::declval<const Json&>()))> {
    if (!reply) return tl::unexpected(reply.error());
    if (reply->status < 200 || reply->status > 299)
        return tl::unexpected(APIError::http(reply->status, bodyExcerpt(reply->body)));
    auto parsed = platform::parseBounded<Json>(reply->body);
    if (!parsed) return tl::unexpected(APIError::decoding("JSON không hợp lệ: " + withoutExceptionTag(parsed.error())));
    try {
        return read(*parsed);
    } catch (const wire::DecodeError& error) {
        return tl::unexpected(APIError::decoding(wire::describe(error)));
    } catch (const Json::exception& error) {
        return tl::unexpected(APIError::decoding("JSON không hợp lệ: " + withoutExceptionTag(error.what())));
    }
}

// The reader of a list of records, each read by T::fromJson.
template <class T>
auto listOf() {
    return [](const Json& json) { return wire::readList<T>(json, T::fromJson); };
}

}  // namespace velmarin
