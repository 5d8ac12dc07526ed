#pragma once
// View: a value describing part of a screen, built by a component's body() each render: a node (a stack,
// a text, a button …) with its children and its modifiers, kept in the order they were applied, as
// the platform's declarative views keep them. Nodes are shared, never changed after the host has
// resolved them; handlers in them run on the main actor when the host dispatches an event.
//
// Components are plain structs with a const body(): `View body() const`, or `View body(State&) const`
// with a nested `struct State` that the host keeps per identity (position plus explicit ids) from the
// view's appearance to its disappearance. Give every member a default initializer ({}), so callers
// can use designated initializers: `RatingBar{.compact = true, .onRate = rate}`.
// Thread safety: main actor only.

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/Cancellation.h"
#include "runtime/Task.h"
#include "system/Error.h"
#include "ui/Binding.h"
#include "ui/NodeData.h"
#include "ui/Style.h"

namespace velmarin::ui {

class View;
class Host;

enum class BuiltinButtonStyle { automatic, plain, bordered, borderedProminent, glass, glassProminent };
enum class PickerStyle { automatic, segmented, menu };
enum class KeyPhase { down, repeat, up };
enum class KeyPressResult { handled, ignored };
enum class PresentationDetent { medium, large };
enum class ToolbarPlacement { automatic, cancellationAction };
enum class HorizontalEdge { leading, trailing };
// What assistive technology hears of a control's state: a button that is on or chosen (a chip, a
// sidebar row) is selected; one that could be but is not says it is a toggle. A control that is not
// enabled takes no tap, but unlike a disabled one keeps the keyboard's focus where it stands (an
// answer's option once it is answered, which the learner's keys were on). A message telling that something
// failed (an error under a form's button) is an alert: read out as it appears, and brought into view where
// it appears, its scroll views scrolling just enough, so a failed tap is never answered by nothing in view.
enum class AccessibilityTraits : unsigned { none = 0, isSelected = 1, isToggle = 2, notEnabled = 4, isAlert = 8 };

// A custom pressed-state look of buttons, the platform's button style protocol.
class ButtonStyle {
public:
    virtual ~ButtonStyle() = default;
    virtual View makeBody(View label, bool isPressed) const = 0;
};

// What a screen advertises for continuing elsewhere (the platform's user activity): filled by the
// screen's update closure each time the host refreshes it. Nothing leaves the process.
struct UserActivity {
    std::string title;
    std::map<std::string, std::variant<std::string, std::int64_t>> userInfo;
    bool isEligibleForHandoff = false;
};

// A drag's state: how far it moved from where it began, and (for a located drag) where the finger is,
// in the view's own points from its top-left corner.
struct DragValue {
    double translationX = 0, translationY = 0;
    double locationX = 0, locationY = 0;
};

// How the page inks a located drag's stroke under the finger itself, as it comes, without waiting for the
// host: a polyline through the locations the host is sent, in this colour and stroke style. The view
// draws the stroke it keeps from those locations in the same style; each render that answers the release
// takes the page's ink away.
struct DragInk {
    Color color;
    StrokeStyle style;
};

// Scrolls a ScrollView to the child with an explicit id; handed out by ScrollViewReader. Without an
// anchor the child is brought just into view; with one, that point of it is lined up with the same point
// of the scroll view (its vertical part: top, centre, bottom). Each call scrolls, also to the id before.
class ScrollProxy {
public:
    explicit ScrollProxy(Host* host = nullptr) : host_(host) {}
    void scrollTo(const std::string& id, std::optional<Alignment> anchor = std::nullopt) const;

private:
    Host* host_;
};

namespace mod {
struct FontMod { Font font; };
struct Foreground { Color color; };
struct Tracking { double points; };
struct LineLimit { std::optional<int> lines; };
struct MinimumScaleFactor { double factor; };
// A picture fills its frame, keeping its proportions; what overflows is cropped (the default fits it inside).
struct ScaledToFill {};
struct FixedSize {};  // the view keeps its ideal size: it neither wraps nor shrinks
struct MultilineTextAlignment { TextAlignment alignment; };
struct Padding { Edges edges; double length; };  // length NaN: the platform's default, 16
// Every field starts empty so a frame reads like the platform's: `.frame({.maxWidth = infinity})`.
struct Frame {
    std::optional<double> width{}, height{}, minWidth{}, maxWidth{}, minHeight{}, maxHeight{};
    Alignment alignment{};
};
struct Background { std::shared_ptr<const View> content; Alignment alignment; bool ignoresSafeArea = false; };
struct Overlay { std::shared_ptr<const View> content; Alignment alignment; };
// What the view gives way to when one of `keys` goes down (see View::upcoming).
struct Upcoming { std::shared_ptr<const View> content; std::vector<std::string> keys; };
struct ClipShape { Shape shape; };
struct ShadowMod { Color color; double radius, x, y; };
struct Opacity { double value; };
struct Offset { double x, y; };
struct Scale { double x, y; Alignment anchor; };
struct Rotation { double degrees; Alignment anchor; };
struct Rotation3D { double degrees, axisX, axisY, axisZ, perspective; Alignment anchor; };
struct GlassEffect { Glass glass; Shape shape; };
struct Tint { Color color; };
struct Disabled { bool disabled; };
struct Id { std::string value; };
struct AccessibilityLabel { std::string text; };
struct AccessibilityHint { std::string text; };
struct AccessibilityIdentifier { std::string text; };
struct AccessibilityHidden { bool hidden; };
struct AccessibilityTraitsMod { AccessibilityTraits traits; };
// The appearance the view and everything inside it are drawn in, whatever the window's.
struct ColorSchemeMod { ColorScheme scheme; };
struct ContentShape { Shape shape; };
struct ButtonStyleMod { BuiltinButtonStyle builtin; std::shared_ptr<const ButtonStyle> custom; };
struct PickerStyleMod { PickerStyle style; };
struct KeyboardShortcut { std::string key; std::vector<std::string> modifiers; };
struct SensoryFeedback { Feedback feedback; AnyValue trigger; };
struct OnTap { int count; std::function<void()> action; };
// A press that moves more than maximumDistance points (a drag) ends without firing, as on the platform.
struct OnLongPress { double minimumDuration; std::function<void()> action; std::function<void(bool)> pressing; double maximumDistance = 10; };
struct Drag { double minimumDistance; std::function<void(DragValue)> changed; std::function<void(DragValue)> ended; };
// A drag of minimum distance 0 in the view's own points: the press starts it at once (a tap is a drag of
// one location), `changed` hears every location the page saw, in order, `ended` the release. With `ink`
// the page draws the stroke under the finger before the host's answer comes (see DragInk).
struct LocatedDrag {
    std::function<void(DragValue)> changed;
    std::function<void(DragValue)> ended;
    std::optional<DragInk> ink;
};
struct OnKeyPress { std::vector<std::string> keys; std::vector<KeyPhase> phases; std::function<KeyPressResult(const std::string&, KeyPhase)> action; };
struct Focused { Binding<bool> isFocused; };
struct OnSubmit { std::function<void()> action; };
struct OnAppear { std::function<void()> action; };
struct OnDisappear { std::function<void()> action; };
struct TaskMod { AnyValue id; std::function<runtime::Task<void>(runtime::CancellationToken)> start; };
struct OnChange { AnyValue value; std::function<void(const AnyValue& old, const AnyValue& now)> action; bool initial; };
struct AnimationMod { std::optional<Animation> animation; AnyValue value; };
struct TransitionMod { Transition transition; };
struct MatchedGeometry { std::string id; std::string nameSpace; };
struct Sheet { Binding<bool> isPresented; std::shared_ptr<const View> content; std::vector<PresentationDetent> detents; std::function<void()> onDismiss; };
struct Alert {
    std::string title;
    Binding<bool> isPresented;
    std::vector<View> actions;  // buttons; a tap runs the action and dismisses
    std::string message;
};
struct NavigationDestination { Binding<bool> isPresented; std::shared_ptr<const View> content; };
struct NavigationTitle { std::string title; };
struct Toolbar { std::vector<View> items; ToolbarPlacement placement = ToolbarPlacement::automatic; };
struct TabItem { std::string title; std::string symbol; };
// A tab view drawn on regular width as a sidebar (content resolved only then) beside the selected tab,
// in place of its tab bar: the tabs are the same views either way, so their state survives the change.
struct TabSidebar { std::shared_ptr<const View> content; double minWidth, idealWidth, maxWidth; bool shown = false; };
// A line that belongs to a tab view's bar: drawn over it, with it (resolved only then), on every tab.
struct TabAccessory { std::shared_ptr<const View> content; bool shown = false; };
struct Tag { AnyValue value; };
struct ScrollTarget { std::string id; };
struct UserActivityMod { std::string type; bool isActive; std::function<void(UserActivity&)> update; };
struct InteractiveDismissDisabled { bool disabled; };
// A width that is a share of the width offered (a progress bar's fill): width × fraction, 0 to 1.
struct RelativeWidth { double fraction; };
// An animated effect of a named symbol: a repeating variable-colour pulse while active, or the
// replacement of one symbol by another when it changes.
enum class SymbolEffectKind { variableColorIterative, replace };
struct SymbolEffect { SymbolEffectKind kind; bool isActive; };
// Buttons a row reveals when swiped from `edge`; a full swipe runs the first of them at once.
struct SwipeActions { HorizontalEdge edge; bool allowsFullSwipe; std::vector<View> buttons; };
// Buttons shown in a menu over the view on a secondary click or a long press.
struct ContextMenu { std::vector<View> items; };
// What the view hands over, as plain text, when it is dragged out (to another field or program).
struct Draggable { std::string text; };
// Pulling the scroll view down past its top runs `action`; the spinner stays until it returns.
struct Refreshable { std::function<runtime::Task<void>()> action; };
// A screen that takes the whole window for a while (a paper being answered): the tab bar of the tab
// view it is shown in stays away while it is shown, the "more" tab with it.
struct TabBarHidden { bool hidden; };
// How the view changes where the window is short (the vertical size class compact: a phone held
// sideways), each page by its own height: for the box it follows in the chain, the minimum height, the
// padding on `paddingEdges` and the spacing between its children; a text's size (`fontSize`, points); a
// stack's children laid out in `columns` columns (one: a row's children one under another); or the view
// not shown at all.
struct CompactHeight {
    std::optional<double> minHeight{}, padding{}, spacing{}, fontSize{};
    Edges paddingEdges = Edges::all;
    int columns = 0;
    bool hidden = false;
};
// The view is brought into view where it appears, its scroll view scrolling just enough to show it
// whole (clear of the fade at the edge), and again whenever what it says changes: what a tap made
// appear below the fold (an answer's explanation, a looked-up word's entry) is seen at any size.
struct RevealOnAppear {};
}  // namespace mod

using Modifier = std::variant<
    mod::FontMod, mod::Foreground, mod::Tracking, mod::LineLimit, mod::MinimumScaleFactor, mod::ScaledToFill, mod::FixedSize,
    mod::MultilineTextAlignment, mod::Padding, mod::Frame, mod::Background, mod::Overlay, mod::ClipShape,
    mod::ShadowMod, mod::Opacity, mod::Offset, mod::Scale, mod::Rotation, mod::Rotation3D, mod::GlassEffect,
    mod::Tint, mod::Disabled, mod::Id, mod::AccessibilityLabel, mod::AccessibilityHint,
    mod::AccessibilityIdentifier, mod::AccessibilityHidden, mod::AccessibilityTraitsMod, mod::ColorSchemeMod, mod::ContentShape, mod::ButtonStyleMod,
    mod::PickerStyleMod, mod::KeyboardShortcut, mod::SensoryFeedback, mod::OnTap, mod::OnLongPress, mod::Drag, mod::LocatedDrag,
    mod::OnKeyPress, mod::Focused, mod::OnSubmit, mod::OnAppear, mod::OnDisappear, mod::TaskMod, mod::OnChange,
    mod::AnimationMod, mod::TransitionMod, mod::MatchedGeometry, mod::Sheet, mod::Alert,
    mod::NavigationDestination, mod::NavigationTitle,
    mod::Toolbar, mod::TabItem, mod::TabSidebar, mod::Tag, mod::ScrollTarget, mod::UserActivityMod, mod::InteractiveDismissDisabled,
    mod::RelativeWidth, mod::SymbolEffect, mod::SwipeActions, mod::ContextMenu, mod::Draggable, mod::Refreshable,
    mod::TabBarHidden, mod::TabAccessory, mod::CompactHeight, mod::Upcoming, mod::RevealOnAppear>;

struct Node {
    Kind kind = Kind::empty;
    // What any kind may have: the words it shows or is named by (a text's, label's, button's, toggle's,
    // picker's or stepper's title, a field's placeholder, a section's header, an unavailable view's
    // title), the named symbol it shows (an image, a label, a toggle, an unavailable view), its children
    // and its modifiers in the order applied. The inspector finds nodes by the first two.
    std::string text;
    std::string symbol;
    std::vector<View> children;
    std::vector<Modifier> modifiers;
    // The kind's own data (NodeData.h): the struct of its kind, or none.
    KindData data;

    // Set by the host when it resolves the tree: identity and parent (and, in the kind's data, what the
    // kind shows of the host's state: a component's state, a lazy list's first row, a tab view's list).
    std::string key;
    const Node* parent = nullptr;
    std::uint64_t pass = 0;
    bool covered = false;  // a screen under a pushed one, or an unselected tab: kept, not shown
    bool upcoming = false;  // drawn for a press to come (View::upcoming): shown by the page, takes no event
    // A rotation changed inside a repeating animation keeps turning: the page animates it for ever.
    std::optional<Animation> repeatingRotation;

    // The kind's data; asking a node for another kind's is a bug (std::bad_variant_access).
    template <class D>
    const D& as() const { return std::get<D>(data); }
    template <class D>
    D& as() { return std::get<D>(data); }
    // The kind's data when the node is of a kind that holds it, else null.
    template <class D>
    const D* dataIf() const { return std::get_if<D>(&data); }

    template <class M>
    const M* modifier() const {
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            if (auto* m = std::get_if<M>(&*it)) return m;
        return nullptr;
    }
    template <class M>
    std::vector<const M*> modifiersOf() const {
        std::vector<const M*> found;
        for (const auto& m : modifiers)
            if (auto* typed = std::get_if<M>(&m)) found.push_back(typed);
        return found;
    }
};

// A component with view state has `View body(State&) const`; a nested type named State that body()
// does not take (an enumeration of looks, say) is only a type.
template <class C>
concept HasViewState = requires(const C& c, typename C::State& s) { c.body(s); };
template <class C>
concept ComponentType = requires(const C& c) { c.body(); } || HasViewState<C>;

template <class C>
class ComponentModelOf;

class View {
public:
    View();  // empty
    explicit View(std::shared_ptr<Node> node) : node_(std::move(node)) {}
    template <ComponentType C>
    View(C component);  // NOLINT: a component is a view

    const Node& node() const { return *node_; }
    Node& mutableNode() { return *node_; }
    std::shared_ptr<Node> shared() const { return node_; }

    // Text.
    View& font(const Font& font);
    View& foregroundStyle(const Color& color);
    View& tracking(double points);
    View& lineLimit(std::optional<int> lines);
    View& minimumScaleFactor(double factor);
    View& scaledToFill();
    View& fixedSize();
    View& multilineTextAlignment(TextAlignment alignment);
    // Layout and drawing.
    View& padding(double length = std::nan(""));
    View& padding(Edges edges, double length = std::nan(""));
    View& frame(std::optional<double> width, std::optional<double> height, Alignment alignment = {});
    View& frame(const mod::Frame& frame);
    View& frameMaxWidth(double maxWidth, Alignment alignment = {});
    // Where the window is short: `.frame({.minHeight = 380}).compactHeight({.minHeight = 0})`.
    View& compactHeight(const mod::CompactHeight& changes);
    // Scrolled into view where it appears and whenever its text changes (mod::RevealOnAppear).
    View& revealOnAppear();
    View& background(View content, Alignment alignment = {});
    View& background(const Color& color);
    View& backgroundIgnoringSafeArea(const Color& color);
    View& overlay(View content, Alignment alignment = {});
    // The view that takes this one's place when one of `keys` is pressed (the next card under the one
    // being rated): the page holds it drawn and hidden, and shows it in this view's place in the key's
    // own event, before the host has answered, so the press shows on the next frame whatever the page
    // still has under way; the host's render of the press then settles it, and a press the host does
    // not act on shows this view again; with no keys the view only holds the next one ready. Both views
    // carry an id (`.id`): the page tells by them whether the host moved on. The upcoming view is drawn, not live: it takes no taps or keys, tests and the
    // accessibility tree do not see it, and it should hold plain content (no state, appear handlers or
    // tasks: they would run for a view the learner has not been shown).
    View& upcoming(View next, std::vector<std::string> keys);
    View& clipShape(const Shape& shape);
    View& shadow(const Color& color, double radius, double x = 0, double y = 0);
    View& opacity(double value);
    View& offset(double x, double y);
    View& scaleEffect(double scale, Alignment anchor = {});
    View& rotationEffect(double degrees, Alignment anchor = {});
    View& rotation3DEffect(double degrees, double x, double y, double z, double perspective = 1, Alignment anchor = {});
    View& glassEffect(const Glass& glass, const Shape& shape);
    View& tint(const Color& color);
    View& disabled(bool disabled);
    View& id(std::string value);
    View& contentShape(const Shape& shape);
    // The width offered times `fraction` (clamped to 0…1); the height is the content's.
    View& relativeWidth(double fraction);
    View& symbolEffect(mod::SymbolEffectKind kind, bool isActive = true);
    // Accessibility.
    View& accessibilityLabel(std::string text);
    View& accessibilityHint(std::string text);
    View& accessibilityIdentifier(std::string text);
    View& accessibilityHidden(bool hidden);
    View& accessibilityAddTraits(AccessibilityTraits traits);
    // The platform's environment colour scheme for this subtree (a surface that is always dark, say).
    View& environmentColorScheme(ColorScheme scheme);
    // Controls.
    View& buttonStyle(BuiltinButtonStyle style);
    View& buttonStyle(std::shared_ptr<const ButtonStyle> style);
    template <std::derived_from<ButtonStyle> S>
    View& buttonStyle(S style) { return buttonStyle(std::shared_ptr<const ButtonStyle>(std::make_shared<const S>(std::move(style)))); }
    View& pickerStyle(PickerStyle style);
    View& keyboardShortcut(std::string key, std::vector<std::string> modifiers = {});
    // Input.
    View& onTapGesture(std::function<void()> action, int count = 1);
    // `pressing` hears true when the finger comes down and false when it lifts or moves away more
    // than `maximumDistance` points.
    View& onLongPressGesture(double minimumDuration, std::function<void()> action,
                            std::function<void(bool)> pressing = {}, double maximumDistance = 10);
    View& onDrag(double minimumDistance, std::function<void(DragValue)> changed, std::function<void(DragValue)> ended);
    // Every location of a drag in the view's own points, from the press on (see mod::LocatedDrag); with
    // `ink`, the page inks the stroke under the finger at once.
    View& onLocatedDrag(std::function<void(DragValue)> changed, std::function<void(DragValue)> ended,
                        std::optional<DragInk> ink = std::nullopt);
    View& onKeyPress(std::vector<std::string> keys, std::vector<KeyPhase> phases,
                    std::function<KeyPressResult(const std::string&, KeyPhase)> action);
    View& focused(Binding<bool> isFocused);
    View& onSubmit(std::function<void()> action);
    // Lifecycle and effects.
    View& onAppear(std::function<void()> action);
    View& onDisappear(std::function<void()> action);
    // Started at appearance (and again when id changes), cancelled at disappearance.
    View& task(std::function<runtime::Task<void>(runtime::CancellationToken)> start, AnyValue id = {});
    template <class T>
    View& onChange(const T& value, std::function<void(const T& old, const T& now)> action, bool initial = false) {
        return addModifier(mod::OnChange{
            AnyValue::of(value),
            [action](const AnyValue& old, const AnyValue& now) {
                const T* before = old.as<T>();
                action(before ? *before : *now.as<T>(), *now.as<T>());
            },
            initial});
    }
    template <class T>
    View& animation(std::optional<Animation> animation, const T& value) {
        return addModifier(mod::AnimationMod{animation, AnyValue::of(value)});
    }
    template <class T>
    View& sensoryFeedback(const Feedback& feedback, const T& trigger) {
        return addModifier(mod::SensoryFeedback{feedback, AnyValue::of(trigger)});
    }
    View& transition(const Transition& transition);
    // Rows: buttons revealed by a swipe from `edge`, the first run by a full swipe when allowed.
    View& swipeActions(HorizontalEdge edge, bool allowsFullSwipe, std::vector<View> buttons);
    View& contextMenu(std::vector<View> items);
    View& draggable(std::string text);
    View& refreshable(std::function<runtime::Task<void>()> action);
    View& matchedGeometryEffect(std::string id, std::string nameSpace);
    // Presentation and navigation.
    View& sheet(Binding<bool> isPresented, View content, std::vector<PresentationDetent> detents = {},
               std::function<void()> onDismiss = {});
    template <class T>
    View& sheet(Binding<std::optional<T>> item, std::function<View(const T&)> content) {
        auto current = item.get();
        Binding<bool> shown{[item] { return item.get().has_value(); },
                            [item](bool on) { if (!on) item.set(std::nullopt); }};
        return sheet(shown, current ? content(*current) : View());
    }
    View& alert(std::string title, Binding<bool> isPresented, std::vector<View> actions, std::string message = {});
    // Pushes `content` on the enclosing navigation stack while the flag holds; going back clears it.
    View& navigationDestination(Binding<bool> isPresented, View content);
    template <class T>
    View& navigationDestination(Binding<std::optional<T>> item, std::function<View(const T&)> content) {
        auto current = item.get();
        Binding<bool> shown{[item] { return item.get().has_value(); },
                            [item](bool on) { if (!on) item.set(std::nullopt); }};
        return navigationDestination(shown, current ? content(*current) : View());
    }
    // A sheet whose content carries this is not closed by Escape or a tap on its backdrop.
    View& interactiveDismissDisabled(bool disabled = true);
    // Advertises a user activity of `type` while the view is shown and `isActive` holds; the host
    // calls `update` on every render and keeps the result (Host::userActivities()).
    View& userActivity(std::string type, bool isActive, std::function<void(UserActivity&)> update);
    View& navigationTitle(std::string title);
    // Items on the navigation bar of the stack showing this view: at its trailing end, or, for the
    // cancellation action (a sheet's "Đóng"), at its leading end after the back button.
    View& toolbar(std::vector<View> items, ToolbarPlacement placement = ToolbarPlacement::automatic);
    View& tabItem(std::string title, std::string symbol);
    // While this view is shown in a tab, the tab bar is not drawn (the sidebar of a regular width stays).
    View& tabBarHidden(bool hidden = true);
    // On regular width a tab view shows `sidebar` (its rows select tabs) beside the selected tab, column
    // widths in points; compact width keeps the tab bar. The tabs keep their state across the change.
    View& tabViewSidebar(View sidebar, double minWidth, double idealWidth, double maxWidth);
    // A line drawn just over a tab view's bar, whatever tab is selected; it comes and goes with the bar
    // (no sidebar shows it).
    View& tabViewBottomAccessory(View accessory);
    template <class T>
    View& tag(const T& value) { return addModifier(mod::Tag{AnyValue::of(value)}); }

    View& addModifier(Modifier modifier);
    // Applies a function to this view: the form of the design system's own modifiers.
    template <class F>
    View modifier(F&& apply) const { return std::forward<F>(apply)(*this); }

private:
    std::shared_ptr<Node> node_;
};

template <class C>
class ComponentModelOf final : public ComponentModel {
public:
    explicit ComponentModelOf(C component) : component_(std::move(component)) {}
    std::type_index type() const override { return typeid(C); }
    std::unique_ptr<StateBox> makeState() const override {
        if constexpr (HasViewState<C>) return std::make_unique<StateBoxOf<typename C::State>>();
        else return nullptr;
    }
    View render(StateBox* state) const override {
        if constexpr (HasViewState<C>)
            return component_.body(static_cast<StateBoxOf<typename C::State>*>(state)->value);
        else
            return component_.body();
    }
    const C& component() const { return component_; }

private:
    C component_;
};

template <ComponentType C>
View::View(C component) : node_(std::make_shared<Node>()) {
    node_->kind = Kind::component;
    node_->data = ComponentData{.model = std::make_shared<ComponentModelOf<C>>(std::move(component)), .state = nullptr};
}

}  // namespace velmarin::ui
