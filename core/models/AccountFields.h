#pragma once
// AccountFields: the bounds of what a new account may carry, as a server keeps them: a display name of
// at most 50 characters (settings and the sections print it in one line), an e-mail address of at most
// 254 (the longest a mail system delivers to) and a password of at most 128. Characters are the ones a
// learner sees (a Vietnamese letter with its tone mark is one). Checked before anything is sent, so the
// learner reads the reason in Vietnamese at once.
// Thread safety: pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

inline constexpr std::size_t kMaxNameLength = 50;
inline constexpr std::size_t kMaxEmailLength = 254;
inline constexpr std::size_t kMaxPasswordLength = 128;

// The first field past its bound, said in Vietnamese ("Tên tối đa 50 ký tự"); none when all fit.
std::optional<std::string> registrationFieldProblem(std::string_view email, std::string_view password,
                                                    std::string_view name);

}  // namespace velmarin
