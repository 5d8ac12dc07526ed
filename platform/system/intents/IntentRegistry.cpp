/*
 * Looks up registered intents by name. parameters copies an entry's declared list, and make checks
 * a set of values against that list before calling the entry's builder.
 */
#include "system/intents/IntentRegistry.h"

#include "system/UnicodeText.h"

namespace velmarin::intents {

std::vector<IntentParameter> IntentRegistry::parameters(const std::string& name) const {
    auto found = entries_.find(name);
    // An unknown name gives an empty list, so readArguments refuses every key=value word for it.
    return found == entries_.end() ? std::vector<IntentParameter>{} : found->second.parameters;
}

Expected<AnyIntent> IntentRegistry::make(const std::string& name, const ParameterValues& values) const {
    auto found = entries_.find(name);
    if (found == entries_.end()) return fail("unknown", "không có lệnh nào tên \"" + platform::cutForMessage(name) + "\"");
    const auto& declared = found->second.parameters;
    // First, every key supplied must be declared.
    for (const auto& [key, value] : values) {
        bool known = false;
        for (const auto& parameter : declared) known = known || parameter.name == key;
        if (!known) return fail("parameter", name + " không có tham số " + platform::cutForMessage(key));
    }
    // Next, every declared parameter must be present, holding the variant alternative its type
    // asks for. Map keys are unique, so no parameter can appear twice.
    for (const auto& parameter : declared) {
        auto value = values.find(parameter.name);
        if (value == values.end()) return fail("parameter", "thiếu tham số " + parameter.name);
        const bool typed = parameter.type == ParameterType::text ? std::holds_alternative<std::string>(value->second)
                                                            : std::holds_alternative<std::int64_t>(value->second);
        if (!typed) return fail("parameter", "tham số " + parameter.name + " sai kiểu");
    }
    // The intent's own check runs only after the types are known to match, so it can read each
    // value as its declared type. Any reason it returns refuses the values.
    if (found->second.invalid)
        if (auto why = found->second.invalid(values)) return fail("parameter", *why);
    // The builder calls the intent's fromParameters and wraps the result as an AnyIntent.
    return found->second.make(values);
}

}  // namespace velmarin::intents
