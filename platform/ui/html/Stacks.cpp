// Stacks and lists: stacks become flex boxes (a z-stack a one-cell grid), lists, forms and sections
// columns of rows, grids CSS grids, the flow layout a wrapping row, a geometry reader a measured column.
#include <cmath>

#include "ui/html/Page.h"

namespace velmarin::ui::html {

namespace {
// The height a lazy list's rows not built are given until the page has measured the built ones.
constexpr std::size_t kLazyRowEstimate = 64;

void drawStack(Draw& d) {
    const Node& n = d.node;
    const StackData& stack = n.as<StackData>();
    const char axis = n.kind == Kind::hstack ? 'h' : n.kind == Kind::zstack ? 'z' : 'v';
    Element& e = d.element;
    e.cls = axis == 'h' ? "h" : axis == 'z' ? "z" : "v";
    const double gap = std::isnan(stack.spacing) ? 8 : stack.spacing;
    if (axis == 'v') e.style = "gap:" + px(gap) + ";align-items:" + hAlign(stack.alignment.horizontal) + ";";
    if (axis == 'h') e.style = "gap:" + px(gap) + ";align-items:" + vAlign(stack.alignment.vertical) + ";";
    if (axis == 'z') e.style = gridPlace(stack.alignment) + ";";
    d.childrenAlong(axis);
}

void drawGroup(Draw& d) {
    d.element.cls = !drawsOwnBox(d.node) ? "g" : d.parentAxis == 'h' ? "h" : "w";
    d.childrenAlong(d.parentAxis);
}

void drawSpacer(Draw& d) {
    d.element.cls = "sp";
    const double minLength = d.node.as<SpacerData>().minLength;
    if (!std::isnan(minLength)) d.element.style = "min-width:" + px(minLength) + ";min-height:" + px(minLength) + ";";
}

void drawDivider(Draw& d) { d.element.cls = d.parentAxis == 'h' ? "dv dv-v" : "dv"; }

// What scrolls carries its identity (Host::scrollIdentity): the page keeps each one's position by it, so
// an element the page reuses for another view's scroll does not carry the last one's position over.
void scrollIdentity(Draw& d) {
    attr(d.element, "data-sk", d.out.page->host ? d.out.page->host->scrollIdentity(d.node) : d.node.key);
}

void drawScroll(Draw& d) {
    const Axes axes = d.node.as<ScrollData>().axes;
    d.element.cls = axes == Axes::horizontal ? "scr scr-h h" : axes == Axes::both ? "scr scr-b v" : "scr v";
    scrollIdentity(d);
    d.childrenAlong(axes == Axes::horizontal ? 'h' : 'v');
}

void drawList(Draw& d) {
    const Node& n = d.node;
    Element& e = d.element;
    e.cls = n.kind == Kind::list ? "list v" : "form v";
    d.childrenAlong('v');
    const ListData* list = n.dataIf<ListData>();  // a form has no rows of its own
    if (!list || !list->lazyRows) return;
    // The rows not built stand as two spacers, so the list scrolls over all of them; the client sizes
    // the spacers by the rows it measures and tells the host where it scrolled.
    e.cls += " lazy";
    scrollIdentity(d);
    attr(e, "data-lazy", n.key);
    attr(e, "data-first", std::to_string(list->lazyFirst));
    attr(e, "data-count", std::to_string(list->lazyRows->count));
    attr(e, "data-built", std::to_string(n.children.size()));
    const std::size_t after = list->lazyRows->count - list->lazyFirst - n.children.size();
    // Whole pixels in full: a long list's spacer is taller than four significant digits.
    auto spacer = [](std::size_t rows) {
        return "<div class=\"lz-sp\" style=\"height:" + std::to_string(rows * kLazyRowEstimate) + "px\"></div>";
    };
    d.content = [&n, first = list->lazyFirst, after, spacer](Out& o) {
        o.html += spacer(first);
        children(n, o, 'v');
        o.html += spacer(after);
    };
}

void drawSection(Draw& d) {
    const Node& n = d.node;
    d.element.tag = "section";
    d.element.cls = "sec v";
    d.content = [&n, &section = n.as<SectionData>()](Out& o) {
        if (section.header) {
            o.html += "<div class=\"sec-h v\">";
            node(section.header->node(), o, 'v');
            o.html += "</div>";
        } else if (!n.text.empty()) {
            o.html += "<h4>" + escapeHtml(n.text) + "</h4>";
        }
        // Each row stands in its own box: the platform's minimum row height and insets.
        o.html += "<div class=\"rows v\">";
        for (const auto& child : n.children) {
            if (child.node().covered || child.node().kind == Kind::empty) continue;
            o.html += "<div class=\"row h\">";
            node(child.node(), o, 'h');
            o.html += "</div>";
        }
        o.html += "</div>";
        if (!section.footer.empty()) o.html += "<footer>" + escapeHtml(section.footer) + "</footer>";
    };
}

void drawGrid(Draw& d) {
    const GridData& grid = d.node.as<GridData>();
    d.element.cls = "grid";
    std::string columns;
    bool greedy = false;  // a flexible or adaptive column takes the width offered, as the platform's grid does
    for (const auto& c : grid.columns) {
        greedy = greedy || c.size != GridItem::Size::fixed;
        if (c.size == GridItem::Size::fixed) columns += px(c.minimum) + " ";
        else if (c.size == GridItem::Size::adaptive) columns += "repeat(auto-fill,minmax(" + px(c.minimum) + ",1fr)) ";
        else columns += "minmax(" + px(c.minimum) + ",1fr) ";
    }
    d.element.style = "grid-template-columns:" + columns + ";gap:" + px(std::isnan(grid.spacing) ? 8 : grid.spacing) + ";";
    if (greedy) d.element.style += "align-self:stretch;";
    d.childrenAlong('v');
}

// Wraps like the flow layout: a child that does not fit starts a row, rows top-aligned, children at
// their ideal size (never shrunk).
void drawFlow(Draw& d) {
    const FlowData& flow = d.node.as<FlowData>();
    d.element.cls = "flow";
    d.element.style = "column-gap:" + px(flow.spacing) + ";row-gap:" + px(std::isnan(flow.rowSpacing) ? flow.spacing : flow.rowSpacing) + ";";
    d.childrenAlong('h');
}

// A geometry reader's content sits at its top-leading corner; the page measures its box and reports the
// size whenever it differs from the one its own variant was built for. Each variant (the content built
// for one size) is a wrapper without a box of its own naming the size and the pages that measured it;
// a page shows its own variant, or the first while it has none (client.js, style.css).
void drawGeometryReader(Draw& d) {
    const Node& n = d.node;
    d.interactive();
    d.element.cls = "geo v";
    std::vector<GeometryVariant> variants = d.out.page->host ? d.out.page->host->geometryVariants(n.key) : std::vector<GeometryVariant>{{}};
    d.content = [&n, variants = std::move(variants)](Out& o) {
        for (std::size_t i = 0; i < n.children.size() && i < variants.size(); ++i) {
            std::string pages;
            for (const std::string& page : variants[i].pages) pages += (pages.empty() ? "" : " ") + page;
            o.html += "<div class=\"geo-for\" data-geo=\"" + num(variants[i].size.width) + " " + num(variants[i].size.height) +
                      "\" data-pages=\"" + escapeHtml(pages) + "\">";
            node(n.children[i].node(), o, 'v');
            o.html += "</div>";
        }
    };
}

}  // namespace

bool drawStacksAndLists(Draw& d) {
    switch (d.node.kind) {
        case Kind::vstack: case Kind::hstack: case Kind::zstack: drawStack(d); return true;
        case Kind::group: case Kind::component: drawGroup(d); return true;
        case Kind::spacer: drawSpacer(d); return true;
        case Kind::divider: drawDivider(d); return true;
        case Kind::scroll: drawScroll(d); return true;
        case Kind::list: case Kind::form: drawList(d); return true;
        case Kind::section: drawSection(d); return true;
        case Kind::grid: drawGrid(d); return true;
        case Kind::flow: drawFlow(d); return true;
        case Kind::geometryReader: drawGeometryReader(d); return true;
        default: return false;
    }
}

}  // namespace velmarin::ui::html
