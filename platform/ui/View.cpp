/*
 * Implements View's chainable modifiers. Each builder packs its arguments into one mod struct and
 * hands it to addModifier, which appends it to the node's modifier list and returns the same View
 * so calls can be chained. Any View given as content (a background, overlay, sheet, sidebar,
 * accessory or upcoming view) is moved into a shared const View, so the modifier keeps it without
 * changing it. The file also defines TextSpan's web-address test and ScrollProxy's scrolling,
 * which forwards to the host.
 */
#include "ui/View.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ui/Host.h"
#include "ui/Views.h"

namespace velmarin::ui {

// Each default-constructed View owns a fresh Node, whose kind starts as Kind::empty, so two empty
// views never share a node until one is copied.
View::View() : node_(std::make_shared<Node>()) {}

bool TextSpan::isWebAddress(std::string_view address) {
    auto startsWith = [address](std::string_view scheme) {
        if (address.size() <= scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// Copy on write: a node shared with another View (or an earlier render) is cloned before it changes.
View& View::addModifier(Modifier modifier) {
    // The clone is shallow: the copied Node's children are Views holding the same child nodes, so
    // only this node's own fields diverge. Without the clone, every View or rendered tree sharing
    // this node would also see the new modifier.
    if (node_.use_count() > 1) node_ = std::make_shared<Node>(*node_);
    // Appending keeps the order the modifiers were applied in. Node::modifier searches from the
    // back, so when a type is applied twice, the later one wins.
    node_->modifiers.push_back(std::move(modifier));
    return *this;
}

// A ScrollProxy built without a host (the default, null) does nothing when asked to scroll.
void ScrollProxy::scrollTo(const std::string& id, std::optional<Alignment> anchor) const {
    if (host_) host_->scrollTo(id, anchor);
}

View& View::font(const Font& font) { return addModifier(mod::FontMod{font}); }
View& View::foregroundStyle(const Color& color) { return addModifier(mod::Foreground{color}); }
View& View::tracking(double points) { return addModifier(mod::Tracking{points}); }
View& View::lineLimit(std::optional<int> lines) { return addModifier(mod::LineLimit{lines}); }
View& View::minimumScaleFactor(double factor) { return addModifier(mod::MinimumScaleFactor{factor}); }
View& View::scaledToFill() { return addModifier(mod::ScaledToFill{}); }
View& View::fixedSize() { return addModifier(mod::FixedSize{}); }
View& View::multilineTextAlignment(TextAlignment alignment) { return addModifier(mod::MultilineTextAlignment{alignment}); }
// The NaN default length is passed through unchanged, so the host can tell it apart from any real
// length.
View& View::padding(double length) { return addModifier(mod::Padding{Edges::all, length}); }
View& View::padding(Edges edges, double length) { return addModifier(mod::Padding{edges, length}); }
// Only width and height are set; the min and max bounds stay empty, as with the platform's fixed
// frame.
View& View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) {
    mod::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.alignment = alignment;
    return addModifier(frame);
}
View& View::frame(const mod::Frame& frame) { return addModifier(frame); }
// Only maxWidth is set, so the view may be narrower but is never wider; the width itself stays
// free.
View& View::frameMaxWidth(double maxWidth, Alignment alignment) {
    mod::Frame frame;
    frame.maxWidth = maxWidth;
    frame.alignment = alignment;
    return addModifier(frame);
}
View& View::background(View content, Alignment alignment) {
    // The content is moved into a shared const View: later changes to the caller's copy cannot
    // reach it, and copies of this modifier share it.
    return addModifier(mod::Background{std::make_shared<const View>(std::move(content)), alignment});
}
// A colour background becomes a Rectangle filled with that colour, at the default alignment,
// through the same path as a view background.
View& View::background(const Color& color) { return background(Fill(Rectangle(), color)); }
View& View::backgroundIgnoringSafeArea(const Color& color) {
    // The third field marks the background as ignoring the safe area; the alignment stays at its
    // default.
    return addModifier(mod::Background{std::make_shared<const View>(Fill(Rectangle(), color)), {}, true});
}
View& View::overlay(View content, Alignment alignment) {
    return addModifier(mod::Overlay{std::make_shared<const View>(std::move(content)), alignment});
}
View& View::upcoming(View next, std::vector<std::string> keys) {
    return addModifier(mod::Upcoming{std::make_shared<const View>(std::move(next)), std::move(keys)});
}
View& View::clipShape(const Shape& shape) { return addModifier(mod::ClipShape{shape}); }
View& View::shadow(const Color& color, double radius, double x, double y) {
    return addModifier(mod::ShadowMod{color, radius, x, y});
}
View& View::opacity(double value) { return addModifier(mod::Opacity{value}); }
View& View::offset(double x, double y) { return addModifier(mod::Offset{x, y}); }
// The one factor is stored as both x and y scale, so the view keeps its proportions.
View& View::scaleEffect(double scale, Alignment anchor) { return addModifier(mod::Scale{scale, scale, anchor}); }
View& View::rotationEffect(double degrees, Alignment anchor) { return addModifier(mod::Rotation{degrees, anchor}); }
View& View::rotation3DEffect(double degrees, double x, double y, double z, double perspective, Alignment anchor) {
    return addModifier(mod::Rotation3D{degrees, x, y, z, perspective, anchor});
}
View& View::glassEffect(const Glass& glass, const Shape& shape) { return addModifier(mod::GlassEffect{glass, shape}); }
View& View::tint(const Color& color) { return addModifier(mod::Tint{color}); }
View& View::disabled(bool disabled) { return addModifier(mod::Disabled{disabled}); }
View& View::id(std::string value) { return addModifier(mod::Id{std::move(value)}); }
View& View::contentShape(const Shape& shape) { return addModifier(mod::ContentShape{shape}); }
View& View::accessibilityLabel(std::string text) { return addModifier(mod::AccessibilityLabel{std::move(text)}); }
View& View::accessibilityHint(std::string text) { return addModifier(mod::AccessibilityHint{std::move(text)}); }
View& View::accessibilityIdentifier(std::string text) { return addModifier(mod::AccessibilityIdentifier{std::move(text)}); }
View& View::accessibilityHidden(bool hidden) { return addModifier(mod::AccessibilityHidden{hidden}); }
View& View::accessibilityAddTraits(AccessibilityTraits traits) { return addModifier(mod::AccessibilityTraitsMod{traits}); }
View& View::environmentColorScheme(ColorScheme scheme) { return addModifier(mod::ColorSchemeMod{scheme}); }
// A built-in style carries no custom style (null), so the host can tell which kind was applied.
View& View::buttonStyle(BuiltinButtonStyle style) { return addModifier(mod::ButtonStyleMod{style, nullptr}); }
View& View::buttonStyle(std::shared_ptr<const ButtonStyle> style) {
    // A custom style is recorded with the automatic built-in, with the custom pointer carrying the
    // look.
    return addModifier(mod::ButtonStyleMod{BuiltinButtonStyle::automatic, std::move(style)});
}
View& View::pickerStyle(PickerStyle style) { return addModifier(mod::PickerStyleMod{style}); }
View& View::keyboardShortcut(std::string key, std::vector<std::string> modifiers) {
    return addModifier(mod::KeyboardShortcut{std::move(key), std::move(modifiers)});
}
View& View::relativeWidth(double fraction) {
    // A NaN or infinite fraction becomes 0; a finite one is clamped to 0…1. For example, 1.4 gives
    // 1, -0.2 gives 0, and 0.35 stays 0.35.
    return addModifier(mod::RelativeWidth{std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0});
}
View& View::symbolEffect(mod::SymbolEffectKind kind, bool isActive) { return addModifier(mod::SymbolEffect{kind, isActive}); }
// The tap count goes before the action, matching OnTap's field order.
View& View::onTapGesture(std::function<void()> action, int count) { return addModifier(mod::OnTap{count, std::move(action)}); }
View& View::onLongPressGesture(double minimumDuration, std::function<void()> action, std::function<void(bool)> pressing,
                               double maximumDistance) {
    // The pressing callback may be empty; maximumDistance is stored as given (10 points by
    // default).
    return addModifier(mod::OnLongPress{minimumDuration, std::move(action), std::move(pressing), maximumDistance});
}
View& View::onLocatedDrag(std::function<void(DragValue)> changed, std::function<void(DragValue)> ended,
                          std::optional<DragInk> ink) {
    return addModifier(mod::LocatedDrag{std::move(changed), std::move(ended), std::move(ink)});
}
View& View::onDrag(double minimumDistance, std::function<void(DragValue)> changed, std::function<void(DragValue)> ended) {
    return addModifier(mod::Drag{minimumDistance, std::move(changed), std::move(ended)});
}
View& View::onKeyPress(std::vector<std::string> keys, std::vector<KeyPhase> phases,
                       std::function<KeyPressResult(const std::string&, KeyPhase)> action) {
    return addModifier(mod::OnKeyPress{std::move(keys), std::move(phases), std::move(action)});
}
View& View::focused(Binding<bool> isFocused) { return addModifier(mod::Focused{std::move(isFocused)}); }
View& View::onSubmit(std::function<void()> action) { return addModifier(mod::OnSubmit{std::move(action)}); }
View& View::onAppear(std::function<void()> action) { return addModifier(mod::OnAppear{std::move(action)}); }
View& View::onDisappear(std::function<void()> action) { return addModifier(mod::OnDisappear{std::move(action)}); }
// The id comes first in TaskMod. The default, an empty AnyValue, gives a task that is started only
// at appearance.
View& View::task(std::function<runtime::Task<void>(runtime::CancellationToken)> start, AnyValue id) {
    return addModifier(mod::TaskMod{std::move(id), std::move(start)});
}
View& View::transition(const Transition& transition) { return addModifier(mod::TransitionMod{transition}); }
View& View::swipeActions(HorizontalEdge edge, bool allowsFullSwipe, std::vector<View> buttons) {
    return addModifier(mod::SwipeActions{edge, allowsFullSwipe, std::move(buttons)});
}
View& View::contextMenu(std::vector<View> items) { return addModifier(mod::ContextMenu{std::move(items)}); }
View& View::draggable(std::string text) { return addModifier(mod::Draggable{std::move(text)}); }
View& View::refreshable(std::function<runtime::Task<void>()> action) { return addModifier(mod::Refreshable{std::move(action)}); }
View& View::matchedGeometryEffect(std::string id, std::string nameSpace) {
    return addModifier(mod::MatchedGeometry{std::move(id), std::move(nameSpace)});
}
View& View::sheet(Binding<bool> isPresented, View content, std::vector<PresentationDetent> detents,
                  std::function<void()> onDismiss) {
    // Only the sheet's content is wrapped in a shared const View; the binding, detents and dismiss
    // handler are moved in as they are.
    return addModifier(mod::Sheet{std::move(isPresented), std::make_shared<const View>(std::move(content)),
                                  std::move(detents), std::move(onDismiss)});
}
View& View::alert(std::string title, Binding<bool> isPresented, std::vector<View> actions, std::string message) {
    return addModifier(mod::Alert{std::move(title), std::move(isPresented), std::move(actions), std::move(message)});
}
View& View::navigationDestination(Binding<bool> isPresented, View content) {
    // The destination content is shared the same way as a sheet's and is pushed while the binding
    // holds.
    return addModifier(mod::NavigationDestination{std::move(isPresented), std::make_shared<const View>(std::move(content))});
}
View& View::interactiveDismissDisabled(bool disabled) { return addModifier(mod::InteractiveDismissDisabled{disabled}); }
View& View::userActivity(std::string type, bool isActive, std::function<void(UserActivity&)> update) {
    return addModifier(mod::UserActivityMod{std::move(type), isActive, std::move(update)});
}
View& View::navigationTitle(std::string title) { return addModifier(mod::NavigationTitle{std::move(title)}); }
View& View::toolbar(std::vector<View> items, ToolbarPlacement placement) {
    return addModifier(mod::Toolbar{std::move(items), placement});
}
View& View::tabBarHidden(bool hidden) { return addModifier(mod::TabBarHidden{hidden}); }
// The CompactHeight changes are stored as given, unset fields included, so the host applies only
// the ones that were filled in.
View& View::compactHeight(const mod::CompactHeight& changes) { return addModifier(changes); }
View& View::revealOnAppear() { return addModifier(mod::RevealOnAppear{}); }
View& View::tabViewSidebar(View sidebar, double minWidth, double idealWidth, double maxWidth) {
    // The sidebar is wrapped in a shared View. The widths are stored as given, and the host
    // decides whether it is shown (`shown` starts false).
    return addModifier(mod::TabSidebar{std::make_shared<const View>(std::move(sidebar)), minWidth, idealWidth, maxWidth});
}
View& View::tabViewBottomAccessory(View accessory) {
    return addModifier(mod::TabAccessory{std::make_shared<const View>(std::move(accessory))});
}
View& View::tabItem(std::string title, std::string symbol) {
    return addModifier(mod::TabItem{std::move(title), std::move(symbol)});
}

}  // namespace velmarin::ui
