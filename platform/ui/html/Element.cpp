/*
 * Turns view nodes and their modifiers into the CSS text and HTML elements of the page, and
 * answers the layout questions the renderer asks of a node. Value helpers spell numbers, colours,
 * fonts, radii, alignments and curves as CSS. Element::open writes the opening tag, passing fixed
 * declarations to StyleRules and per-render ones as a style attribute, and close ends it. Node
 * queries walk up through parents (button style, link placement) or down through children in
 * preorder (title, toolbar, ground). greedy, greedyContent and widthCap recurse into one another
 * and remember each answer in caches keyed by node address, which the caller passes in.
 */
#include "ui/html/Element.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "system/TextEscaping.h"

namespace velmarin::ui::html {

// Whole, non-negative values under 10000 are written as integers; the bound also keeps the int
// cast in range. Traced: 12.0 gives "12", 12.5 gives "12.5", -3.0 (sign set) goes to snprintf and
// still gives "-3".
std::string num(double value) {
    char buffer[32];
    // Most lengths are whole points, spelt as "%.4g" spells them without the cost of formatting a double.
    if (value == std::trunc(value) && std::abs(value) < 10000 && !std::signbit(value)) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int>(value)).ptr;
        return std::string(buffer, end);
    }
    // Four significant digits: 123.456 gives "123.5", 0.33333 gives "0.3333", and 12345.6 gives
    // "1.235e+04".
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}
std::string px(double value) { return num(value) + "px"; }

// Channels in 0…1 are scaled to 0…255 and rounded, so r = 0.5 gives 128. Alpha stays a fraction in
// "%.4g". The buffer fits four channels at any int width.
std::string rgba(const Rgba& c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "rgba(%d,%d,%d,%.4g)", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                  int(std::lround(c.b * 255)), c.a);
    return buffer;
}

// The table is indexed by the enum's underlying value: the first maps to 100 and each later one
// adds 100. A value outside 0…8 reads past the table.
static const char* weightCss(Weight weight) {
    static const char* kWeights[] = {"100", "200", "300", "400", "500", "600", "700", "800", "900"};
    return kWeights[static_cast<int>(weight)];
}

std::string fontCss(const Font& font) {
    std::string family;
    switch (font.design()) {
        case FontDesign::serif: family = "var(--serif)"; break;
        case FontDesign::monospaced: family = "var(--mono)"; break;
        default: family = "var(--sans)"; break;
    }
    // The line height is always 1.25, and a font without a weight is 400. Weight 700 at size 17
    // gives "font:700 17px/1.25 var(--sans);".
    std::string css = "font:" + std::string(font.weight() ? weightCss(*font.weight()) : "400") + " " + px(font.size()) +
                      "/1.25 " + family + ";";
    if (font.monospacedDigits()) css += "font-variant-numeric:tabular-nums;";
    return css;
}

// A capsule takes a 9999px radius, which CSS clamps to round its shorter sides fully at any size.
// Other shapes (rectangle, path) get no radius declaration.
std::string radiusCss(const Shape& shape) {
    if (shape.kind == ShapeKind::circle) return "border-radius:50%;";
    if (shape.isCapsule()) return "border-radius:9999px;";
    if (shape.kind == ShapeKind::roundedRectangle) return "border-radius:" + px(shape.cornerRadius) + ";";
    return {};
}

const char* hAlign(HAlign a) { return a == HAlign::leading ? "flex-start" : a == HAlign::trailing ? "flex-end" : "center"; }
// Any alignment not named here, including centre, is centred.
const char* vAlign(VAlign a) {
    switch (a) {
        case VAlign::top: return "flex-start";
        case VAlign::bottom: return "flex-end";
        case VAlign::firstTextBaseline: return "baseline";
        case VAlign::lastTextBaseline: return "last baseline";
        default: return "center";
    }
}

// Baseline alignments have no grid counterpart here and place their content in the centre.
std::string gridPlace(const Alignment& at) {
    return std::string("justify-items:") +
           (at.horizontal == HAlign::leading ? "start" : at.horizontal == HAlign::trailing ? "end" : "center") +
           ";align-items:" + (at.vertical == VAlign::top ? "start" : at.vertical == VAlign::bottom ? "end" : "center");
}

std::string curveCss(const Animation& a) {
    switch (a.curve) {
        case Animation::Curve::linear: return "linear";
        case Animation::Curve::easeIn: return "ease-in";
        case Animation::Curve::easeOut: return "ease-out";
        case Animation::Curve::easeInOut: return "ease-in-out";
        case Animation::Curve::ease: return "ease";
        // Spring curves: a damping fraction below 1 takes a curve whose control point rises above
        // 1, so it overshoots before it settles. Otherwise the curve eases out without overshoot.
        default: return a.dampingFraction < 1 ? "cubic-bezier(.34,1.3,.64,1)" : "cubic-bezier(.2,.8,.2,1)";
    }
}

void Element::open(StyleRules& rules, std::string& out) const {
    // The per-render parts follow dynamicStyle. Transforms and filters are joined by spaces in
    // their order, box shadows by commas, and opacity is written only when it is not 1.
    std::string st = dynamicStyle;
    if (!transforms.empty()) {
        st += "transform:";
        for (const auto& t : transforms) st += t + " ";
        st += ";";
    }
    if (!filters.empty()) {
        st += "filter:";
        for (const auto& f : filters) st += f + " ";
        st += ";";
    }
    if (!boxShadows.empty()) {
        st += "box-shadow:";
        for (std::size_t i = 0; i < boxShadows.size(); ++i) st += (i ? "," : "") + boxShadows[i];
        st += ";";
    }
    if (opacity != 1) st += "opacity:" + num(opacity) + ";";
    out += '<';
    out += tag;
    // Layers before or after make the element a positioned, isolated box. That gives the layers a
    // containing block and keeps their stacking inside this element.
    if (!before.empty() || !after.empty())
        rules.appendClassAndStyle(out, cls, style + "position:relative;isolation:isolate;", st);
    else
        rules.appendClassAndStyle(out, cls, style, st);
    out += attrs;
    // A view drawn fully transparent takes no pointer and no focus, its content neither, as on the
    // platform; the page's keys still reach its shortcuts, which the host finds without the page.
    if (opacity <= 0) out += " inert";
    out += '>';
    // Void elements (input, hr) take neither content nor layers: before, inner and after are
    // dropped.
    if (isVoid()) return;
    out += before;
    out += inner;
}
void Element::close(std::string& out) const {
    // Mirrors open: a void element was closed by its tag alone.
    if (isVoid()) return;
    out += after;
    out += "</";
    out += tag;
    out += '>';
}

void attr(Element& e, const char* name, const std::string& value) {
    // Only the value is escaped; the name is written as given.
    e.attrs += std::string(" ") + name + "=\"" + platform::escapeHtml(value) + "\"";
}

BuiltinButtonStyle builtinStyle(const Node& node) {
    // The node itself is searched first, then each ancestor, and each node's modifiers last to
    // first, so the most recently applied style on the nearest node wins. A custom style reads as
    // plain, so the renderer adds no ground of its own.
    for (const Node* n = &node; n; n = n->parent)
        for (auto it = n->modifiers.rbegin(); it != n->modifiers.rend(); ++it)
            if (const auto* style = std::get_if<mod::ButtonStyleMod>(&*it)) return style->custom ? BuiltinButtonStyle::plain : style->builtin;
    return BuiltinButtonStyle::automatic;
}

const char* styleClass(BuiltinButtonStyle style) {
    switch (style) {
        case BuiltinButtonStyle::plain: return "s-plain";
        case BuiltinButtonStyle::bordered: return "s-bordered";
        case BuiltinButtonStyle::borderedProminent: return "s-prominent";
        case BuiltinButtonStyle::glass: return "s-glass";
        case BuiltinButtonStyle::glassProminent: return "s-glass s-prominent";
        default: return "s-auto";
    }
}

const std::string* navigationTitle(const Node& node) {
    // A node's own title comes before its children's, so the first in preorder wins. The pointer
    // refers into the node tree.
    if (const auto* title = node.modifier<mod::NavigationTitle>()) return &title->title;
    for (const auto& child : node.children)
        if (const auto* found = navigationTitle(child.node())) return found;
    return nullptr;
}

// Appends to items without clearing them: a node's own toolbars first, then its children's in
// order.
void collectToolbar(const Node& node, ToolbarPlacement placement, std::vector<const View*>& items) {
    for (const auto& m : node.modifiers)
        if (const auto* toolbar = std::get_if<mod::Toolbar>(&m); toolbar && toolbar->placement == placement)
            for (const auto& item : toolbar->items) items.push_back(&item);
    for (const auto& child : node.children) collectToolbar(child.node(), placement, items);
}

const Color* screenGround(const Node& node) {
    // Only a background that ignores the safe area and whose content is a shape with a fill
    // counts.
    for (const auto& m : node.modifiers)
        if (const auto* ground = std::get_if<mod::Background>(&m); ground && ground->ignoresSafeArea)
            if (const auto* shape = ground->content->node().dataIf<ShapeData>(); shape && shape->fill) return &*shape->fill;
    for (const auto& child : node.children)
        if (const Color* found = screenGround(child.node())) return found;
    return nullptr;
}

bool linkMayStand(const Node& node, bool inButton) {
    // Only ancestors are checked, not the node itself.
    if (inButton) return false;
    for (const Node* n = node.parent; n; n = n->parent)
        if (n->kind == Kind::link || n->kind == Kind::shareFile) return false;
    return true;
}

// Frames are not in the list, so a frame alone keeps a group or component drawn without a box of
// its own.
bool drawsOwnBox(const Node& node) {
    for (const auto& m : node.modifiers) {
        if (std::holds_alternative<mod::Padding>(m) || std::holds_alternative<mod::Opacity>(m) ||
            std::holds_alternative<mod::Offset>(m) || std::holds_alternative<mod::Scale>(m) ||
            std::holds_alternative<mod::Rotation>(m) || std::holds_alternative<mod::Rotation3D>(m) ||
            std::holds_alternative<mod::Background>(m) || std::holds_alternative<mod::Overlay>(m) ||
            std::holds_alternative<mod::Upcoming>(m) ||
            std::holds_alternative<mod::ClipShape>(m) || std::holds_alternative<mod::ShadowMod>(m) ||
            std::holds_alternative<mod::GlassEffect>(m))
            return true;
    }
    return false;
}

// What a view's content takes along an axis, before its own frames: spacers, shapes, fields,
// switches, linear progress, scroll views, lists, forms, navigation containers and the camera's
// preview take all the room offered, as on the platform; a stack holding such a view grows with it.
bool greedyContent(const Node& node, char axis, GreedyCache& cache) {
    // A covered node never takes the room, on either axis.
    if (node.covered) return false;
    switch (node.kind) {
        case Kind::shape: return node.as<ShapeData>().shape.kind != ShapeKind::path;
        case Kind::textField: case Kind::secureField: case Kind::toggle: case Kind::stepper: return axis == 'h';
        // Only a determinate bar is greedy; a spinner (no value) keeps its own size.
        case Kind::progress: return axis == 'h' && node.as<ProgressData>().value.has_value();
        // A horizontal scroll view is as tall as its content, across all the width offered.
        case Kind::scroll: return node.as<ScrollData>().axes != Axes::horizontal || axis == 'h';
        // A geometry reader takes the width offered and is as tall as its content (or its frame).
        case Kind::geometryReader: return axis == 'h';
        // A grid lays its columns out across the width offered, as the platform's does.
        case Kind::grid: return axis == 'h';
        case Kind::list: case Kind::form: case Kind::navigationStack: case Kind::tabView:
        case Kind::splitView: case Kind::cameraPreview:
            return true;
        case Kind::hstack: case Kind::vstack: {
            const Kind along = axis == 'h' ? Kind::hstack : Kind::vstack;
            for (const auto& child : node.children) {
                // A spacer makes a stack greedy only along the stack's own axis: an hstack holding
                // one takes all the width but not the height. A spacer in a vstack asked about 'h'
                // does not count.
                if (node.kind == along && child.node().kind == Kind::spacer) return true;
                if (greedy(child.node(), axis, cache)) return true;
            }
            return false;
        }
        // Views that pass their content through are greedy when any child is.
        case Kind::zstack: case Kind::button: case Kind::component: case Kind::group: case Kind::navigationLink:
        case Kind::shareFile: case Kind::fileChooser: case Kind::link:
            for (const auto& child : node.children)
                if (greedy(child.node(), axis, cache)) return true;
            return false;
        default:
            return false;
    }
}

// The outermost frame that sets the axis decides: a fixed size or a finite maximum is not greedy (a
// finite maximum grows to its cap by its own width rule), an infinite maximum is. Nothing when no frame
// sets the axis.
static std::optional<bool> greedyFrame(const Node& node, char axis) {
    const auto frames = node.modifiersOf<mod::Frame>();
    // The last frame is the outermost. For width 100 applied after maxWidth infinity, the width is
    // seen first, so the result is not greedy.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const auto& fixed = axis == 'h' ? (*it)->width : (*it)->height;
        const auto& max = axis == 'h' ? (*it)->maxWidth : (*it)->maxHeight;
        if (fixed) return false;
        if (max) return std::isinf(*max);
    }
    return std::nullopt;
}

// With no frame setting the axis this is false; the content is not consulted.
bool greedyByFrame(const Node& node, char axis) { return !node.covered && greedyFrame(node, axis).value_or(false); }

static bool greedyUncached(const Node& node, char axis, GreedyCache& cache) {
    if (node.covered) return false;
    if (const auto framed = greedyFrame(node, axis)) return *framed;
    return greedyContent(node, axis, cache);
}

std::optional<double> capAfter(const mod::Frame& frame, std::optional<double> cap) {
    // A fixed width gives no cap, and an infinite maximum gives none either. A finite maximum
    // replaces whatever cap came from inside.
    if (frame.width) return std::nullopt;
    if (frame.maxWidth) return std::isinf(*frame.maxWidth) ? std::nullopt : std::optional<double>(*frame.maxWidth);
    return cap;  // a frame of heights alone passes the width offered through and takes its content's
}

std::optional<double> capAfter(const mod::Padding& padding, std::optional<double> cap) {
    // A NaN length stands for the default of 16. Traced: cap 300 with default padding on both
    // sides gives 332. With no cap, it stays none.
    const double length = std::isnan(padding.length) ? 16 : padding.length;
    if (cap) *cap += (contains(padding.edges, Edges::leading) ? length : 0) + (contains(padding.edges, Edges::trailing) ? length : 0);
    return cap;
}

std::optional<double> contentWidthCap(const Node& node, GreedyCache& greedyCache, WidthCapCache& cache) {
    // Content that already takes all the width has no cap.
    if (node.covered || greedyContent(node, 'h', greedyCache)) return std::nullopt;
    switch (node.kind) {
        case Kind::vstack: case Kind::zstack: case Kind::button: case Kind::component: case Kind::group:
        case Kind::navigationLink: {
            std::optional<double> widest;
            // Children without a cap are skipped. When none has one, the result is none.
            for (const auto& child : node.children)
                if (const auto cap = widthCap(child.node(), greedyCache, cache)) widest = std::max(widest.value_or(0), *cap);
            return widest;
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> widthCap(const Node& node, GreedyCache& greedyCache, WidthCapCache& cache) {
    if (const auto found = cache.find(&node); found != cache.end()) return found->second;
    std::optional<double> cap = contentWidthCap(node, greedyCache, cache);
    // Modifiers run from inner to outer. A relative width drops any cap.
    for (const auto& m : node.modifiers) {
        if (const auto* frame = std::get_if<mod::Frame>(&m)) cap = capAfter(*frame, cap);
        else if (const auto* padding = std::get_if<mod::Padding>(&m)) cap = capAfter(*padding, cap);
        else if (std::holds_alternative<mod::RelativeWidth>(m)) cap.reset();
    }
    cache[&node] = cap;
    return cap;
}

bool greedy(const Node& node, char axis, GreedyCache& cache) {
    // Each entry holds both axes: bits 0 and 1 hold horizontal known and value, bits 2 and 3
    // vertical. Traced: 'h' true gives 0b0011, then 'v' false adds 0b0100.
    const int shift = axis == 'h' ? 0 : 2;
    std::uint8_t& entry = cache[&node];
    if (entry & (1 << shift)) return entry & (2 << shift);
    const bool result = greedyUncached(node, axis, cache);
    cache[&node] |= static_cast<std::uint8_t>((1 << shift) | (result ? 2 << shift : 0));
    return result;
}


}  // namespace velmarin::ui::html
