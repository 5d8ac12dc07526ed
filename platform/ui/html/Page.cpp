#include "ui/html/Page.h"

#include <optional>

namespace velmarin::ui::html {

namespace {

// A symbol's element id: its name with every byte but letters, digits, '-' and '.' written as "_XX",
// so any name stays one id and one plain fragment in the "#id" that points at it.
std::string symbolId(std::string_view name) { return "vl-sym-" + platform::percentEncode(name, "-.", '_'); }

// "<svg ATTRIBUTES>SHAPES</svg>" split in two; anything else is no drawing.
std::optional<SpriteSymbol> splitSymbol(std::string_view svg) {
    constexpr std::string_view kOpen = "<svg", kClose = "</svg>";
    if (svg.substr(0, kOpen.size()) != kOpen) return std::nullopt;
    const std::size_t end = svg.find('>');
    const std::size_t close = svg.rfind(kClose);
    if (end == std::string_view::npos || close == std::string_view::npos || close < end) return std::nullopt;
    std::string_view attributes = svg.substr(kOpen.size(), end - kOpen.size());
    std::string_view shapes = svg.substr(end + 1, close - end - 1);
    if (!attributes.empty() && attributes.back() == '/') return std::nullopt;  // "<svg/>" holds nothing
    return SpriteSymbol{.id = {}, .attributes = std::string(attributes), .shapes = std::string(shapes)};
}

// A kind no family holds (a presentation's placeholder) passes its children through.
void drawKind(Draw& d) {
    if (drawStacksAndLists(d) || drawTextAndImages(d) || drawControls(d) || drawShapes(d) || drawNavigation(d)) return;
    d.childrenAlong(d.parentAxis);
}

}  // namespace

void Draw::childrenAlong(char axis) {
    content = [&n = node, axis](Out& o) { children(n, o, axis); };
}

void children(const Node& node, Out& out, char axis) {
    for (const auto& child : node.children) html::node(child.node(), out, axis);
}

void node(const Node& n, Out& out, char parentAxis) {
    if (n.covered || n.kind == Kind::empty) return;
    // Views that only pass their content through need no element of their own.
    if ((n.kind == Kind::component || n.kind == Kind::group) && n.modifiers.empty()) {
        children(n, out, parentAxis);
        return;
    }
    bool disabled = out.disabled;
    for (const auto& m : n.modifiers)
        if (const auto* d = std::get_if<mod::Disabled>(&m); d && d->disabled) disabled = true;
    Draw draw{.node = n, .out = out, .parentAxis = parentAxis, .enabled = !disabled, .element = {}, .inner = {}, .content = {}};
    drawKind(draw);
    draw.element.inner = std::move(draw.inner);
    drawModified(draw, disabled);
}

std::string icon(const std::string& symbol, Out& out) {
    PageContext& page = *out.page;
    if (!page.symbolSvg || !*page.symbolSvg) return {};
    auto it = page.sprite.find(symbol);
    if (it == page.sprite.end()) {
        auto parts = splitSymbol((*page.symbolSvg)(symbol));
        if (!parts) return {};
        parts->id = symbolId(symbol);
        it = page.sprite.emplace(symbol, std::move(*parts)).first;
    }
    return "<svg><use href=\"#" + escapeHtml(it->second.id) + "\"/></svg>";
}

}  // namespace velmarin::ui::html
