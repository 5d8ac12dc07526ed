#pragma once
// ExplainPrompt: the fixed instructions given to the on-device language model and the per-card prompt.
// Thread safety: pure functions.

#include <optional>
#include <string>

#include "models/CardKind.h"

namespace velmarin {

struct ExplainPrompt {
    static const std::string& instructions();

    // "Giải thích cho học viên trình độ <level>: <kind word>「<expression>」", the reading only when it
    // differs from the expression, the meaning, the Han-Viet reading only when non-empty, and the
    // Japanese example (an empty one counts) with the Vietnamese one in brackets when both are there.
    static std::string build(const std::string& expression, const std::string& reading, const std::string& meaning,
                             CardKind kind, const std::optional<std::string>& hanViet,
                             const std::optional<std::string>& exampleJa, const std::optional<std::string>& exampleVi,
                             const std::string& level);
};

}  // namespace velmarin
