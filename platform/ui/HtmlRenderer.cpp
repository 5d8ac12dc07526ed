/*
 * Turns a host's resolved node tree and its presentations into one HTML string for the page.
 * render() sets up an Out (the page buffer, plus a greedy cache, a sprite and the presentations
 * shared by the whole walk), then node() handles each node recursively. For each node, node()
 * builds an Element, moves it into an enclosing shell whenever a modifier must wrap what came
 * before, and writes opening tags, content and closing tags straight into the page. Presentations
 * are written after the tree, so the presenter tints recorded during the walk are known. The
 * symbol sprite goes last, once icon() has collected every symbol used. tabView() hands the "more"
 * back link to the screen's navigation bar through moreBackKey and moreIndex in Out.
 */
#include "ui/HtmlRenderer.h"

#include "ui/HtmlElement.h"
#include "ui/Views.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>

namespace velmarin::ui {

using namespace html;

namespace {

// A symbol as the page draws it: written once per page, in the sprite, with the attributes of its
// drawing's outer element (view box, stroke and fill in currentColor); every use is an empty <svg>
// that CSS sizes, pointing at it, so the shapes scale to that size and take the use's text colour.
struct SpriteSymbol {
    // The element id from symbolId(), filled in when the symbol enters the sprite; splitSymbol()
    // leaves it empty.
    std::string id;
    // The opening tag's attribute text from just after "<svg" up to its '>', leading space
    // included, so it can be pasted straight after "<symbol id=…".
    std::string attributes;
    // Everything between the opening tag's '>' and the last "</svg>".
    std::string shapes;
};
// By symbol name, so the sprite keeps one order from render to render and the client's morph leaves it be.
using Sprite = std::map<std::string, SpriteSymbol>;

}  // namespace

namespace {
// What a tint sets on its element, for the views and controls inside to draw with: the colour for
// fills, and its text shade for tinted text.
std::string tintCss(const Color& color) {
    // The same colour string goes into both --tint and accent-color, so native controls such as
    // checkboxes, selects and progress bars take the tint as well.
    const std::string fill = HtmlRenderer::css(color);
    // For a token colour "blue" at full opacity this gives
    // "--tint:var(--blue);--tint-text:var(--blue-text,var(--blue));accent-color:var(--blue);".
    return "--tint:" + fill + ";--tint-text:" + HtmlRenderer::textCss(color) + ";accent-color:" + fill + ";";
}
}  // namespace

// The state one walk carries. Leaf content and layers use their own small Out that shares host,
// greedy cache and sprite with the page's Out, while containers write straight into the page's
// Out.
struct HtmlRenderer::Out {
    // The HTML written so far; closing tags are appended after the content in the same string.
    std::string html;
    // Null when render() is called without a host: no pressed or refreshing state is drawn, no
    // scroll or share attributes are set, and tab views count as compact.
    const Host* host = nullptr;
    // One cache per render() call, shared by every inner and layer Out so greedy() and
    // greedyContent() all use the same cache.
    GreedyCache* greedy = nullptr;
    Sprite* sprite = nullptr;  // the symbols the page uses so far
    bool disabled = false;  // an ancestor is disabled
    // The tint in effect (the style it sets; empty: the page's), and the one in effect at each presenting
    // view: a presentation stands outside its presenter's element but takes the presenter's tint.
    std::string tint;
    // Used only to see whether a node presents something, so its tint can be recorded for
    // presentation().
    const std::vector<Presentation>* presentations = nullptr;
    // Keyed by the presenting node's key, written by node() while the tree is walked and read by
    // presentation() afterwards.
    std::map<std::string, std::string> presenterTints;
    // The tab view whose overflow tab is being drawn: its screen's bar leads back to the "more" list.
    std::string moreBackKey;
    // The data-sel value the back button sends: tabView() sets it to the tab count, which is also
    // the index the "more" tab button sends.
    std::size_t moreIndex = 0;
};

// symbolSvg maps a symbol name to its SVG text; an empty function makes every icon() call return
// an empty string.
HtmlRenderer::HtmlRenderer(std::function<std::string(const std::string&)> symbolSvg) : symbolSvg_(std::move(symbolSvg)) {}

// Replaces the five HTML special characters, so text can sit in element content and inside single-
// or double-quoted attribute values without ending them; `a<b & "c"` becomes `a&lt;b &amp;
// &quot;c&quot;`.
std::string HtmlRenderer::escape(std::string_view text) {
    std::string out;
    // The extra eight bytes leave room for a couple of entities before the string must grow.
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

// A node's key as a query value: explicit ids put "#" (and any text) into keys.
std::string queryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Iterating as unsigned char keeps bytes of 0x80 and above positive, so std::isalnum gets a
    // valid argument and c >> 4 indexes kHex within 0–15.
    for (unsigned char c : text) {
        // The unreserved URL characters plus '/', which keeps the path separators of a key
        // readable; for example "root/0#a b" becomes "root/0%23a%20b".
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble, then the low one, in upper-case hex.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A symbol's element id: its name with every byte but letters, digits, '-' and '.' written as "_XX",
// so any name stays one id and one plain fragment in the "#id" that points at it.
std::string symbolId(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "vl-sym-";
    // '_' itself is escaped (as "_5F"), so two different names never produce the same id;
    // "chevron.right" stays "vl-sym-chevron.right" and "a b" becomes "vl-sym-a_20b".
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '_';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// "<svg ATTRIBUTES>SHAPES</svg>" split in two; anything else is no drawing.
std::optional<SpriteSymbol> splitSymbol(std::string_view svg) {
    constexpr std::string_view kOpen = "<svg", kClose = "</svg>";
    // The text must start with "<svg" exactly; leading whitespace or an XML prolog makes it no
    // drawing.
    if (svg.substr(0, kOpen.size()) != kOpen) return std::nullopt;
    // The first '>' ends the opening tag; the last "</svg>" ends the drawing, so nested <svg>
    // elements stay inside the shapes.
    const std::size_t end = svg.find('>');
    const std::size_t close = svg.rfind(kClose);
    // A missing end, a missing close, or a close that comes before the opening tag's end leaves no
    // well-formed pair to split.
    if (end == std::string_view::npos || close == std::string_view::npos || close < end) return std::nullopt;
    std::string_view attributes = svg.substr(kOpen.size(), end - kOpen.size());
    // For `<svg viewBox="0 0 24 24"><path/></svg>` this yields attributes ` viewBox="0 0 24 24"`
    // and shapes `<path/>`.
    std::string_view shapes = svg.substr(end + 1, close - end - 1);
    // An opening tag that ends in "/>" closes itself, so it is rejected even if a later "</svg>"
    // exists.
    if (!attributes.empty() && attributes.back() == '/') return std::nullopt;  // "<svg/>" holds nothing
    return SpriteSymbol{.id = {}, .attributes = std::string(attributes), .shapes = std::string(shapes)};
}

}  // namespace

// Token colours become CSS variables so the page's stylesheet decides their values; only untokened
// colours are written as literal rgba values.
std::string HtmlRenderer::css(const Color& color) {
    // As a text colour, currentColor is the inherited one: secondary follows the surface it is on.
    if (color.token() == Color::kSecondaryToken)
        return "color-mix(in srgb,currentColor " + num(60 * color.tokenOpacity()) + "%,transparent)";
    // A named token at opacity 1 is just var(--name); at opacity 0.25 it becomes "color-mix(in
    // srgb,var(--name) 25%,transparent)".
    if (!color.token().empty()) {
        const std::string var = "var(--" + color.token() + ")";
        if (color.tokenOpacity() == 1) return var;
        return "color-mix(in srgb," + var + " " + num(color.tokenOpacity() * 100) + "%,transparent)";
    }
    // light-dark() picks one of the two values by the element's color-scheme, which ColorSchemeMod
    // sets further down.
    if (color.isAdaptive()) return "light-dark(" + rgba(color.light()) + "," + rgba(color.dark()) + ")";
    // A colour that does not adapt uses its light value in both schemes.
    return rgba(color.light());
}

// Text looks up a token's "-text" variable and falls back to the plain token when the page defines
// none; untokened and secondary colours are drawn the same as fills.
std::string HtmlRenderer::textCss(const Color& color) {
    if (color.token().empty() || color.token() == Color::kSecondaryToken) return css(color);
    const std::string var = "var(--" + color.token() + "-text,var(--" + color.token() + "))";
    if (color.tokenOpacity() == 1) return var;
    return "color-mix(in srgb," + var + " " + num(color.tokenOpacity() * 100) + "%,transparent)";
}

// Defines every token variable that css() and textCss() refer to; a token "accent" becomes
// "--accent:light-dark(…,…);" inside one ":root{…}" rule. No "-text" variables are written here.
std::string HtmlRenderer::tokenStylesheet(const std::vector<std::pair<std::string, Color>>& tokens) {
    std::string css = ":root{";
    for (const auto& [name, color] : tokens)
        css += "--" + name + ":light-dark(" + rgba(color.light()) + "," + rgba(color.dark()) + ");";
    return css + "}";
}

// Renders the host's current root together with the sheets and alerts it is presenting.
std::string HtmlRenderer::render(const Host& host) const { return render(host.root(), host.presentations(), &host); }

std::string HtmlRenderer::render(const Node& root, const std::vector<Presentation>& presentations, const Host* host) const {
    // The greedy cache and the sprite exist only for this call, so nothing carries over from one
    // render to the next.
    GreedyCache cache;
    Sprite sprite;
    Out out;
    out.host = host;
    out.greedy = &cache;
    out.sprite = &sprite;
    out.presentations = &presentations;
    // 64 KiB up front means a typical page does not have to keep reallocating as the string grows.
    out.html.reserve(1 << 16);
    out.html += "<div id=\"vl-root\"";
    // The explicit id a scroll proxy asked for; the client scrolls it into view when it changes.
    if (host && !host->scrollTarget().empty()) out.html += " data-scroll=\"" + escape(host->scrollTarget()) + "\"";
    // The last text a share link handed over, with the count of shares: the client passes on each new one.
    if (host && !host->shares().empty())
        out.html += " data-shares=\"" + std::to_string(host->shares().size()) + "\" data-share=\"" + escape(host->shares().back()) + "\"";
    out.html += ">";
    // The root is laid out as a vertical column.
    node(root, out, 'v');
    // Presentations are written after the tree, so presenterTints holds the tint of every
    // presenter by now.
    for (const auto& p : presentations) presentation(p, out);
    // Last, so the symbols of the whole page are known; hidden, its symbols draw only where used.
    if (!sprite.empty()) {
        out.html += "<svg class=\"vl-sprite\" aria-hidden=\"true\">";
        // The map iterates in name order, so the sprite comes out in the same order on every
        // render.
        for (const auto& [name, symbol] : sprite)
            out.html += "<symbol id=\"" + escape(symbol.id) + "\"" + symbol.attributes + ">" + symbol.shapes + "</symbol>";
        out.html += "</svg>";
    }
    out.html += "</div>";
    return out.html;
}

// Adds a symbol to the page's sprite the first time it is used and returns an empty <svg> that
// points at it. A name whose SVG does not split into a drawing is not stored, so symbolSvg_ is
// asked again on each later use and the result is always empty.
std::string HtmlRenderer::icon(const std::string& symbol, Out& out) const {
    if (!symbolSvg_ || !out.sprite) return {};
    auto it = out.sprite->find(symbol);
    if (it == out.sprite->end()) {
        auto parts = splitSymbol(symbolSvg_(symbol));
        if (!parts) return {};
        parts->id = symbolId(symbol);
        it = out.sprite->emplace(symbol, std::move(*parts)).first;
    }
    // The href is the fragment of the symbol's element id, which symbolId() keeps to characters
    // that need no escaping.
    return "<svg><use href=\"#" + escape(it->second.id) + "\"/></svg>";
}

// Draws one presentation in one of three shapes: a sheet, a context menu, or an alert (a
// confirmation adds the "confirm" class). Each sits on a backdrop that carries the presenter's
// tint, because the backdrop stands outside the presenter's element.
void HtmlRenderer::presentation(const Presentation& p, Out& out) const {
    std::string backdrop = "<div class=\"backdrop\"";
    // Only a presenter that node() reached and that had a tint in effect adds a style; presenters
    // under covered nodes are never recorded.
    if (auto tint = out.presenterTints.find(p.ownerKey); tint != out.presenterTints.end() && !tint->second.empty())
        backdrop += " style=\"" + escape(tint->second) + "\"";
    if (p.kind == Presentation::Kind::sheet) {
        // A sheet's backdrop carries data-dismiss unless interactive dismissal is turned off for
        // it.
        out.html += backdrop + (p.interactiveDismissDisabled ? "" : " data-dismiss") + "><div class=\"sheet";
        // Each detent adds a class, so a sheet with medium and large detents gets " medium large";
        // a sheet with no detents adds neither.
        for (auto detent : p.detents) out.html += detent == PresentationDetent::medium ? " medium" : " large";
        out.html += "\" role=\"dialog\">";
        node(p.content.node(), out, 'v');
        out.html += "</div></div>";
        return;
    }
    if (p.kind == Presentation::Kind::contextMenu) {
        out.html += backdrop + " data-dismiss><div class=\"alert confirm menu\" role=\"menu\"><div class=\"actions\">";
        // A menu's items, like an alert's actions, are laid out along 'h' inside the actions row.
        node(p.content.node(), out, 'h');
        out.html += "</div></div></div>";
        return;
    }
    out.html += backdrop + "><div class=\"alert";
    // Only a confirmation adds "confirm"; every other kind that reaches here is drawn as a plain
    // alert.
    out.html += p.kind == Presentation::Kind::confirmation ? " confirm" : "";
    out.html += "\" role=\"alertdialog\"><h3>" + escape(p.title) + "</h3>";
    if (!p.message.empty()) out.html += "<p>" + escape(p.message) + "</p>";
    out.html += "<div class=\"actions\">";
    node(p.content.node(), out, 'h');
    out.html += "</div></div></div>";
}

// On compact width (or none) more than five tabs become four and a "more" tab whose list opens the
// rest; an overflow tab's screen leads back to that list.
void HtmlRenderer::tabView(const Node& n, Out& o) const {
    // With no TabSidebar modifier, or one not shown, the tab view falls through to the bottom-bar
    // layout.
    const std::size_t count = n.children.size();
    if (const auto* sidebar = n.modifier<mod::TabSidebar>(); sidebar && sidebar->shown) {
        // The regular width: the sidebar's column, then the selected tab filling the rest.
        o.html += "<aside class=\"v\" style=\"width:" + px(sidebar->idealWidth) + ";min-width:" + px(sidebar->minWidth) +
                  ";max-width:" + px(sidebar->maxWidth) + "\">";
        node(sidebar->content->node(), o, 'v');
        o.html += "</aside><main class=\"tab-content v\">";
        // A tab view without a selection binding shows its first tab.
        const std::size_t selected = n.selectedIndex ? n.selectedIndex() : 0;
        if (selected < count) node(n.children[selected].node(), o, 'v');
        o.html += "</main>";
        return;
    }
    const std::size_t selected = n.selectedIndex ? n.selectedIndex() : 0;
    // With no host the size class is unknown and the layout counts as compact.
    const bool compact = !o.host || o.host->environmentValues().horizontalSizeClass != SizeClass::regular;
    // With a limit of five, seven compact tabs give shown = 4: tabs 0–3 go in the bar, tabs 4–6 go
    // in the "more" list, and the "more" button sends index 7.
    const bool overflow = compact && count > kMaxCompactTabs;
    const std::size_t shown = overflow ? kMaxCompactTabs - 1 : count;
    // The "more" button is lit while its list is up, and also while an overflow tab's screen is
    // shown.
    const bool moreSelected = overflow && (n.moreListShown || selected >= shown);
    auto icon = [this, &o](const std::string& symbol) { return "<span class=\"ic\">" + this->icon(symbol, o) + "</span>"; };
    // A tab without a TabItem modifier gets null here and is drawn with an empty symbol and title.
    auto item = [&n](std::size_t i) { return n.children[i].node().modifier<mod::TabItem>(); };
    const std::string tabKey = escape(n.key);

    o.html += "<div class=\"tab-content v\">";
    if (n.moreListShown) {
        o.html += "<div class=\"more v\"><header class=\"bar\"><div class=\"lead\"></div><h2>" + escape(kMoreTabTitle) +
                  "</h2><div class=\"trail\"></div></header><div class=\"rows v\">";
        // Each row sends its own tab index through data-sel to the tab view's key, selecting that
        // overflow tab.
        for (std::size_t i = shown; i < count; ++i) {
            const auto* tab = item(i);
            o.html += "<button type=\"button\" class=\"b row h more-row\" data-k=\"" + tabKey + "\" data-sel=\"" + std::to_string(i) + "\">" +
                      icon(tab ? tab->symbol : std::string()) + "<span class=\"t\">" + (tab ? escape(tab->title) : std::string()) +
                      "</span><span class=\"sp\"></span>" + icon("chevron.right") + "</button>";
        }
        o.html += "</div></div>";
    } else if (selected < count) {
        // Showing an overflow tab: the first navigation bar drawn inside it gets a back button to
        // the "more" list, which sends the "more" index (the count).
        if (selected >= shown) o.moreBackKey = n.key, o.moreIndex = count;
        node(n.children[selected].node(), o, 'v');
        // Cleared after the tab's screen is drawn, so no bar drawn later outside this tab picks up
        // the back link.
        o.moreBackKey.clear();
    }
    o.html += "</div><nav class=\"tabbar h\" role=\"tablist\" data-k=\"" + tabKey + "\">";
    // Writes one bar button; aria-selected and the "on" class both follow the same flag.
    auto button = [&](std::size_t index, bool on, const std::string& symbol, const std::string& title) {
        o.html += "<button type=\"button\" role=\"tab\" aria-selected=\"" + std::string(on ? "true" : "false") + "\" data-sel=\"" +
                  std::to_string(index) + "\"" + (on ? " class=\"on\"" : "") + ">" + icon(symbol) + "<span class=\"t\">" + escape(title) +
                  "</span></button>";
    };
    for (std::size_t i = 0; i < shown; ++i) {
        const auto* tab = item(i);
        // No bar tab is lit while the "more" list is up, even the selected one.
        button(i, i == selected && !n.moreListShown, tab ? tab->symbol : std::string(), tab ? tab->title : std::string());
    }
    if (overflow) button(count, moreSelected, "ellipsis", kMoreTabTitle);
    o.html += "</nav>";
}

// The height a lazy list's rows not built are given until the page has measured the built ones.
constexpr std::size_t kLazyRowEstimate = 64;

// Draws every child along the given axis; covered and empty children write nothing, because node()
// returns early for them.
void HtmlRenderer::children(const Node& node, Out& out, char axis) const {
    for (const auto& child : node.children) this->node(child.node(), out, axis);
}

void HtmlRenderer::node(const Node& n, Out& out, char parentAxis) const {
    // Covered nodes (screens under the top one, stubs for hidden tabs) and empty views add no
    // markup at all.
    if (n.covered || n.kind == Kind::empty) return;
    // Views that only pass their content through need no element of their own.
    if ((n.kind == Kind::component || n.kind == Kind::group) && n.modifiers.empty()) {
        children(n, out, parentAxis);
        return;
    }

    Element e;
    // Starts from the inherited tint; a Tint modifier on this node replaces it for the node's
    // content.
    std::string tint = out.tint;
    bool disabled = out.disabled;
    // Any Disabled modifier set to true disables the node, while one set to false cannot re-enable
    // a node under a disabled ancestor.
    for (const auto& m : n.modifiers)
        if (const auto* d = std::get_if<mod::Disabled>(&m); d && d->disabled) disabled = true;
    const bool enabled = !disabled;
    // Marks the element with the node's key, which is how the page names this node when it reports
    // an event on it.
    auto interactive = [&](Element& el) { attr(el, "data-k", n.key); };
    // An element that several modifiers make interactive carries the identity once.
    auto keyed = [&](Element& el) { if (el.attrs.find(" data-k=") == std::string::npos) interactive(el); };
    // Leaf content is built here, for an element whose children are plain strings; it becomes
    // e.inner once the kind is handled.
    Out inner;  // the content of a leaf, built as a small string
    inner.host = out.host;
    inner.greedy = out.greedy;
    inner.sprite = out.sprite;
    inner.disabled = disabled;
    // The content of a container, written straight into the page after the opening tags, so a
    // subtree's HTML is never copied by its ancestors.
    std::function<void(Out&)> content;
    // Makes a content function that draws this node's children along the given axis.
    auto childrenAlong = [this, &n](char along) { return [this, &n, along](Out& o) { children(n, o, along); }; };
    // The axis this node lays its own children along; the default is vertical.
    char axis = 'v';

    switch (n.kind) {
        case Kind::vstack: case Kind::hstack: case Kind::zstack: {
            axis = n.kind == Kind::hstack ? 'h' : n.kind == Kind::zstack ? 'z' : 'v';
            e.cls = axis == 'h' ? "h" : axis == 'z' ? "z" : "v";
            // A NaN spacing means the default gap of 8 points.
            const double gap = std::isnan(n.spacing) ? 8 : n.spacing;
            // The cross axis takes the stack's alignment: horizontal alignment for a column,
            // vertical for a row.
            if (axis == 'v') e.style = "gap:" + px(gap) + ";align-items:" + hAlign(n.alignment.horizontal) + ";";
            if (axis == 'h') e.style = "gap:" + px(gap) + ";align-items:" + vAlign(n.alignment.vertical) + ";";
            // A z-stack's children are placed in one grid cell; both alignments map to start, end
            // or center.
            if (axis == 'z')
                e.style = std::string("justify-items:") + (n.alignment.horizontal == HAlign::leading ? "start" : n.alignment.horizontal == HAlign::trailing ? "end" : "center") +
                          ";align-items:" + (n.alignment.vertical == VAlign::top ? "start" : n.alignment.vertical == VAlign::bottom ? "end" : "center") + ";";
            content = childrenAlong(axis);
            break;
        }
        case Kind::group: case Kind::component:
            // A group or component with modifiers gets a box: "g" when it draws no box of its own,
            // otherwise "h" inside a row and "w" elsewhere.
            e.cls = !drawsOwnBox(n) ? "g" : parentAxis == 'h' ? "h" : "w";
            // Its children still lay out along the parent's axis, as if the wrapper were not
            // there.
            content = childrenAlong(parentAxis);
            break;
        case Kind::spacer:
            e.cls = "sp";
            // A spacer's minimum length applies in both directions, since which axis it stretches
            // along depends on its parent.
            if (!std::isnan(n.minimum)) e.style = "min-width:" + px(n.minimum) + ";min-height:" + px(n.minimum) + ";";
            break;
        // Inside a row, a divider stands vertical.
        case Kind::divider: e.cls = parentAxis == 'h' ? "dv dv-v" : "dv"; break;
        case Kind::scroll:
            // A vertical scroll view is the default; "both" scrolls both ways over a column.
            e.cls = n.axes == Axes::horizontal ? "scr scr-h h" : n.axes == Axes::both ? "scr scr-b v" : "scr v";
            content = childrenAlong(n.axes == Axes::horizontal ? 'h' : 'v');
            break;
        case Kind::list: case Kind::form:
            e.cls = n.kind == Kind::list ? "list v" : "form v";
            content = childrenAlong('v');
            if (n.lazyRows) {
                // The rows not built stand as two spacers, so the list scrolls over all of them; the
                // client sizes the spacers by the rows it measures and tells the host where it scrolled.
                e.cls += " lazy";
                attr(e, "data-lazy", n.key);
                attr(e, "data-first", std::to_string(n.lazyFirst));
                attr(e, "data-count", std::to_string(n.lazyRows->count));
                attr(e, "data-built", std::to_string(n.children.size()));
                // Rows after the window; for example 1000 rows, first 40 and 30 built give 930
                // after, so the spacers are 2560px and 59520px.
                const std::size_t after = n.lazyRows->count - n.lazyFirst - n.children.size();
                // Whole pixels in full: a long list's spacer is taller than four significant digits.
                auto spacer = [](std::size_t rows) {
                    return "<div class=\"lz-sp\" style=\"height:" + std::to_string(rows * kLazyRowEstimate) + "px\"></div>";
                };
                // Captures the node by reference, which holds because content runs before node()
                // returns.
                content = [this, &n, after, spacer](Out& o) {
                    o.html += spacer(n.lazyFirst);
                    children(n, o, 'v');
                    o.html += spacer(after);
                };
            }
            break;
        case Kind::section:
            e.tag = "section";
            e.cls = "sec v";
            content = [this, &n](Out& o) {
                // A label view takes precedence over plain header text.
                if (n.label) {
                    o.html += "<div class=\"sec-h v\">";
                    node(n.label->node(), o, 'v');
                    o.html += "</div>";
                } else if (!n.text.empty()) {
                    o.html += "<h4>" + escape(n.text) + "</h4>";
                }
                // Each row stands in its own box: the platform's minimum row height and insets.
                o.html += "<div class=\"rows v\">";
                // Covered and empty rows are skipped here, so they leave no empty row box behind.
                for (const auto& child : n.children) {
                    if (child.node().covered || child.node().kind == Kind::empty) continue;
                    o.html += "<div class=\"row h\">";
                    // A row's content lays out along 'h' inside its row box.
                    node(child.node(), o, 'h');
                    o.html += "</div>";
                }
                o.html += "</div>";
                // Footer text appears only when the section has any.
                if (!n.detail.empty()) o.html += "<footer>" + escape(n.detail) + "</footer>";
            };
            break;
        case Kind::grid: {
            e.cls = "grid";
            std::string columns;
            for (const auto& c : n.columns) {
                // Fixed columns get their exact width, adaptive columns fit as many tracks as the
                // width allows, and flexible columns share the rest with a minimum each.
                if (c.size == GridItem::Size::fixed) columns += px(c.minimum) + " ";
                else if (c.size == GridItem::Size::adaptive) columns += "repeat(auto-fill,minmax(" + px(c.minimum) + ",1fr)) ";
                else columns += "minmax(" + px(c.minimum) + ",1fr) ";
            }
            // As with stacks, a NaN spacing falls back to 8 points.
            e.style = "grid-template-columns:" + columns + ";gap:" + px(std::isnan(n.spacing) ? 8 : n.spacing) + ";";
            content = childrenAlong('v');
            break;
        }
        case Kind::flow:
            // Wraps like the flow layout: a child that does not fit starts a row, rows top-aligned,
            // children at their ideal size (never shrunk).
            e.cls = "flow";
            // When rowSpacing is NaN, rows are spaced like columns.
            e.style = "column-gap:" + px(n.spacing) + ";row-gap:" + px(std::isnan(n.rowSpacing) ? n.spacing : n.rowSpacing) + ";";
            content = childrenAlong('h');
            break;
        case Kind::text:
            e.tag = "span";
            e.cls = "t";
            // Text without spans is written as one escaped string.
            if (n.spans.empty()) {
                inner.html = escape(n.text);
            } else {
                for (const auto& span : n.spans) {
                    std::string st;
                    if (span.font) st += fontCss(*span.font);
                    if (span.color) st += "color:" + textCss(*span.color) + ";";
                    if (span.bold) st += "font-weight:700;";
                    if (span.italic) st += "font-style:italic;";
                    if (span.underline || span.strikethrough)
                        st += std::string("text-decoration:") + (span.underline ? "underline " : "") + (span.strikethrough ? "line-through" : "") + ";";
                    if (span.monospaced) st += "font-family:ui-monospace,monospace;";
                    if (span.background) st += "background:" + css(*span.background) + ";";
                    // A span with no styling is written bare, without its own <span>.
                    std::string html = st.empty() ? escape(span.text) : "<span style=\"" + escape(st) + "\">" + escape(span.text) + "</span>";
                    // Only a link that passes isWebAddress becomes an anchor; it opens in a new
                    // browsing context with no opener or referrer.
                    if (span.link && TextSpan::isWebAddress(*span.link))
                        html = "<a href=\"" + escape(*span.link) + "\" target=\"_blank\" rel=\"noopener noreferrer\">" + html + "</a>";
                    inner.html += html;
                }
            }
            break;
        case Kind::label:
            e.tag = "span";
            e.cls = "lb";
            // A label is its symbol followed by its title.
            inner.html = "<span class=\"ic\">" + icon(n.symbol, out) + "</span><span class=\"t\">" + escape(n.text) + "</span>";
            break;
        case Kind::image:
            // A named symbol is drawn from the sprite; otherwise the node is a picture given by
            // its detail.
            if (!n.symbol.empty()) {
                e.tag = "span";
                e.cls = "ic";
                attr(e, "data-symbol", n.symbol);
                inner.html = icon(n.symbol, out);
            } else {
                e.tag = "img";
                e.cls = n.modifier<mod::ScaledToFill>() ? "im fill" : "im";
                // Only an http or https address is loaded directly; any other picture is fetched
                // from "image?" by the node's key, so key "root/0#a" with no local query becomes
                // "image?k=root/0%23a".
                const bool remote = n.detail.rfind("http://", 0) == 0 || n.detail.rfind("https://", 0) == 0;
                attr(e, "src", remote ? n.detail : "image?" + (localImageQuery_.empty() ? "" : localImageQuery_ + "&") + "k=" + queryValue(n.key));
                attr(e, "alt", "");
            }
            break;
        case Kind::asyncImage:
            e.cls = "g";
            // Shows whatever its current phase content is, next to a hidden <img> that carries the
            // node's key and its source.
            content = [this, &n, parentAxis](Out& o) {
                children(n, o, parentAxis);
                o.html += "<img hidden data-img=\"" + escape(n.key) + "\" src=\"" + escape(n.detail) + "\" alt=\"\">";
            };
            break;
        case Kind::button: case Kind::navigationLink:
            e.tag = "button";
            // A link keeps the text's colour (a row's chevron says it leads on); a button takes the tint.
            e.cls = std::string("b ") +
                    (n.kind == Kind::navigationLink && builtinStyle(n) == BuiltinButtonStyle::automatic ? "link" : styleClass(builtinStyle(n)));
            if (n.role == ButtonRole::destructive) e.cls += " destructive";
            if (n.role == ButtonRole::cancel) e.cls += " cancel";
            attr(e, "type", "button");
            interactive(e);
            attr(e, "data-tap", "");
            // A button the host reports as pressed gets the "pressed" class.
            if (out.host && out.host->isPressed(n.key)) e.cls += " pressed";
            // A button uses the native disabled attribute, which is why the "off" class is not
            // added for buttons below.
            if (!enabled) e.attrs += " disabled";
            content = childrenAlong('h');
            break;
        case Kind::toggle:
            e.tag = "label";
            e.cls = "tg";
            // A toggle labelled with a symbol draws it before its title, as a label does.
            if (!n.symbol.empty()) inner.html = "<span class=\"ic\">" + icon(n.symbol, out) + "</span>";
            // The checkbox itself carries the key and data-tap, so the label element stays
            // unkeyed; it is checked only when a flag is bound and true.
            inner.html += "<span class=\"t\">" + escape(n.text) + "</span><input type=\"checkbox\" data-tap data-k=\"" + escape(n.key) + "\"" +
                         (n.flag && n.flag.get() ? " checked" : "") + (enabled ? "" : " disabled") + ">";
            break;
        case Kind::picker: {
            // With no selection binding the first option counts as selected.
            const std::size_t selected = n.selectedIndex ? n.selectedIndex() : 0;
            const auto* style = n.modifier<mod::PickerStyleMod>();
            if (style && style->style == PickerStyle::segmented) {
                e.cls = "seg";
                interactive(e);
                // Each segment sends its index through data-sel to the keyed container.
                for (std::size_t i = 0; i < n.options.size(); ++i)
                    inner.html += "<button type=\"button\" aria-pressed=\"" + std::string(i == selected ? "true" : "false") + "\" data-sel=\"" +
                                  std::to_string(i) + "\"" + (i == selected ? " class=\"on\"" : "") + ">" +
                                  escape(n.options[i]) + "</button>";
            } else {
                e.tag = "label";
                e.cls = "menu";
                inner.html = "<span class=\"t\">" + escape(n.text) + "</span><select data-k=\"" + escape(n.key) + "\">";
                // Option values are indices, not the option texts, so duplicate texts still select
                // different options.
                for (std::size_t i = 0; i < n.options.size(); ++i)
                    inner.html += "<option value=\"" + std::to_string(i) + "\"" + (i == selected ? " selected" : "") + ">" + escape(n.options[i]) + "</option>";
                inner.html += "</select>";
            }
            break;
        }
        case Kind::stepper:
            e.cls = "stp";
            interactive(e);
            // A stepper without a title is its two buttons alone.
            if (!n.text.empty()) inner.html = "<span class=\"t\">" + escape(n.text) + "</span>";
            // Each button sends its step, −1 or +1, to the keyed container.
            inner.html += "<button type=\"button\" data-step=\"-1\">−</button><button type=\"button\" data-step=\"1\">+</button>";
            break;
        case Kind::textField: case Kind::secureField:
            // A text field with a vertical axis grows, so it is drawn as a textarea.
            if (n.kind == Kind::textField && n.axes == Axes::vertical) {
                // A field that grows: a text area, its line breaks kept; return adds a line.
                e.tag = "textarea";
                e.cls = "tf tf-v";
                interactive(e);
                attr(e, "data-text", "");
                attr(e, "rows", "3");
                attr(e, "placeholder", n.text);
                if (!enabled) e.attrs += " disabled";
                // A textarea's value is its escaped content, not a value attribute.
                inner.html = escape(n.textValue ? n.textValue.get() : std::string());
                break;
            }
            e.tag = "input";
            e.cls = "tf";
            attr(e, "type", n.kind == Kind::secureField ? "password" : "text");
            interactive(e);
            attr(e, "data-text", "");
            attr(e, "placeholder", n.text);
            attr(e, "value", n.textValue ? n.textValue.get() : std::string());
            if (!enabled) e.attrs += " disabled";
            break;
        case Kind::progress:
            // A progress view with a value is determinate against its total; one without a value
            // is a spinner.
            if (n.progressValue) {
                e.tag = "progress";
                attr(e, "value", num(*n.progressValue));
                attr(e, "max", num(n.progressTotal));
            } else {
                e.cls = "spin";
            }
            break;
        case Kind::unavailable:
            e.cls = "cu v";
            // A content-unavailable view is a big symbol, a title, and a description when the node
            // has one.
            inner.html = "<span class=\"ic big\">" + icon(n.symbol, out) + "</span><h3>" + escape(n.text) + "</h3>";
            if (!n.detail.empty()) inner.html += "<p>" + escape(n.detail) + "</p>";
            break;
        case Kind::shape: {
            const Shape& shape = n.shape;
            // A stroked path with an animation keeps its dash even when whole, so a change of its trim moves.
            const mod::AnimationMod* trimAnimation = shape.kind == ShapeKind::path && n.stroke ? n.modifier<mod::AnimationMod>() : nullptr;
            const bool trimmed = shape.trimFrom > 0 || shape.trimTo < 1 || trimAnimation;
            // Paths always go into SVG, and so do trimmed stroked shapes; any non-path shape drawn
            // this way becomes a circle filling the box.
            if (shape.kind == ShapeKind::path || (trimmed && n.stroke)) {
                e.tag = "svg";
                e.cls = "shp";
                const std::string stroke = n.strokeColor ? css(*n.strokeColor) : "none";
                std::string geometry = shape.kind == ShapeKind::path ? "<path d=\"" + escape(shape.path ? shape.path->svg() : "") + "\""
                                                                     : "<circle cx=\"50%\" cy=\"50%\" r=\"50%\"";
                std::string st = "fill:" + (n.fill ? css(*n.fill) : std::string("none")) + ";stroke:" + stroke + ";";
                if (n.stroke) {
                    st += "stroke-width:" + px(n.stroke->lineWidth) + ";stroke-linecap:" +
                          (n.stroke->lineCap == LineCap::round ? "round" : n.stroke->lineCap == LineCap::square ? "square" : "butt") +
                          ";stroke-linejoin:" + (n.stroke->lineJoin == LineJoin::round ? "round" : n.stroke->lineJoin == LineJoin::bevel ? "bevel" : "miter") +
                          ";stroke-miterlimit:" + num(n.stroke->miterLimit) + ";";
                    if (!n.stroke->dash.empty()) {
                        st += "stroke-dasharray:";
                        for (double d : n.stroke->dash) st += num(d) + " ";
                        st += ";";
                    }
                }
                if (trimmed) {
                    // pathLength 1 makes dash lengths fractions of the outline: trimFrom 0.25 and
                    // trimTo 0.75 give dasharray "0.5 1" and dashoffset -0.25, which shows the
                    // middle half.
                    geometry += " pathLength=\"1\"";
                    // Written after any dash from the stroke style, so within the same declaration
                    // the trim's dasharray wins.
                    st += "stroke-dasharray:" + num(shape.trimTo - shape.trimFrom) + " 1;stroke-dashoffset:" + num(-shape.trimFrom) + ";";
                    if (trimAnimation && trimAnimation->animation)
                        st += "transition:stroke-dasharray " + num(trimAnimation->animation->duration) + "s " +
                              curveCss(*trimAnimation->animation) + ",stroke-dashoffset " + num(trimAnimation->animation->duration) + "s " +
                              curveCss(*trimAnimation->animation) + ";";
                }
                // A path with a stretch space maps that space onto the box, stretched on both
                // axes, while the stroke keeps its width.
                if (shape.kind == ShapeKind::path && shape.path && shape.path->stretchSpace()) {
                    const Size space = *shape.path->stretchSpace();
                    attr(e, "viewBox", "0 0 " + num(space.width) + " " + num(space.height));
                    attr(e, "preserveAspectRatio", "none");
                    st += "vector-effect:non-scaling-stroke;";
                }
                inner.html = geometry + " style=\"" + escape(st) + "\"/>";
            } else {
                // Other shapes are a CSS box: corners from radiusCss(), fill as background, stroke
                // as border.
                e.cls = "shp box";
                e.style = radiusCss(shape);
                if (n.fill) e.style += "background:" + css(*n.fill) + ";";
                if (n.stroke && n.strokeColor)
                    e.style += "border:" + px(n.stroke->lineWidth) + " solid " + css(*n.strokeColor) + ";";
            }
            break;
        }
        case Kind::navigationStack: {
            e.cls = "nav v";
            // Only the top child is shown, whether a pushed screen or a flag-shown destination;
            // its title and toolbar fill the bar.
            const Node* top = &n.children.back().node();
            const std::string* title = navigationTitle(*top);
            std::vector<const View*> items;
            collectToolbar(*top, items);
            content = [this, &n, top, title, items](Out& o) {
                // Three columns: back, the title centred on the bar, the toolbar.
                o.html += "<header class=\"bar\"><div class=\"lead h\">";
                // More than one child means something is pushed or shown above the root, so the
                // back button names the stack.
                if (n.children.size() > 1) {
                    o.html += "<button type=\"button\" class=\"b back\" data-back=\"" + escape(n.key) + "\">‹</button>";
                } else if (!o.moreBackKey.empty()) {
                    o.html += "<button type=\"button\" class=\"b back\" data-k=\"" + escape(o.moreBackKey) + "\" data-sel=\"" +
                              std::to_string(o.moreIndex) + "\">‹ " + escape(kMoreTabTitle) + "</button>";
                }
                // Cleared on first use, so a stack nested in this screen adds no second "more"
                // link.
                o.moreBackKey.clear();
                o.html += "</div><h2>" + (title ? escape(*title) : std::string()) + "</h2><div class=\"trail h\">";
                for (const View* item : items) node(item->node(), o, 'h');
                o.html += "</div></header><div class=\"screen v\">";
                node(*top, o, 'v');
                o.html += "</div>";
            };
            break;
        }
        case Kind::tabView: {
            const auto* sidebar = n.modifier<mod::TabSidebar>();
            // A shown sidebar lays the tab view out as a row; otherwise it is a column with the
            // bar at the bottom.
            e.cls = sidebar && sidebar->shown ? "tabs split h" : "tabs v";
            content = [this, &n](Out& o) { tabView(n, o); };
            break;
        }
        case Kind::splitView:
            e.cls = "split h";
            content = [this, &n](Out& o) {
                // The sidebar column's ideal, minimum and maximum widths come from the node's
                // step, minimum and maximum.
                o.html += "<aside class=\"v\" style=\"width:" + px(n.step) + ";min-width:" + px(n.minimum) + ";max-width:" + px(n.maximum) + "\">";
                node(n.children[0].node(), o, 'v');
                o.html += "</aside><main class=\"v\">";
                node(n.children[1].node(), o, 'v');
                o.html += "</main>";
            };
            break;
        default:
            // Any other kind gets a plain box whose children lay out along the parent's axis.
            content = childrenAlong(parentAxis);
            break;
    }
    // A text that may shrink stays on one line; the client scales its inner span to the width it gets,
    // down to the factor (the element's own font, set inline, is never touched).
    if (const auto* fit = n.modifier<mod::MinimumScaleFactor>(); fit && fit->factor < 1 && n.kind == Kind::text) {
        // Applies only to text with a factor below 1; the factor goes into data-fit.
        attr(e, "data-fit", num(fit->factor));
        e.style += "white-space:nowrap;min-width:0;max-width:100%;overflow:hidden;";
        // The shrinking span wraps whatever inner content the text kind built, spans and links
        // included.
        inner.html = "<span class=\"fit\">" + inner.html + "</span>";
    }
    e.inner = std::move(inner.html);
    // The first element pushed is the one closest to the content; the node's own element goes in
    // last and is the outermost.
    std::vector<Element> shells;  // what each wrapping modifier enclosed, innermost first
    // Whether what the current element holds takes all the room offered; a wrapper (a flex column)
    // lets such content fill it, as a frame proposes its size to its content on the platform.
    bool fillsH = greedyContent(n, 'h', *out.greedy), fillsV = greedyContent(n, 'v', *out.greedy);
    // A finite maximum width is flexible up to its cap: the frame and every wrapper around it take the
    // width offered, each capped at the frame's maximum plus the paddings between them.
    std::optional<double> capH;
    // True while the current element already carries the cap through a frame's own max-width, so
    // finish() adds nothing to it.
    bool capStyled = false;
    // An element under a finite cap takes the full width offered, up to the cap.
    auto finish = [&capH, &capStyled](Element& el) {
        if (capH && !capStyled) el.style += "width:100%;max-width:" + px(*capH) + ";box-sizing:border-box;";
    };
    // Closes the current element as a shell and starts a fresh "w" wrapper around it; later
    // modifiers style the wrapper, so what they add encloses all that came before.
    auto wrap = [&](Element& el) {
        if (fillsH) el.style += "align-self:stretch;";
        if (fillsV) el.style += "flex-grow:1;min-height:0;";
        finish(el);
        shells.push_back(std::move(el));
        el = Element();
        el.cls = "w";
        capStyled = false;
    };

    // Modifiers, in the order they were applied; one that must enclose what came before wraps it.
    for (const auto& m : n.modifiers) {
        std::visit(
            [&](const auto& mod) {
                using M = std::decay_t<decltype(mod)>;
                if constexpr (std::is_same_v<M, mod::FontMod>) e.style += fontCss(mod.font);
                else if constexpr (std::is_same_v<M, mod::Foreground>) e.style += "color:" + textCss(mod.color) + ";";
                else if constexpr (std::is_same_v<M, mod::Tracking>) e.style += "letter-spacing:" + px(mod.points) + ";";
                else if constexpr (std::is_same_v<M, mod::LineLimit>) {
                    if (mod.lines) e.style += "display:-webkit-box;-webkit-box-orient:vertical;overflow:hidden;-webkit-line-clamp:" + std::to_string(*mod.lines) + ";";
                } else if constexpr (std::is_same_v<M, mod::MultilineTextAlignment>) {
                    e.style += std::string("text-align:") + (mod.alignment == TextAlignment::leading ? "start" : mod.alignment == TextAlignment::trailing ? "end" : "center") + ";";
                } else if constexpr (std::is_same_v<M, mod::Padding>) {
                    // A padding after another padding, a frame, a decoration or a transform has to
                    // sit outside them, so padding, background, padding leaves the background
                    // between the two paddings.
                    if (e.padded || e.framed || e.decorated || e.moved) wrap(e);
                    // A NaN length means the default of 16 points.
                    const double l = std::isnan(mod.length) ? 16 : mod.length;
                    auto side = [&](Edges edge) { return contains(mod.edges, edge) ? px(l) : std::string("0"); };
                    // The cap grows by the horizontal padding: a maximum width of 300 with 16
                    // points on every edge gives the wrapper outside it a cap of 332.
                    if (capH) *capH += (contains(mod.edges, Edges::leading) ? l : 0) + (contains(mod.edges, Edges::trailing) ? l : 0);
                    e.style += "padding:" + side(Edges::top) + " " + side(Edges::trailing) + " " + side(Edges::bottom) + " " + side(Edges::leading) + ";";
                    e.padded = true;
                } else if constexpr (std::is_same_v<M, mod::Frame>) {
                    // Every frame gets its own box around what came before, so its size applies to
                    // all of it.
                    wrap(e);
                    e.cls = "w fr";
                    std::string st;
                    // A fixed width never shrinks in a row.
                    if (mod.width) st += "width:" + px(*mod.width) + ";flex-shrink:0;";
                    if (mod.height) st += "height:" + px(*mod.height) + ";";
                    if (mod.minWidth) st += "min-width:" + px(*mod.minWidth) + ";";
                    if (mod.minHeight) st += "min-height:" + px(*mod.minHeight) + ";";
                    if (mod.maxWidth) {
                        // In a layered stack (a grid) the width is the inline axis: justify-self fills it.
                        if (std::isinf(*mod.maxWidth))
                            st += parentAxis == 'h' ? "flex:1 1 0;min-width:0;" : parentAxis == 'z' ? "justify-self:stretch;" : "align-self:stretch;";
                        else st += "max-width:" + px(*mod.maxWidth) + ";width:100%;";
                    }
                    if (mod.maxHeight) {
                        if (std::isinf(*mod.maxHeight)) st += parentAxis == 'v' ? "flex:1 1 0;min-height:0;" : "align-self:stretch;";
                        else st += "max-height:" + px(*mod.maxHeight) + ";";
                    }
                    // The frame places its content by its alignment.
                    st += std::string("align-items:") + hAlign(mod.alignment.horizontal) + ";justify-content:" + vAlign(mod.alignment.vertical) + ";";
                    e.style += st;
                    e.framed = true;
                    // A fixed size stops the content from filling, while a maximum width fills
                    // only when it is infinite.
                    if (mod.width) fillsH = false;
                    if (mod.maxWidth) fillsH = std::isinf(*mod.maxWidth);
                    // A new frame ends the previous cap; a cap starts again only for a finite
                    // maximum width with no fixed width, and it is already styled on this frame.
                    capH.reset();
                    if (mod.maxWidth && !std::isinf(*mod.maxWidth) && !mod.width) capH = *mod.maxWidth, capStyled = true;
                    if (mod.height) fillsV = false;
                    if (mod.maxHeight) fillsV = std::isinf(*mod.maxHeight);
                } else if constexpr (std::is_same_v<M, mod::RelativeWidth>) {
                    wrap(e);
                    e.cls = "w fr";
                    // A relative width is a percentage of the container: a fraction of 0.5 gives
                    // "width:50%".
                    e.style += "width:" + num(mod.fraction * 100) + "%;flex-shrink:0;";
                    e.framed = true;
                    fillsH = false;
                } else if constexpr (std::is_same_v<M, mod::SymbolEffect>) {
                    if (mod.isActive) e.cls += mod.kind == mod::SymbolEffectKind::replace ? " fx-replace" : " fx-pulse";
                } else if constexpr (std::is_same_v<M, mod::Background> || std::is_same_v<M, mod::Overlay>) {
                    // Wrapping first keeps a layer added after a move, a fade or a shadow from
                    // being moved, faded or shadowed with the view.
                    if (e.moved || e.opacity != 1 || !e.filters.empty()) wrap(e);
                    Out layer;
                    layer.host = out.host;
                    layer.greedy = out.greedy;
                    layer.sprite = out.sprite;
                    layer.disabled = disabled;
                    // Layer content is laid out as a z-stack cell within the view's bounds.
                    node(mod.content->node(), layer, 'z');
                    const char* cls = std::is_same_v<M, mod::Background> ? "bg" : "ov";
                    // The layer's alignment places its content within the view's bounds.
                    const Alignment& at = mod.alignment;
                    const std::string place = std::string("justify-items:") +
                                              (at.horizontal == HAlign::leading ? "start" : at.horizontal == HAlign::trailing ? "end" : "center") +
                                              ";align-items:" + (at.vertical == VAlign::top ? "start" : at.vertical == VAlign::bottom ? "end" : "center");
                    std::string html = std::string("<div class=\"") + cls + "\" style=\"" + place + "\">" + layer.html + "</div>";
                    // Backgrounds are prepended and overlays appended, so a later background comes
                    // before the earlier ones in the markup and a later overlay after them.
                    if constexpr (std::is_same_v<M, mod::Background>) e.before = html + e.before;
                    else e.after += html;
                    e.decorated = true;
                } else if constexpr (std::is_same_v<M, mod::ClipShape>) {
                    // Clipping hides everything outside the shape's rounded corners, layers
                    // included.
                    e.style += "overflow:hidden;" + radiusCss(mod.shape);
                    e.decorated = true;
                } else if constexpr (std::is_same_v<M, mod::ShadowMod>) {
                    // The shadow's radius is halved for the blur of drop-shadow().
                    e.filters.push_back("drop-shadow(" + px(mod.x) + " " + px(mod.y) + " " + px(mod.radius / 2) + " " + css(mod.color) + ")");
                } else if constexpr (std::is_same_v<M, mod::Opacity>) {
                    // Opacities multiply: 0.5 applied twice gives 0.25.
                    e.opacity *= mod.value;
                } else if constexpr (std::is_same_v<M, mod::Offset>) {
                    e.transforms.push_back("translate(" + px(mod.x) + "," + px(mod.y) + ")");
                    e.moved = true;
                } else if constexpr (std::is_same_v<M, mod::Scale>) {
                    e.transforms.push_back("scale(" + num(mod.x) + "," + num(mod.y) + ")");
                    e.moved = true;
                } else if constexpr (std::is_same_v<M, mod::Rotation>) {
                    // A rotation that repeats starts from 0 and turns through the vl-spin
                    // animation; otherwise it is a fixed angle.
                    e.transforms.push_back("rotate(" + num(n.repeatingRotation ? 0 : mod.degrees) + "deg)");
                    if (n.repeatingRotation)
                        e.style += "animation:vl-spin " + num(n.repeatingRotation->duration) + "s " + curveCss(*n.repeatingRotation) + " infinite" +
                                   (n.repeatingRotation->autoreverses ? " alternate" : "") + ";";
                    e.moved = true;
                } else if constexpr (std::is_same_v<M, mod::Rotation3D>) {
                    // The perspective distance is 1000 divided by the perspective; perspective 2
                    // gives 500, and zero or less gives 1000.
                    e.transforms.push_back("perspective(" + px(mod.perspective > 0 ? 1000 / mod.perspective : 1000) + ") rotate3d(" + num(mod.axisX) + "," +
                                           num(mod.axisY) + "," + num(mod.axisZ) + "," + num(mod.degrees) + "deg)");
                    e.moved = true;
                } else if constexpr (std::is_same_v<M, mod::GlassEffect>) {
                    e.cls += " glass";
                    e.style += radiusCss(mod.shape);
                    if (mod.glass.tintColor) e.style += "--glass-tint:" + css(*mod.glass.tintColor) + ";";
                    if (mod.glass.isInteractive) e.cls += " glass-i";
                    e.decorated = true;
                } else if constexpr (std::is_same_v<M, mod::Tint>) {
                    // The tint applies to the element itself and, through the swap below, to its
                    // content and to any presentation it owns.
                    tint = tintCss(mod.color);
                    e.style += tint;
                } else if constexpr (std::is_same_v<M, mod::AccessibilityLabel>) attr(e, "aria-label", mod.text);
                else if constexpr (std::is_same_v<M, mod::AccessibilityHint>) attr(e, "title", mod.text);
                else if constexpr (std::is_same_v<M, mod::AccessibilityIdentifier>) attr(e, "data-testid", mod.text);
                else if constexpr (std::is_same_v<M, mod::Id>) attr(e, "data-id", mod.value);
                else if constexpr (std::is_same_v<M, mod::AccessibilityHidden>) {
                    if (mod.hidden) attr(e, "aria-hidden", "true");
                } else if constexpr (std::is_same_v<M, mod::AccessibilityTraitsMod>) {
                    // Selected is checked before toggle, so a selected toggle is reported as
                    // pressed.
                    const auto traits = static_cast<unsigned>(mod.traits);
                    if (traits & static_cast<unsigned>(AccessibilityTraits::isSelected)) attr(e, "aria-pressed", "true");
                    else if (traits & static_cast<unsigned>(AccessibilityTraits::isToggle)) attr(e, "aria-pressed", "false");
                } else if constexpr (std::is_same_v<M, mod::ColorSchemeMod>) {
                    // Adaptive colours inside (light-dark()) follow the element's scheme.
                    e.style += mod.scheme == ColorScheme::dark ? "color-scheme:dark;" : "color-scheme:light;";
                } else if constexpr (std::is_same_v<M, mod::KeyboardShortcut>) attr(e, "data-key", mod.key);
                else if constexpr (std::is_same_v<M, mod::OnTap>) {
                    interactive(e);
                    attr(e, "data-tap", "");
                } else if constexpr (std::is_same_v<M, mod::OnLongPress>) {
                    interactive(e);
                    attr(e, "data-lp", num(mod.minimumDuration));
                } else if constexpr (std::is_same_v<M, mod::Drag>) {
                    interactive(e);
                    attr(e, "data-drag", num(mod.minimumDistance));
                } else if constexpr (std::is_same_v<M, mod::SwipeActions>) {
                    // The row slides over its actions, which sit at the swiped edge behind it.
                    wrap(e);
                    e.cls = "w swp";
                    keyed(e);
                    attr(e, "data-swipe", std::string(mod.edge == HorizontalEdge::trailing ? "trailing" : "leading") +
                                              (mod.allowsFullSwipe ? " full" : ""));
                    Out layer;
                    layer.host = out.host;
                    layer.greedy = out.greedy;
                    layer.sprite = out.sprite;
                    layer.disabled = disabled;
                    for (const auto& button : mod.buttons) node(button.node(), layer, 'h');
                    e.after += std::string("<div class=\"swipe-acts h ") + (mod.edge == HorizontalEdge::trailing ? "end" : "start") +
                               "\">" + layer.html + "</div>";
                    e.decorated = true;
                } else if constexpr (std::is_same_v<M, mod::ContextMenu>) {
                    keyed(e);
                    attr(e, "data-menu", "");
                } else if constexpr (std::is_same_v<M, mod::Draggable>) {
                    attr(e, "draggable", "true");
                    attr(e, "data-drag-text", mod.text);
                } else if constexpr (std::is_same_v<M, mod::Refreshable>) {
                    keyed(e);
                    attr(e, "data-refresh", "");
                    if (out.host && out.host->isRefreshing(n.key)) e.before += "<div class=\"ptr\"><div class=\"spin\"></div></div>";
                } else if constexpr (std::is_same_v<M, mod::OnKeyPress> || std::is_same_v<M, mod::Focused>) {
                    // Key presses and focus share one focusable mark, so only the first of them
                    // adds it.
                    if (e.attrs.find("data-focus") == std::string::npos) {
                        interactive(e);
                        e.attrs += " data-focus tabindex=\"0\"";
                    }
                } else if constexpr (std::is_same_v<M, mod::AnimationMod>) {
                    // The animation covers changes of transform and opacity.
                    if (mod.animation)
                        e.style += "transition:transform " + num(mod.animation->duration) + "s " + curveCss(*mod.animation) + ",opacity " +
                                   num(mod.animation->duration) + "s;";
                } else if constexpr (std::is_same_v<M, mod::TransitionMod>) {
                    if (mod.transition.insertion.move) {
                        // The enum's value indexes the edge names, so the insertion edge maps to
                        // an "in-" class.
                        static const char* kEdges[] = {"top", "leading", "bottom", "trailing"};
                        e.cls += std::string(" in-") + kEdges[static_cast<int>(*mod.transition.insertion.move)];
                    } else if (mod.transition.insertion.opacity) {
                        e.cls += " in-fade";
                    }
                }
            },
            m);
    }
    // The "off" class marks every disabled node but a button, which already has the native
    // disabled attribute.
    if (!enabled && n.kind != Kind::button) e.cls += " off";
    if (parentAxis == 'v' || parentAxis == 'h') {
        const char cross = parentAxis == 'v' ? 'h' : 'v';
        // Greediness along the parent's axis grows the outermost box, although spacers are left
        // out here.
        if (greedy(n, parentAxis, *out.greedy) && n.kind != Kind::spacer) e.style += "flex-grow:1;";
        if (greedy(n, cross, *out.greedy)) e.style += "align-self:stretch;";
    } else if (parentAxis == 'z') {
        // In a z-stack or a layer, content that takes all offered room fills the cell whatever the alignment.
        if (greedy(n, 'h', *out.greedy)) e.style += "justify-self:stretch;";
        if (greedy(n, 'v', *out.greedy)) e.style += "align-self:stretch;";
    }
    // A plain div with no class still gets "w".
    if (e.cls.empty() && e.tag == "div") e.cls = "w";
    // The outermost element also takes a cap still pending from a padding after a frame.
    finish(e);
    shells.push_back(std::move(e));
    // Outermost first, so the node's own element opens before the shells it encloses.
    for (auto it = shells.rbegin(); it != shells.rend(); ++it) out.html += it->open();
    // Records the tint in effect for a node that presents something, its own Tint modifier
    // included.
    if (out.presentations)
        for (const auto& p : *out.presentations)
            if (p.ownerKey == n.key) out.presenterTints[n.key] = tint;
    if (content) {
        const bool outerDisabled = out.disabled;
        // Descendants see this node's disabled state and tint; both are restored once the content
        // is written, so siblings get the outer values.
        out.disabled = disabled;
        std::swap(out.tint, tint);
        content(out);
        std::swap(out.tint, tint);
        out.disabled = outerDisabled;
    }
    // Innermost first, the reverse of the order they were opened.
    for (const auto& shell : shells) out.html += shell.close();
}

}  // namespace velmarin::ui
