/*
 * Parses the request's "r" query value as a whole number of at least 1, or gives nothing.
 */
#include "ui/RequestNumber.h"

#include <charconv>
#include <string>

#include <httplib.h>

namespace velmarin::ui {

std::optional<std::uint64_t> requestNumber(const httplib::Request& request) {
    const std::string text = request.get_param_value("r");
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Text that is empty, signed, padded, too large for 64 bits, followed by anything, or zero is
    // refused.
    if (error != std::errc() || end != text.data() + text.size() || number == 0) return std::nullopt;
    return number;
}

}  // namespace velmarin::ui
