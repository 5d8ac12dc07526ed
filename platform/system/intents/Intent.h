#pragma once
// Intent: the stand-in for the system's intents. An intent is a value type with a name, a title,
// parameters of text or integer type, whether running it opens the application, and perform(),
// which answers an optional value, an optional dialog and an optional URL for the system to open.
//
// An intent type T provides:
//     static constexpr std::string_view name;            // how the registry and the command line call it
//     static constexpr std::string_view title;
//     static constexpr bool openAppWhenRun;
//     static std::vector<IntentParameter> parameters();    // in their declared order
//     static T fromParameters(const ParameterValues&);   // every declared parameter is present
//     ParameterValues parameterValues() const;
//     IntentResult perform() const;
// AnyIntent keeps one such value with its parameters, so buttons and runners handle any intent.
// Thread safety: values; perform() runs on whichever thread the runner chooses (never assumed main).

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmarin::intents {

enum class ParameterType { text, integer };

struct IntentParameter {
    std::string name;   // e.g. "itemKey"
    std::string title;  // e.g. "Item key"
    ParameterType type = ParameterType::text;
};

using ParameterValue = std::variant<std::string, std::int64_t>;
using ParameterValues = std::map<std::string, ParameterValue>;

struct IntentResult {
    std::optional<std::string> value{};    // a result value, shown as text
    std::optional<std::string> dialog{};   // what the system says to the user
    std::optional<std::string> openURL{};  // a URL the system opens after the intent

    friend bool operator==(const IntentResult&, const IntentResult&) = default;
};

template <class T>
concept IntentType = requires(const T& intent, const ParameterValues& values) {
    { T::name } -> std::convertible_to<std::string_view>;
    { T::title } -> std::convertible_to<std::string_view>;
    { T::openAppWhenRun } -> std::convertible_to<bool>;
    { T::parameters() } -> std::same_as<std::vector<IntentParameter>>;
    { T::fromParameters(values) } -> std::same_as<T>;
    { intent.parameterValues() } -> std::same_as<ParameterValues>;
    { intent.perform() } -> std::same_as<IntentResult>;
};

class AnyIntent {
public:
    template <IntentType T>
    static AnyIntent of(T intent) {
        AnyIntent any;
        any.name_ = std::string(T::name);
        any.title_ = std::string(T::title);
        any.openAppWhenRun_ = T::openAppWhenRun;
        any.values_ = intent.parameterValues();
        any.perform_ = [intent = std::move(intent)] { return intent.perform(); };
        return any;
    }

    const std::string& name() const { return name_; }
    const std::string& title() const { return title_; }
    bool openAppWhenRun() const { return openAppWhenRun_; }
    const ParameterValues& values() const { return values_; }
    IntentResult perform() const { return perform_(); }

private:
    std::string name_, title_;
    bool openAppWhenRun_ = false;
    ParameterValues values_;
    std::function<IntentResult()> perform_;
};

}  // namespace velmarin::intents
