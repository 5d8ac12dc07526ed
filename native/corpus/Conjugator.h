#pragma once
// Conjugator: a Japanese verb's group and its fixed list of conjugated forms, each in written form
// and in kana, decided from the expression, its reading and the part-of-speech tags.
// Invariants: every group but aru answers 15 forms in one fixed order; aru answers 11 or none.
// Thread safety: a pure function over constant tables; any number of threads at once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin::native {

enum class VerbGroup { ichidan, godan, suru, kuru, aru, iku };

// The group's name as written out: "ichidan", "godan", "suru", "kuru", "aru", "iku".
const char* group_name(VerbGroup group);

struct ConjugatedForm {
    std::string name;  // "masu", "te", "imperative", ...
    std::string expression;
    std::string reading;
};

struct ConjugationResult {
    VerbGroup group = VerbGroup::godan;
    std::vector<ConjugatedForm> forms;
};

// None when the verb cannot be conjugated: a blank expression, tags that name no verb group
// handled here, or a word without the final kana its group needs. An empty reading means the
// expression is read as written. Texts must be valid UTF-8.
std::optional<ConjugationResult> conjugate_verb(std::string_view expression, std::string_view reading,
                                                const std::vector<std::string>& tags);

}  // namespace velmarin::native
