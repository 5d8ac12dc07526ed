#pragma once
// PitchAccent: the Tokyo pitch-accent model of a Japanese word. A kana text splits into morae (a kana,
// or a kana with the small kana after it; っ, ん and ー are morae of their own; anything that is not
// kana is dropped). The pitch number (the mora after which the pitch falls, 0 for none) comes from a
// caller's override, else from the homophone table, else from the common-word table, else 0 (flat);
// the pattern, each mora's high or low pitch, the kernel and the pitch of a following particle
// follow from it. Three read-only tables, built once; every function is pure: any thread.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

enum class PitchPatternType { heiban, atamadaka, nakadaka, odaka };

std::string_view rawValue(PitchPatternType type);
std::optional<PitchPatternType> pitchPatternType(std::string_view raw);

struct MoraInfo {
    std::string mora;
    char pitch = 'L';  // 'H' or 'L'
    bool isAccentKernel = false;
    friend bool operator==(const MoraInfo&, const MoraInfo&) = default;
};

struct PitchAccentInfo {
    PitchPatternType type = PitchPatternType::heiban;
    int pitchNumber = 0;
    std::string typeLabelVi;
    std::string typeLabelJp;
    std::string descriptionVi;
    std::vector<MoraInfo> moras;
    char particlePitch = 'H';
    std::optional<std::string> pairNoteVi;
    friend bool operator==(const PitchAccentInfo&, const PitchAccentInfo&) = default;
};

struct Homophone {
    std::string kanji;
    int pitchNumber = 0;
    PitchPatternType type = PitchPatternType::heiban;
    std::string meaningVi;
};

struct PitchAccent {
    static const std::set<std::string>& smallKana();
    static const std::map<std::string, std::vector<Homophone>>& minimalPairs();
    static const std::map<std::string, int>& commonVocabPitch();

    static std::vector<std::string> splitIntoMoras(std::string_view text);
    static PitchAccentInfo analyze(std::string_view expression, std::string_view reading,
                                   std::optional<int> overridePitchNumber = std::nullopt);
};

}  // namespace velmarin
