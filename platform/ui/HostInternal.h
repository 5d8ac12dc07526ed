#pragma once
// What the host keeps per identity between renders, and what a resolve pass carries down the tree.
// Internal to the UI layer (Host.cpp, HostEvents.cpp). Main actor only.

#include <optional>
#include <set>
#include <typeindex>
#include <vector>

#include "runtime/RunLoop.h"
#include "ui/Host.h"

namespace velmarin::ui {

struct Host::Record {
    std::uint64_t seen = 0;
    bool appeared = false;
    std::type_index stateType = typeid(void);
    std::unique_ptr<StateBox> state;
    std::vector<AnyValue> changeValues, feedbackValues, animationValues, taskIds;
    std::vector<runtime::CancellationToken> tasks;
    std::vector<std::function<void()>> onDisappear;
    std::optional<Transition> transition;
    std::vector<View> pushed;
    std::vector<Binding<bool>> destinations;  // a navigation stack's flag-shown screens, in order
    ImagePhase phase = ImagePhase::empty;
    runtime::TimerHandle longPress;
    bool pressing = false;  // a long press is under way: its pressing callback last heard true
    std::function<void(bool)> pressingChanged;  // that callback, told the end when the view goes away
    bool dragging = false;
    std::optional<double> rotation;
    std::optional<Animation> repeatingRotation;
    // A tab view: the tabs shown once (their state is kept), whether its "more" list is up, and the
    // selection it last showed (an outside change of selection closes the list).
    std::set<std::size_t> visitedTabs;
    bool moreList = false;
    std::optional<std::size_t> lastSelected;
    // A lazy list: the first row in view and how many rows fit, as the page last told.
    std::size_t lazyFirst = 0;
    std::size_t lazyVisible = Host::kLazyVisibleRows;
};

struct Host::Context {
    EnvironmentValues values;
    std::shared_ptr<const ButtonStyle> buttonStyle;
    bool covered = false;
    // The enclosing navigation stack's destinations shown by flag, collected while its screens resolve.
    std::vector<std::pair<Binding<bool>, std::shared_ptr<const View>>>* destinations = nullptr;
};

namespace detail {
// The host that last rendered or dispatched: environment<T>() reads it outside a render.
Host*& activeHost();
}  // namespace detail

}  // namespace velmarin::ui
