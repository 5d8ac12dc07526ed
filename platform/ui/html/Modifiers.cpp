// Modifiers: each applied modifier becomes CSS on the view's element, in the order applied; one that
// must enclose what came before (a frame, a padding over a padding, a swipe) first wraps the element
// in a new one. Then the element and its wrappers are written around the kind's content.
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/html/Page.h"

namespace velmarin::ui::html {

namespace {

// What the modifiers build around a kind's element: the element now being styled (the draw's), the
// ones it already wrapped, innermost first, and what the layout passes from one to the next.
struct Wrapping {
    Draw& d;
    std::vector<Element> shells;
    // Whether what the current element holds takes all the room offered; a wrapper (a flex column)
    // lets such content fill it, as a frame proposes its size to its content on the platform.
    bool fillsH, fillsV;
    // A finite maximum width is flexible up to its cap: the frame and every wrapper around it take the
    // width offered, each capped at the frame's maximum plus the paddings between them. A stack whose
    // child is so capped starts with the widest such cap (contentWidthCap): sized by its content
    // instead, it would leave that child no more than its own content's width.
    std::optional<double> capH{};
    bool capStyled = false;
    std::string tint;  // what the tint in effect sets, for the content
    bool disabled;     // for the layers drawn inside

    Element& e() { return d.element; }
    void finish(Element& el) const {
        if (capH && !capStyled) el.style += "width:100%;max-width:" + px(*capH) + ";box-sizing:border-box;";
    }
    // Encloses the element styled so far in a new one.
    void wrap() {
        Element& el = e();
        if (fillsH) el.style += "align-self:stretch;";
        if (fillsV) el.style += "flex-grow:1;min-height:0;";
        finish(el);
        shells.push_back(std::move(el));
        el = Element();
        el.cls = "w";
        capStyled = false;
    }
    // An element that several modifiers make interactive carries the identity once.
    void keyed() {
        if (e().attrs.find(" data-k=") == std::string::npos) d.interactive();
    }
};

// What a tint sets on its element, for the views and controls inside to draw with: the colour for
// fills, and its text shade for tinted text.
std::string tintCss(const Color& color) {
    const std::string fill = css(color);
    return "--tint:" + fill + ";--tint-text:" + textCss(color) + ";accent-color:" + fill + ";";
}

// Modifiers that draw nothing (state, events the host handles, what the host presents).
template <class M>
void apply(const M&, Wrapping&) {}

void apply(const mod::FontMod& m, Wrapping& w) { w.e().style += fontCss(m.font); }
void apply(const mod::Foreground& m, Wrapping& w) { w.e().style += "color:" + textCss(m.color) + ";"; }
void apply(const mod::Tracking& m, Wrapping& w) { w.e().style += "letter-spacing:" + px(m.points) + ";"; }

void apply(const mod::LineLimit& m, Wrapping& w) {
    if (m.lines)
        w.e().style += "display:-webkit-box;-webkit-box-orient:vertical;overflow:hidden;-webkit-line-clamp:" + std::to_string(*m.lines) + ";";
}

void apply(const mod::FixedSize&, Wrapping& w) { w.e().style += "flex-shrink:0;white-space:nowrap;"; }

void apply(const mod::MultilineTextAlignment& m, Wrapping& w) {
    w.e().style += std::string("text-align:") +
                   (m.alignment == TextAlignment::leading ? "start" : m.alignment == TextAlignment::trailing ? "end" : "center") + ";";
}

void apply(const mod::Padding& m, Wrapping& w) {
    if (w.e().padded || w.e().framed || w.e().decorated || w.e().moved) w.wrap();
    const double l = std::isnan(m.length) ? 16 : m.length;
    auto side = [&](Edges edge) { return contains(m.edges, edge) ? px(l) : std::string("0"); };
    w.capH = capAfter(m, w.capH);
    w.e().style += "padding:" + side(Edges::top) + " " + side(Edges::trailing) + " " + side(Edges::bottom) + " " + side(Edges::leading) + ";";
    w.e().padded = true;
}

void apply(const mod::Frame& m, Wrapping& w) {
    // A geometry reader is as tall as the frame around it that sets a height (a fixed one, or all the
    // height offered), so it measures that height and builds its content for it.
    if (w.d.node.kind == Kind::geometryReader && w.shells.empty() && (m.height || (m.maxHeight && std::isinf(*m.maxHeight))))
        w.fillsV = true;
    w.wrap();
    Element& e = w.e();
    const char parentAxis = w.d.parentAxis;
    e.cls = "w fr";
    std::string st;
    if (m.width) st += "width:" + px(*m.width) + ";flex-shrink:0;";
    if (m.height) st += "height:" + px(*m.height) + ";";
    if (m.minWidth) st += "min-width:" + px(*m.minWidth) + ";";
    if (m.minHeight) st += "min-height:" + px(*m.minHeight) + ";";
    if (m.maxWidth) {
        // In a layered stack (a grid) the width is the inline axis: justify-self fills it.
        if (std::isinf(*m.maxWidth))
            st += parentAxis == 'h' ? "flex:1 1 0;min-width:0;" : parentAxis == 'z' ? "justify-self:stretch;" : "align-self:stretch;";
        else st += "max-width:" + px(*m.maxWidth) + ";width:100%;";
    }
    if (m.maxHeight) {
        if (std::isinf(*m.maxHeight)) st += parentAxis == 'v' ? "flex:1 1 0;min-height:0;" : "align-self:stretch;";
        else st += "max-height:" + px(*m.maxHeight) + ";";
    }
    st += std::string("align-items:") + hAlign(m.alignment.horizontal) + ";justify-content:" + vAlign(m.alignment.vertical) + ";";
    e.style += st;
    e.framed = true;
    if (m.width) w.fillsH = false;
    if (m.maxWidth) w.fillsH = std::isinf(*m.maxWidth);
    w.capH = capAfter(m, w.capH);
    w.capStyled = m.maxWidth && !std::isinf(*m.maxWidth) && !m.width;  // its own style caps it
    if (m.height) w.fillsV = false;
    if (m.maxHeight) w.fillsV = std::isinf(*m.maxHeight);
}

// Carried as classes and custom properties that the stylesheet applies only under a compact height
// (html[data-vsize]).
void apply(const mod::CompactHeight& m, Wrapping& w) {
    Element& e = w.e();
    if (e.cls.empty() && e.tag == "div") e.cls = "w";  // the class a plain box has: its own come after
    if (m.minHeight) e.cls += " ch-min", e.style += "--ch-min:" + px(*m.minHeight) + ";";
    if (m.padding) {
        static constexpr std::pair<Edges, const char*> kSides[] = {
            {Edges::top, " ch-pt"}, {Edges::trailing, " ch-pr"}, {Edges::bottom, " ch-pb"}, {Edges::leading, " ch-pl"}};
        for (const auto& [edge, cls] : kSides)
            if (contains(m.paddingEdges, edge)) e.cls += cls;
        e.style += "--ch-pad:" + px(*m.padding) + ";";
    }
    if (m.spacing) e.cls += " ch-gap", e.style += "--ch-gap:" + px(*m.spacing) + ";";
    if (m.fontSize) e.cls += " ch-font", e.style += "--ch-font:" + px(*m.fontSize) + ";";
    if (m.columns > 0) e.cls += " ch-cols", e.style += "--ch-cols:" + std::to_string(m.columns) + ";";
    if (m.hidden) e.cls += " ch-hide";
}

void apply(const mod::RevealOnAppear&, Wrapping& w) { attr(w.e(), "data-reveal", ""); }  // web/navigation.js reveals it

void apply(const mod::RelativeWidth& m, Wrapping& w) {
    w.wrap();
    w.e().cls = "w fr";
    w.e().style += "flex-shrink:0;";
    w.e().dynamicStyle += "width:" + num(m.fraction * 100) + "%;";
    w.e().framed = true;
    w.fillsH = false;
}

void apply(const mod::SymbolEffect& m, Wrapping& w) {
    if (m.isActive) w.e().cls += m.kind == mod::SymbolEffectKind::replace ? " fx-replace" : " fx-pulse";
}

// A background or overlay: its content drawn apart, in a cell that places it within the view's bounds.
std::string layer(const View& content, const Alignment& alignment, const char* cls, Wrapping& w) {
    Element& e = w.e();
    if (e.moved || e.opacity != 1 || !e.filters.empty() || !e.boxShadows.empty()) w.wrap();
    Out layer = w.d.out.layer(w.disabled);
    // A layer on a button lies inside it.
    layer.inButton = layer.inButton || w.d.element.tag == "button" || w.d.node.kind == Kind::button ||
                     w.d.node.kind == Kind::navigationLink;
    node(content.node(), layer, 'z');
    w.e().decorated = true;
    std::string html = "<div";
    w.d.out.page->rules->appendClassAndStyle(html, cls, gridPlace(alignment));
    return html + ">" + layer.html + "</div>";
}

// A plain shape filled in a colour opaque in both appearances, drawn as a box (a paper card's surface):
// its outline, where the view is one; none otherwise.
std::optional<Shape> opaqueBox(const View& view) {
    const Node& n = view.node();
    if (n.kind != Kind::shape || !n.modifiers.empty()) return std::nullopt;
    const ShapeData& s = n.as<ShapeData>();
    const bool box = s.shape.kind != ShapeKind::path && s.shape.trimFrom <= 0 && s.shape.trimTo >= 1;
    if (!box || !s.fill || s.fill->light().a < 1 || s.fill->dark().a < 1) return std::nullopt;
    return s.shape;
}
bool clips(const Element& e) { return e.style.find("overflow:hidden") != std::string::npos; }

// The first background of an unclipped element, an opaque box, is its backdrop; any other layer may draw
// where that box does not, and the element has none.
void apply(const mod::Background& m, Wrapping& w) {
    std::string html = layer(*m.content, m.alignment, "bg", w);
    Element& e = w.e();
    const bool first = e.before.empty() && e.after.empty() && !clips(e) && !m.ignoresSafeArea;
    e.backdrop = first ? opaqueBox(*m.content) : std::nullopt;
    e.before = html + e.before;
}

// An overlay that is a plain shape (a card's edge) draws within the element's bounds.
void apply(const mod::Overlay& m, Wrapping& w) {
    w.e().after += layer(*m.content, m.alignment, "ov", w);
    const Node& n = m.content->node();
    const bool withinBounds = n.kind == Kind::shape && n.modifiers.empty() && n.as<ShapeData>().shape.kind != ShapeKind::path;
    if (!withinBounds) w.e().backdrop.reset();
}

// A view and the one a key gives way to, in one cell: the stage names both by their ids and the keys
// that swap them, for the page to swap them as the key goes down (web/stages.js). The stage takes
// the view's place in its parent, and both views fill its cell as the view would fill that place; the
// next one is laid out there, unseen, so a swap changes what is seen and nothing of the layout. Without
// both ids the page could not tell when the host has moved on, so the view is drawn alone. A stage with
// no keys yet keeps its place in the page, so the keys coming changes one attribute.
void placeInParent(const Draw& d, Element& e);
void apply(const mod::Upcoming& m, Wrapping& w) {
    const auto* now = w.d.node.modifier<mod::Id>();
    const auto* next = m.content->node().modifier<mod::Id>();
    if (!now || !next) return;
    const Draw cell{.node = w.d.node, .out = w.d.out, .parentAxis = 'z', .enabled = w.d.enabled, .element = {}, .inner = {}, .content = {}};
    Element& shown = w.e();
    w.finish(shown);
    placeInParent(cell, shown);
    w.shells.push_back(std::move(shown));
    w.d.element = Element();
    w.capStyled = false;
    Element& e = w.e();
    e.cls = "z stage";
    e.style += gridPlace(Alignment{}) + ";";
    std::string keys;
    for (const auto& key : m.keys) keys += (keys.empty() ? "" : " ") + key;
    if (!keys.empty()) attr(e, "data-stage-keys", keys);
    attr(e, "data-stage-now", now->value);
    attr(e, "data-stage-next", next->value);
    Out drawn = w.d.out.layer(w.disabled);
    drawn.upcoming = true;
    node(m.content->node(), drawn, 'z');
    e.after += "<div class=\"stage-next\" inert aria-hidden=\"true\">" + drawn.html + "</div>";
}

void apply(const mod::ClipShape& m, Wrapping& w) {
    w.e().style += "overflow:hidden;" + radiusCss(m.shape);
    w.e().decorated = true;
    w.e().backdrop.reset();
}

// A shadow in a colour with no opacity in either appearance draws nothing (a lift at rest), and is left
// out. Any filter makes its element a surface of its own, which the browser's compositor filters again
// whenever anything inside it changes (a card's hidden back being built, its picture arriving), a cost
// that holds up the next frame; so the shadow of an element whose outline is its backdrop's box is that
// box's own shadow, painted with it (the browser's drop shadow takes half the box shadow's blur for the
// same look), and only other shapes are filtered.
bool drawsNothing(const Color& color) { return color.light().a <= 0 && color.dark().a <= 0; }

void apply(const mod::ShadowMod& m, Wrapping& w) {
    if (drawsNothing(m.color)) return;
    Element& e = w.e();
    if (e.backdrop && e.filters.empty()) {
        if (e.boxShadows.empty()) e.style += radiusCss(*e.backdrop);
        e.boxShadows.push_back(px(m.x) + " " + px(m.y) + " " + px(m.radius) + " " + css(m.color));
        return;
    }
    e.filters.push_back("drop-shadow(" + px(m.x) + " " + px(m.y) + " " + px(m.radius / 2) + " " + css(m.color) + ")");
}

void apply(const mod::Opacity& m, Wrapping& w) { w.e().opacity *= m.value; }

void apply(const mod::Offset& m, Wrapping& w) {
    w.e().transforms.push_back("translate(" + px(m.x) + "," + px(m.y) + ")");
    w.e().moved = true;
}

// The point a scale or rotation keeps in place; the page's own default is the centre.
void transformOrigin(const Alignment& anchor, Element& e) {
    if (anchor.horizontal == HAlign::center && anchor.vertical == VAlign::center) return;
    const char* x = anchor.horizontal == HAlign::leading ? "0%" : anchor.horizontal == HAlign::trailing ? "100%" : "50%";
    const char* y = anchor.vertical == VAlign::top ? "0%" : anchor.vertical == VAlign::bottom ? "100%" : "50%";
    e.style += std::string("transform-origin:") + x + " " + y + ";";
}

void apply(const mod::Scale& m, Wrapping& w) {
    w.e().transforms.push_back("scale(" + num(m.x) + "," + num(m.y) + ")");
    transformOrigin(m.anchor, w.e());
    w.e().moved = true;
}

// A rotation the host found turning inside a repeating animation spins for ever in the page.
void apply(const mod::Rotation& m, Wrapping& w) {
    const auto& repeating = w.d.node.repeatingRotation;
    w.e().transforms.push_back("rotate(" + num(repeating ? 0 : m.degrees) + "deg)");
    transformOrigin(m.anchor, w.e());
    if (repeating)
        w.e().style += "animation:vl-spin " + num(repeating->duration) + "s " + curveCss(*repeating) + " infinite" +
                       (repeating->autoreverses ? " alternate" : "") + ";";
    w.e().moved = true;
}

void apply(const mod::Rotation3D& m, Wrapping& w) {
    w.e().transforms.push_back("perspective(" + px(m.perspective > 0 ? 1000 / m.perspective : 1000) + ") rotate3d(" + num(m.axisX) + "," +
                               num(m.axisY) + "," + num(m.axisZ) + "," + num(m.degrees) + "deg)");
    w.e().moved = true;
}

// The glass draws its own edge as a box shadow: a shadow's box shadow before it stays on the element within.
void apply(const mod::GlassEffect& m, Wrapping& w) {
    if (!w.e().boxShadows.empty()) w.wrap();
    Element& e = w.e();
    e.backdrop.reset();
    e.cls += " glass";
    e.style += radiusCss(m.shape);
    if (m.glass.tintColor) e.style += "--glass-tint:" + css(*m.glass.tintColor) + ";";
    if (m.glass.isInteractive) e.cls += " glass-i";
    e.decorated = true;
}

void apply(const mod::Tint& m, Wrapping& w) {
    w.tint = tintCss(m.color);
    w.e().style += w.tint;
}

void apply(const mod::AccessibilityLabel& m, Wrapping& w) { attr(w.e(), "aria-label", m.text); }
void apply(const mod::AccessibilityHint& m, Wrapping& w) { attr(w.e(), "title", m.text); }
// What is drawn for a press to come carries no test identifier: a test finds the view the learner sees.
void apply(const mod::AccessibilityIdentifier& m, Wrapping& w) {
    if (!w.d.out.upcoming) attr(w.e(), "data-testid", m.text);
}
void apply(const mod::Id& m, Wrapping& w) { attr(w.e(), "data-id", m.value); }
void apply(const mod::AccessibilityHidden& m, Wrapping& w) {
    if (m.hidden) attr(w.e(), "aria-hidden", "true");
}

void apply(const mod::AccessibilityTraitsMod& m, Wrapping& w) {
    const auto traits = static_cast<unsigned>(m.traits);
    if (traits & static_cast<unsigned>(AccessibilityTraits::isSelected)) attr(w.e(), "aria-pressed", "true");
    else if (traits & static_cast<unsigned>(AccessibilityTraits::isToggle)) attr(w.e(), "aria-pressed", "false");
    if (traits & static_cast<unsigned>(AccessibilityTraits::notEnabled)) attr(w.e(), "aria-disabled", "true");
    if (traits & static_cast<unsigned>(AccessibilityTraits::isAlert)) attr(w.e(), "role", "alert");  // web/navigation.js brings it into view
}

// Adaptive colours inside (light-dark()) follow the element's scheme.
void apply(const mod::ColorSchemeMod& m, Wrapping& w) {
    w.e().style += m.scheme == ColorScheme::dark ? "color-scheme:dark;" : "color-scheme:light;";
}

// The page passes a key held with Control, Option or Command on only where a shortcut asks for exactly
// those modifiers (data-key-mods, sorted), and leaves every other such key to the browser.
void apply(const mod::KeyboardShortcut& m, Wrapping& w) {
    attr(w.e(), "data-key", m.key);
    if (m.modifiers.empty()) return;
    std::vector<std::string> sorted = m.modifiers;
    std::sort(sorted.begin(), sorted.end());
    std::string joined;
    for (const auto& name : sorted) joined += (joined.empty() ? "" : ",") + name;
    attr(w.e(), "data-key-mods", joined);
}

void apply(const mod::OnTap&, Wrapping& w) {
    w.d.interactive();
    attr(w.e(), "data-tap", "");
}

void apply(const mod::OnLongPress& m, Wrapping& w) {
    w.d.interactive();
    attr(w.e(), "data-lp", num(m.minimumDuration));
}

void apply(const mod::Drag& m, Wrapping& w) {
    w.d.interactive();
    attr(w.e(), "data-drag", num(m.minimumDistance));
}

// The page sends every location from the press on; the view keeps the finger (no scroll, no selection).
// Its ink is the style the page's own polyline under the finger takes, as the view's stroked path would.
void apply(const mod::LocatedDrag& m, Wrapping& w) {
    w.d.interactive();
    attr(w.e(), "data-ldrag", "");
    if (m.ink) attr(w.e(), "data-ink", "fill:none;stroke:" + css(m.ink->color) + ";" + strokeCss(m.ink->style));
    w.e().style += "touch-action:none;user-select:none;-webkit-user-select:none;";
}

// The row slides over its actions, which sit at the swiped edge behind it.
void apply(const mod::SwipeActions& m, Wrapping& w) {
    w.wrap();
    Element& e = w.e();
    e.cls = "w swp";
    w.keyed();
    const bool trailing = m.edge == HorizontalEdge::trailing;
    attr(e, "data-swipe", std::string(trailing ? "trailing" : "leading") + (m.allowsFullSwipe ? " full" : ""));
    Out layer = w.d.out.layer(w.disabled);
    for (const auto& button : m.buttons) node(button.node(), layer, 'h');
    e.after += std::string("<div class=\"swipe-acts h ") + (trailing ? "end" : "start") + "\">" + layer.html + "</div>";
    e.decorated = true;
}

void apply(const mod::ContextMenu&, Wrapping& w) {
    w.keyed();
    attr(w.e(), "data-menu", "");
}

void apply(const mod::Draggable& m, Wrapping& w) {
    attr(w.e(), "draggable", "true");
    attr(w.e(), "data-drag-text", m.text);
}

void apply(const mod::Refreshable&, Wrapping& w) {
    w.keyed();
    attr(w.e(), "data-refresh", "");
    const Host* host = w.d.out.page->host;
    if (host && host->isRefreshing(w.d.node.key)) w.e().before += "<div class=\"ptr\"><div class=\"spin\"></div></div>";
}

// A view that takes keys can hold the focus.
void takesFocus(Wrapping& w) {
    if (w.e().attrs.find("data-focus") != std::string::npos) return;
    w.d.interactive();
    w.e().attrs += " data-focus tabindex=\"0\"";
}
void apply(const mod::OnKeyPress&, Wrapping& w) { takesFocus(w); }
void apply(const mod::Focused&, Wrapping& w) { takesFocus(w); }

// The platform animates every animatable change keyed on the value: besides the transform and the
// opacity, a width that follows it (a bar's fill) moves over the same time rather than jumping.
void apply(const mod::AnimationMod& m, Wrapping& w) {
    if (!m.animation) return;
    const std::string timing = num(m.animation->duration) + "s " + curveCss(*m.animation);
    w.e().style += "transition:transform " + timing + ",opacity " + num(m.animation->duration) + "s,width " + timing + ";";
}

void apply(const mod::TransitionMod& m, Wrapping& w) {
    if (m.transition.insertion.move) {
        static const char* kEdges[] = {"top", "leading", "bottom", "trailing"};
        w.e().cls += std::string(" in-") + kEdges[static_cast<int>(*m.transition.insertion.move)];
    } else if (m.transition.insertion.opacity) {
        w.e().cls += " in-fade";
    }
}

// Whether the view's parent places it across a column: a stack by its alignment, a geometry reader at its
// leading edge. A group or component without a box of its own passes its parent's placing through.
bool placedByParent(const Node& node) {
    const Node* parent = node.parent;
    while (parent && (parent->kind == Kind::group || parent->kind == Kind::component) && !drawsOwnBox(*parent)) parent = parent->parent;
    return parent && (parent->kind == Kind::vstack || parent->kind == Kind::geometryReader);
}

// How the element sits in its parent: content that takes all the room offered grows along a stack's
// axis and stretches across it; in a z-stack or a layer it fills the cell whatever the alignment. In a
// row, views whose own infinite frame makes them take all the width share it equally, from a zero
// basis, whether the frame is their outermost element or a padding or a background wrapped it (the
// wrapper would otherwise take its share by its content's width).
// A view capped in width stands in the middle of a column that places nothing itself (the window, a
// screen, a sheet, a box a modifier made), as the platform centres a view in the room offered it; a
// stack's own alignment places it otherwise.
void placeInParent(const Draw& d, Element& e) {
    GreedyCache& greedyCache = d.out.page->greedy;
    if (d.parentAxis == 'v' || d.parentAxis == 'h') {
        const char cross = d.parentAxis == 'v' ? 'h' : 'v';
        if (greedy(d.node, d.parentAxis, greedyCache) && d.node.kind != Kind::spacer)
            e.style += d.parentAxis == 'h' && greedyByFrame(d.node, 'h') ? "flex:1 1 0;min-width:0;" : "flex-grow:1;";
        if (greedy(d.node, cross, greedyCache)) e.style += "align-self:stretch;";
        if (d.parentAxis == 'v' && !placedByParent(d.node) && widthCap(d.node, greedyCache, d.out.page->widthCaps))
            e.style += "margin-inline:auto;";
    } else if (d.parentAxis == 'z') {
        if (greedy(d.node, 'h', greedyCache)) e.style += "justify-self:stretch;";
        if (greedy(d.node, 'v', greedyCache)) e.style += "align-self:stretch;";
    }
}

}  // namespace

void drawModified(Draw& d, bool disabled) {
    const Node& n = d.node;
    Out& out = d.out;
    GreedyCache& greedyCache = out.page->greedy;
    Wrapping w{.d = d, .shells = {}, .fillsH = greedyContent(n, 'h', greedyCache), .fillsV = greedyContent(n, 'v', greedyCache),
               .capH = contentWidthCap(n, greedyCache, out.page->widthCaps), .tint = out.tint, .disabled = disabled};
    for (const auto& m : n.modifiers) std::visit([&w](const auto& modifier) { apply(modifier, w); }, m);

    Element& e = d.element;
    if (!d.enabled && n.kind != Kind::button) e.cls += " off";
    placeInParent(d, e);
    if (e.cls.empty() && e.tag == "div") e.cls = "w";
    w.finish(e);
    const bool opensButton = e.tag == "button";
    w.shells.push_back(std::move(e));
    for (auto it = w.shells.rbegin(); it != w.shells.rend(); ++it) it->open(*out.page->rules, out.html);
    if (out.presentations)
        for (const auto& p : *out.presentations)
            if (p.ownerKey == n.key) out.page->presenterTints[n.key] = w.tint;
    if (d.content) {
        const bool outerDisabled = out.disabled, outerInButton = out.inButton;
        out.disabled = disabled;
        out.inButton = outerInButton || opensButton;
        std::swap(out.tint, w.tint);
        d.content(out);
        std::swap(out.tint, w.tint);
        out.disabled = outerDisabled;
        out.inButton = outerInButton;
    }
    for (const auto& shell : w.shells) shell.close(out.html);
}

}  // namespace velmarin::ui::html
