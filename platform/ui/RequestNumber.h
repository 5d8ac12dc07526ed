#pragma once
// requestNumber: the number a page gives each request of its microphone or its camera (the query value
// "r"), by which the answer finds the request it answers: a whole number from 1 up, nothing else.
// Thread safety: pure.

#include <cstdint>
#include <optional>

namespace httplib {
struct Request;
}

namespace velmarin::ui {

std::optional<std::uint64_t> requestNumber(const httplib::Request& request);

}  // namespace velmarin::ui
