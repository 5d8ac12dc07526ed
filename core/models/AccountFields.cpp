/*
 * Checks the registration fields against their bounds in a fixed order: name, then e-mail, then
 * password. Lengths are grapheme counts, and only the first field that is over its bound gets a
 * message.
 */
#include "models/AccountFields.h"

#include "system/Graphemes.h"

namespace velmarin {

std::optional<std::string> registrationFieldProblem(std::string_view email, std::string_view password,
                                                    std::string_view name) {
    // Counting graphemes rather than bytes lets a 50-letter Vietnamese name with tone marks still
    // fit.
    const auto over = [](std::string_view text, std::size_t bound) { return platform::countGraphemes(text) > bound; };
    if (over(name, kMaxNameLength)) return "Tên tối đa " + std::to_string(kMaxNameLength) + " ký tự";
    if (over(email, kMaxEmailLength)) return "Email tối đa " + std::to_string(kMaxEmailLength) + " ký tự";
    if (over(password, kMaxPasswordLength)) return "Mật khẩu tối đa " + std::to_string(kMaxPasswordLength) + " ký tự";
    return std::nullopt;
}

}  // namespace velmarin
