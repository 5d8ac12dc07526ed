#pragma once
// Error: an expected failure as a value, returned through tl::expected<T, Error>.
// `code` is a short stable word callers may branch on ("io", "parse", "locked"); `message` is for people.

#include <string>

#include <tl/expected.hpp>

namespace velmarin {

struct Error {
    std::string code;
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Expected = tl::expected<T, Error>;

inline tl::unexpected<Error> fail(std::string code, std::string message) {
    return tl::unexpected<Error>(Error{std::move(code), std::move(message)});
}

}  // namespace velmarin
