#pragma once
// IntentRegistry: the intents a program offers, by name, so the command line (and, later, shortcuts)
// can build one from parameter values. make() checks the values against the declared parameters:
// each present once, of its type, nothing undeclared; then, for an intent that declares
// `static std::optional<std::string> invalid(const ParameterValues&)`, what that answers (why the
// values cannot be acted on, in Vietnamese) refuses them too, so a command line never queues them.
// Thread safety: fill on one thread before use; reading is safe from any thread afterwards.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "system/intents/Intent.h"
#include "system/Error.h"

namespace velmarin::intents {

class IntentRegistry {
public:
    template <IntentType T>
    void add() {
        Entry entry{
            T::parameters(),
            [](const ParameterValues& values) { return AnyIntent::of(T::fromParameters(values)); },
            {},
        };
        if constexpr (requires(const ParameterValues& values) { T::invalid(values); })
            entry.invalid = [](const ParameterValues& values) { return T::invalid(values); };
        entries_[std::string(T::name)] = std::move(entry);
    }

    bool contains(const std::string& name) const { return entries_.contains(name); }
    // The declared parameters of a registered intent; empty for an unknown one.
    std::vector<IntentParameter> parameters(const std::string& name) const;
    // Errors: "unknown" (no such intent), "parameter" (missing, undeclared, of the wrong type or invalid).
    Expected<AnyIntent> make(const std::string& name, const ParameterValues& values) const;

private:
    struct Entry {
        std::vector<IntentParameter> parameters;
        std::function<AnyIntent(const ParameterValues&)> make;
        std::function<std::optional<std::string>(const ParameterValues&)> invalid;  // none: any typed values
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace velmarin::intents
