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

// Per view kind, what the host keeps of a view between renders. A record holds the state of each
// part a view can have; a part it lacks stays at its default.

// A component's view state, made anew when another component type takes the place.
struct ComponentState {
    std::type_index type = typeid(void);
    std::unique_ptr<StateBox> box;
};

// What the lifecycle and effect modifiers watch between renders, in the order the modifiers stand.
struct EffectState {
    std::vector<AnyValue> changeValues, feedbackValues, animationValues, taskIds;
    std::vector<runtime::CancellationToken> tasks;
    std::vector<std::function<void()>> onDisappear;
    std::optional<Transition> transition;
    std::optional<double> rotation;
    std::optional<Animation> repeatingRotation;
};

// A long press or drag under way.
struct GestureState {
    runtime::TimerHandle longPress;
    bool pressing = false;  // a long press is under way: its pressing callback last heard true
    std::function<void(bool)> pressingChanged;  // that callback, told the end when the view goes away
    bool dragging = false;
    // A located drag: where its stroke began and last was, and how many locations it took.
    Point strokeStart, strokeLast;
    std::size_t strokeLocations = 0;
    bool locating = false;
};

// A navigation stack: the screens links pushed, and those shown by a destination's flag, in order.
struct NavigationStackState {
    std::vector<View> pushed;
    std::vector<Binding<bool>> destinations;
};

// A tab view: the tabs shown once (their state is kept), whether its "more" list is up, and the
// selection it last showed (an outside change of selection closes the list).
struct TabViewState {
    std::set<std::size_t> visitedTabs;
    bool moreList = false;
    std::optional<std::size_t> lastSelected;
    std::optional<std::size_t> lastOverflow;  // the overflow tab "more" last led to
};

// A lazy list: the first row in view and how many rows fit, as the page last told.
struct LazyListState {
    std::size_t first = 0;
    std::size_t visible = Host::kLazyVisibleRows;
};

// An asynchronous picture: how far its loading got, as the page last told.
struct AsyncImageState {
    ImagePhase phase = ImagePhase::empty;
};

// A geometry reader: the size each page last measured, in the order the pages first reported (none
// until one has). Each page sees the reader's content built for its own size.
struct GeometryState {
    std::vector<std::pair<std::string, Size>> pages;
};

struct Host::Record {
    std::uint64_t serial = 0;  // which record this is, never repeated in the host's life
    std::uint64_t seen = 0;
    bool appeared = false;
    ComponentState component;
    EffectState effects;
    GestureState gesture;
    NavigationStackState navigation;
    TabViewState tabs;
    LazyListState lazyList;
    AsyncImageState image;
    GeometryState geometry;
};

struct Host::Context {
    EnvironmentValues values;
    std::shared_ptr<const ButtonStyle> buttonStyle;
    bool covered = false;
    bool upcoming = false;  // drawn for a press to come (View::upcoming), not yet shown
    // The enclosing navigation stack's destinations shown by flag, collected while its screens resolve.
    std::vector<std::pair<Binding<bool>, std::shared_ptr<const View>>>* destinations = nullptr;
};

namespace detail {
// The host that last rendered or dispatched: environment<T>() reads it outside a render.
Host*& activeHost();
// The environment a component's body reads (environment()) while the resolve pass renders it.
void setRenderingValues(const EnvironmentValues* values);
}  // namespace detail

}  // namespace velmarin::ui
