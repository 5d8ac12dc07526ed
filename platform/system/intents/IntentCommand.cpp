#include "system/intents/IntentCommand.h"

#include <cerrno>
#include <charconv>
#include <cstdint>

namespace velmarin::intents {
namespace {

Expected<ParameterValue> readValue(const IntentParameter& parameter, const std::string& text) {
    if (parameter.type == ParameterType::text) {
        if (text.empty()) return fail("parameter", parameter.name + " is empty");
        if (text.size() > kMaxTextBytes)
            return fail("parameter", parameter.name + " is longer than " + std::to_string(kMaxTextBytes) + " bytes");
        return ParameterValue{text};
    }
    std::int64_t number = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;  // from_chars takes "-" but not "+"
    auto [end, error] = std::from_chars(first, last, number);
    if (error == std::errc::result_out_of_range) return fail("parameter", parameter.name + " is out of range: " + text);
    if (error != std::errc() || end != last || first == last)
        return fail("parameter", parameter.name + " is not a number: " + text);
    return ParameterValue{number};
}

Expected<ParameterValues> readArguments(const std::vector<IntentParameter>& declared, const std::vector<std::string>& words) {
    ParameterValues values;
    for (const auto& word : words) {
        const auto equals = word.find('=');
        if (equals == std::string::npos || equals == 0) return fail("parameter", "expected key=value, got \"" + word + "\"");
        const std::string key = word.substr(0, equals);
        const IntentParameter* parameter = nullptr;
        for (const auto& candidate : declared)
            if (candidate.name == key) parameter = &candidate;
        if (!parameter) return fail("parameter", "unknown parameter " + key);
        if (values.contains(key)) return fail("parameter", "parameter " + key + " given twice");
        auto value = readValue(*parameter, word.substr(equals + 1));
        if (!value) return tl::unexpected(value.error());
        values.emplace(key, std::move(*value));
    }
    return values;
}

}  // namespace

int runIntentCommand(const IntentRegistry& registry, const std::vector<std::string>& arguments, const IntentCommandIO& io) {
    if (arguments.empty()) {
        io.err << "intent: name an intent: intent NAME key=value…\n";
        return 2;
    }
    const std::string& name = arguments.front();
    if (!registry.contains(name)) {
        io.err << "intent: no intent named " << name << "\n";
        return 2;
    }
    auto values = readArguments(registry.parameters(name), {arguments.begin() + 1, arguments.end()});
    if (!values) {
        io.err << "intent " << name << ": " << values.error().message << "\n";
        return 2;
    }
    auto intent = registry.make(name, *values);
    if (!intent) {
        io.err << "intent " << name << ": " << intent.error().message << "\n";
        return 2;
    }
    const IntentResult result = intent->perform();
    if (result.dialog) io.out << *result.dialog << "\n";
    if (result.value) io.out << *result.value << "\n";
    if (result.openURL) {
        auto opened = io.openURL ? io.openURL(*result.openURL) : fail("unavailable", "no URL opener");
        if (!opened) {
            io.err << "intent " << name << ": could not open " << *result.openURL << ": " << opened.error().message << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace velmarin::intents
