#pragma once
// JLPTLevel: the five levels of the Japanese-Language Proficiency Test, N5 (the first a learner takes)
// to N1. Cards, saved items, exams and the server carry a level as its raw text ("N5" … "N1"), which
// is what every stored file and wire format holds; this type names the levels and their order where
// the program itself picks or lists them.
// Thread safety: plain values and pure functions.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

enum class JLPTLevel { n5, n4, n3, n2, n1 };

// N5 first: the order the screens list the levels in.
inline constexpr std::array<JLPTLevel, 5> kAllJLPTLevels{JLPTLevel::n5, JLPTLevel::n4, JLPTLevel::n3, JLPTLevel::n2,
                                                         JLPTLevel::n1};
// A new learner's level, and the level of a card that arrives without one.
inline constexpr JLPTLevel kDefaultJLPTLevel = JLPTLevel::n5;

// "N5" … "N1".
constexpr std::string_view rawValue(JLPTLevel level) {
    switch (level) {
        case JLPTLevel::n5: return "N5";
        case JLPTLevel::n4: return "N4";
        case JLPTLevel::n3: return "N3";
        case JLPTLevel::n2: return "N2";
        case JLPTLevel::n1: return "N1";
    }
    return "N5";
}
inline std::string levelText(JLPTLevel level) { return std::string(rawValue(level)); }

// The level a raw text names, exactly "N5" … "N1"; none for any other text (a hand-edited settings
// file, a damaged record), which is then never printed as though it were a level.
constexpr std::optional<JLPTLevel> jlptLevel(std::string_view raw) {
    for (JLPTLevel level : kAllJLPTLevels)
        if (rawValue(level) == raw) return level;
    return std::nullopt;
}

}  // namespace velmarin
