/*
 * Turns command-line words into one intent run. readArguments splits each key=value word, matches
 * the key to a declared parameter, and parses the value by its type with readValue.
 * runIntentCommand then has the registry build the intent, which also catches missing parameters
 * and the intent's own objections. It performs the intent and sends the result to out, announce
 * and openURL. Anything refused before perform gives status 2, a URL that cannot be opened gives
 * 1, and anything else gives 0.
 */
#include "system/intents/IntentCommand.h"

#include <cerrno>
#include <charconv>
#include <cstdint>

#include "system/UnicodeText.h"

namespace velmarin::intents {
namespace {

// A text value's limit counts bytes, not characters.
Expected<ParameterValue> readValue(const IntentParameter& parameter, const std::string& text) {
    if (parameter.type == ParameterType::text) {
        if (text.empty()) return fail("parameter", parameter.name + " đang trống");
        if (text.size() > kMaxTextBytes)
            return fail("parameter", parameter.name + " dài quá " + std::to_string(kMaxTextBytes) + " byte");
        return ParameterValue{text};
    }
    std::int64_t number = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // "+42" reads as 42. A lone "+" leaves nothing to parse and is refused below.
    if (first != last && *first == '+') ++first;  // from_chars takes "-" but not "+"
    auto [end, error] = std::from_chars(first, last, number);
    // A number such as 9223372036854775808, one past the largest int64_t, gets its own message
    // instead of "not a number".
    if (error == std::errc::result_out_of_range)
        return fail("parameter", parameter.name + " vượt giới hạn số 64 bit: \"" + platform::cutForMessage(text) + "\"");
    // Trailing characters ("12a"), leading spaces and empty text all fail here.
    if (error != std::errc() || end != last || first == last)
        return fail("parameter", parameter.name + " không phải là số: \"" + platform::cutForMessage(text) + "\"");
    return ParameterValue{number};
}

Expected<ParameterValues> readArguments(const std::vector<IntentParameter>& declared, const std::vector<std::string>& words) {
    ParameterValues values;
    for (const auto& word : words) {
        // The split is at the first '=', so a value may itself contain '=': "note=a=b" gives key
        // "note" and value "a=b". "key=" hands an empty value to readValue, which refuses it for
        // either type.
        const auto equals = word.find('=');
        if (equals == std::string::npos || equals == 0)
            return fail("parameter", "cần dạng khoá=giá trị, nhận được \"" + platform::cutForMessage(word) + "\"");
        const std::string key = word.substr(0, equals);
        const IntentParameter* parameter = nullptr;
        for (const auto& candidate : declared)
            if (candidate.name == key) parameter = &candidate;
        if (!parameter) return fail("parameter", "không có tham số " + platform::cutForMessage(key));
        // A repeated key is refused even when both values are the same.
        if (values.contains(key)) return fail("parameter", "tham số " + key + " có hai lần");
        auto value = readValue(*parameter, word.substr(equals + 1));
        if (!value) return tl::unexpected(value.error());
        values.emplace(key, std::move(*value));
    }
    // Missing parameters are not checked here; make refuses them.
    return values;
}

}  // namespace

int runIntentCommand(const IntentRegistry& registry, const std::vector<std::string>& arguments, const IntentCommandIO& io) {
    if (arguments.empty()) {
        io.err << "velmarin intent: hãy nêu tên một lệnh: velmarin intent TÊN khoá=giá_trị…\n";
        return 2;
    }
    const std::string& name = arguments.front();
    if (!registry.contains(name)) {
        io.err << "velmarin intent: không có lệnh nào tên \"" << platform::cutForMessage(name) << "\"\n";
        return 2;
    }
    auto values = readArguments(registry.parameters(name), {arguments.begin() + 1, arguments.end()});
    if (!values) {
        io.err << "velmarin intent " << name << ": " << values.error().message << "\n";
        return 2;
    }
    // make checks the names and types again, requires every declared parameter, and applies the
    // intent's own validity check.
    auto intent = registry.make(name, *values);
    if (!intent) {
        io.err << "velmarin intent " << name << ": " << intent.error().message << "\n";
        return 2;
    }
    // The intent is performed on the calling thread.
    const IntentResult result = intent->perform();
    if (result.dialog) io.out << *result.dialog << "\n";
    if (result.value) io.out << *result.value << "\n";
    // The dialog is always printed, but it goes to announce only when no URL follows.
    if (result.dialog && !result.openURL && io.announce) io.announce(intent->title(), *result.dialog);
    if (result.openURL) {
        // With no openURL handler, a URL result counts as failed and gives status 1, after the
        // dialog and value have already been printed.
        auto opened = io.openURL ? io.openURL(*result.openURL) : fail("unavailable", "không có chương trình mở liên kết");
        if (!opened) {
            io.err << "velmarin intent " << name << ": không mở được " << *result.openURL << ": " << opened.error().message << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace velmarin::intents
