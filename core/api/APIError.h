#pragma once
// APIError: the one error of every study-server call, and APIResult<T>, what every call answers.
//   transport  the request failed on its way (refused, timed out, not HTTP); carries a message
//   http       the server answered outside 200..299; carries the status and at most the first 300
//              characters of the body ("" when the body is not UTF-8)
//   decoding   a 2xx answer did not decode into the expected record; carries a message
//   encoding   the request itself could not be written (a text that is not UTF-8, a number that is
//              not finite); nothing was sent. It is not a server failure, and its text is the
//              encoder's own message with no prefix.
// Thread safety: a value.

#include <cstdint>
#include <string>

#include <tl/expected.hpp>

namespace velmarin {

class APIError {
public:
    enum class Kind { transport, http, decoding, encoding };

    static APIError transport(std::string message) { return {Kind::transport, 0, std::move(message)}; }
    static APIError http(std::int64_t status, std::string bodyExcerpt) { return {Kind::http, status, std::move(bodyExcerpt)}; }
    static APIError decoding(std::string message) { return {Kind::decoding, 0, std::move(message)}; }
    static APIError encoding(std::string message) { return {Kind::encoding, 0, std::move(message)}; }

    Kind kind() const { return kind_; }
    // The HTTP status of an `http` error; 0 for the other kinds.
    std::int64_t status() const { return status_; }
    // The message of transport, decoding and encoding; the body excerpt of http.
    const std::string& message() const { return message_; }
    const std::string& body() const { return message_; }

    // The text shown to the learner: "Lỗi kết nối: …", "Lỗi <status>: …" or "Lỗi dữ liệu: …".
    std::string errorDescription() const;

    friend bool operator==(const APIError&, const APIError&) = default;

private:
    APIError(Kind kind, std::int64_t status, std::string message)
        : kind_(kind), status_(status), message_(std::move(message)) {}

    Kind kind_;
    std::int64_t status_;
    std::string message_;
};

template <class T>
using APIResult = tl::expected<T, APIError>;

// The first `limit` user-perceived characters of `body`, or "" when it is not valid UTF-8.
// A base character keeps the combining marks, variation selectors, emoji modifiers and zero-width
// joins that follow it, and CR LF counts as one, so a cut never splits a Vietnamese letter from its
// tone mark.
std::string bodyExcerpt(const std::string& body, std::size_t limit = 300);

}  // namespace velmarin
