#pragma once
// present: the reading screens' test of an optional text from the server: there and not empty. An
// empty text is shown as nothing, like an absent one. Thread safety: a pure function.

#include <optional>
#include <string>

namespace velmarin {

inline bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace velmarin
