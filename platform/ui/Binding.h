#pragma once
// Binding: the two values views hold of what lives elsewhere. AnyValue is a copyable, comparable value
// of any equality-comparable type (what a view watches between renders); Binding<T> reads and writes a
// value owned by view state or a model. Both are values; what they reach is main actor only.

#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

namespace velmarin::ui {

// A copyable, comparable value of any equality-comparable type: what onChange, task(id:), animation
// (value:) and sensoryFeedback(trigger:) watch between renders.
class AnyValue {
public:
    AnyValue() = default;
    template <class T>
    static AnyValue of(T value) {
        AnyValue any;
        any.type_ = &typeid(T);
        any.value_ = std::make_shared<const T>(std::move(value));
        any.equal_ = [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); };
        return any;
    }
    template <class T>
    const T* as() const { return type_ && *type_ == typeid(T) ? static_cast<const T*>(value_.get()) : nullptr; }
    bool empty() const { return !value_; }
    friend bool operator==(const AnyValue& a, const AnyValue& b) {
        if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
        return *a.type_ == *b.type_ && a.equal_(a.value_.get(), b.value_.get());
    }

private:
    const std::type_info* type_ = nullptr;
    std::shared_ptr<const void> value_;
    bool (*equal_)(const void*, const void*) = nullptr;
};

// A two-way reference to a value owned elsewhere (view state or a model), the platform's binding.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;
    explicit operator bool() const { return static_cast<bool>(get); }
};

template <class T>
Binding<T> bind(T& value) {
    return {[&value] { return value; }, [&value](T next) { value = std::move(next); }};
}
template <class T>
Binding<T> constant(T value) {
    return {[value] { return value; }, [](T) {}};
}

}  // namespace velmarin::ui
