// Navigation: a navigation stack as its bar (back, title, toolbar) over its top screen, a tab view as
// the selected tab over a tab bar (or beside a sidebar on regular width), a split view as two columns,
// and what the host presents (sheets, alerts, dialogs, context menus) over the page.
#include "ui/Views.h"
#include "ui/html/Page.h"

namespace velmarin::ui::html {

namespace {

std::string tabIcon(const std::string& symbol, Out& o) { return "<span class=\"ic\">" + icon(symbol, o) + "</span>"; }

void sidebarColumn(const mod::TabSidebar& sidebar, Out& o) {
    o.html += "<aside class=\"v\" style=\"width:" + px(sidebar.idealWidth) + ";min-width:" + px(sidebar.minWidth) +
              ";max-width:" + px(sidebar.maxWidth) + "\">";
    node(sidebar.content->node(), o, 'v');
    o.html += "</aside>";
}

// The regular width: the sidebar's column, then the selected tab filling the rest.
void tabsBesideSidebar(const Node& n, const mod::TabSidebar& sidebar, Out& o) {
    sidebarColumn(sidebar, o);
    o.html += "<main class=\"tab-content v\">";
    const std::size_t selected = n.as<TabViewData>().selection.current();
    if (selected < n.children.size()) node(n.children[selected].node(), o, 'v');
    o.html += "</main>";
}

// The overflow tabs as rows, each selecting its tab.
void moreList(const Node& n, std::size_t shown, Out& o) {
    const std::string tabKey = escapeHtml(n.key);
    o.html += "<div class=\"more v\"><header class=\"bar\"><div class=\"lead\"></div><h2>" + escapeHtml(kMoreTabTitle) +
              "</h2><div class=\"trail\"></div></header><div class=\"rows v\">";
    for (std::size_t i = shown; i < n.children.size(); ++i) {
        const auto* tab = n.children[i].node().modifier<mod::TabItem>();
        o.html += "<button type=\"button\" class=\"b row h more-row\" data-k=\"" + tabKey + "\" data-sel=\"" + std::to_string(i) + "\">" +
                  tabIcon(tab ? tab->symbol : std::string(), o) + "<span class=\"t\">" + (tab ? escapeHtml(tab->title) : std::string()) +
                  "</span><span class=\"sp\"></span>" + tabIcon("chevron.right", o) + "</button>";
    }
    o.html += "</div></div>";
}

// Whether a shown view inside the tab asks for the tab bar to stay away; a screen covered by a pushed
// one asks nothing.
bool hidesTabBar(const Node& node) {
    if (node.covered) return false;
    if (const auto* hidden = node.modifier<mod::TabBarHidden>(); hidden && hidden->hidden) return true;
    for (const auto& child : node.children)
        if (hidesTabBar(child.node())) return true;
    return false;
}

// The line a tab view's bar carries over it, when it has one.
void tabAccessory(const Node& n, Out& o) {
    const auto* accessory = n.modifier<mod::TabAccessory>();
    if (!accessory || !accessory->shown) return;
    o.html += "<div class=\"tab-acc v\">";
    node(accessory->content->node(), o, 'v');
    o.html += "</div>";
}

// On compact width (or none) more than five tabs become four and a "more" tab whose list opens the
// rest; an overflow tab's screen leads back to that list. Where each page chooses its layout, both are
// drawn: the sidebar, the selected tab (also under the "more" list), the bar; the page's own width
// shows the sidebar or the bar and the list (style.css, by the size client.js gives the page).
void tabs(const Node& n, Out& o) {
    const auto* sidebar = n.modifier<mod::TabSidebar>();
    const Host* host = o.page->host;
    const bool both = sidebar && sidebar->shown && host && host->environmentValues().layoutPerPage;
    if (sidebar && sidebar->shown && !both) return tabsBesideSidebar(n, *sidebar, o);
    const TabViewData& data = n.as<TabViewData>();
    const std::size_t count = n.children.size();
    const std::size_t selected = data.selection.current();
    const bool compact = both || !host || host->environmentValues().horizontalSizeClass != SizeClass::regular;
    const bool overflow = compact && count > kMaxCompactTabs;
    const std::size_t shown = overflow ? kMaxCompactTabs - 1 : count;
    const bool moreSelected = overflow && (data.moreListShown || selected >= shown);

    if (both) sidebarColumn(*sidebar, o);
    o.html += "<div class=\"tab-content v\">";
    if (data.moreListShown) moreList(n, shown, o);
    if ((!data.moreListShown || both) && selected < count) {
        if (selected >= shown) o.moreBackKey = n.key, o.moreIndex = count;
        node(n.children[selected].node(), o, 'v');
        o.moreBackKey.clear();
    }
    o.html += "</div>";
    if (!data.moreListShown && selected < count && hidesTabBar(n.children[selected].node())) return;
    tabAccessory(n, o);
    o.html += "<nav class=\"tabbar h\" role=\"tablist\" data-k=\"" + escapeHtml(n.key) + "\">";
    auto button = [&o](std::size_t index, bool on, const std::string& symbol, const std::string& title) {
        o.html += "<button type=\"button\" role=\"tab\" aria-selected=\"" + std::string(on ? "true" : "false") + "\" data-sel=\"" +
                  std::to_string(index) + "\"" + (on ? " class=\"on\"" : "") + ">" + tabIcon(symbol, o) + "<span class=\"t\">" +
                  escapeHtml(title) + "</span></button>";
    };
    for (std::size_t i = 0; i < shown; ++i) {
        const auto* tab = n.children[i].node().modifier<mod::TabItem>();
        button(i, i == selected && !data.moreListShown, tab ? tab->symbol : std::string(), tab ? tab->title : std::string());
    }
    if (overflow) button(count, moreSelected, "ellipsis", kMoreTabTitle);
    o.html += "</nav>";
}

void drawNavigationStack(Draw& d) {
    const Node& n = d.node;
    d.element.cls = "nav v";
    // The stack's identity and depth tell the page when a screen is pushed, to move the focus into it;
    // it takes that focus itself, out of the tab order.
    attr(d.element, "data-nav", n.key);
    attr(d.element, "data-depth", std::to_string(n.children.size()));
    attr(d.element, "tabindex", "-1");
    const Node* top = &n.children.back().node();
    const std::string* title = navigationTitle(*top);
    std::vector<const View*> leading, items;
    collectToolbar(*top, ToolbarPlacement::cancellationAction, leading);
    collectToolbar(*top, ToolbarPlacement::automatic, items);
    d.content = [&n, top, title, leading, items](Out& o) {
        // Three columns: back and the cancellation action, the title centred on the bar, the toolbar.
        o.html += "<header class=\"bar\"><div class=\"lead h\">";
        if (n.children.size() > 1) {
            o.html += "<button type=\"button\" class=\"b back\" data-back=\"" + escapeHtml(n.key) + "\">‹</button>";
        } else if (!o.moreBackKey.empty()) {
            o.html += "<button type=\"button\" class=\"b back more-back\" data-k=\"" + escapeHtml(o.moreBackKey) + "\" data-sel=\"" +
                      std::to_string(o.moreIndex) + "\">‹ " + escapeHtml(kMoreTabTitle) + "</button>";
        }
        o.moreBackKey.clear();
        for (const View* item : leading) node(item->node(), o, 'h');
        o.html += "</div><h2>" + (title ? escapeHtml(*title) : std::string()) + "</h2><div class=\"trail h\">";
        for (const View* item : items) node(item->node(), o, 'h');
        o.html += "</div></header><div class=\"screen v\">";
        node(*top, o, 'v');
        o.html += "</div>";
    };
}

void drawTabView(Draw& d) {
    const auto* sidebar = d.node.modifier<mod::TabSidebar>();
    const Host* host = d.out.page->host;
    const bool both = sidebar && sidebar->shown && host && host->environmentValues().layoutPerPage;
    d.element.cls = both ? "tabs both" : sidebar && sidebar->shown ? "tabs split h" : "tabs v";
    d.content = [&n = d.node](Out& o) { tabs(n, o); };
}

void drawSplitView(Draw& d) {
    d.element.cls = "split h";
    d.content = [&n = d.node](Out& o) {
        const SplitViewData& split = n.as<SplitViewData>();
        o.html += "<aside class=\"v\" style=\"width:" + px(split.sidebarIdeal) + ";min-width:" + px(split.sidebarMin) +
                  ";max-width:" + px(split.sidebarMax) + "\">";
        node(n.children[0].node(), o, 'v');
        o.html += "</aside><main class=\"v\">";
        node(n.children[1].node(), o, 'v');
        o.html += "</main>";
    };
}

}  // namespace

bool drawNavigation(Draw& d) {
    switch (d.node.kind) {
        case Kind::navigationStack: drawNavigationStack(d); return true;
        case Kind::tabView: drawTabView(d); return true;
        case Kind::splitView: drawSplitView(d); return true;
        default: return false;
    }
}

void drawPresentation(const Presentation& p, Out& out) {
    std::string backdrop = "<div class=\"backdrop\"";
    const auto& tints = out.page->presenterTints;
    std::string tint;
    if (auto found = tints.find(p.ownerKey); found != tints.end()) tint = found->second;
    if (!tint.empty()) backdrop += " style=\"" + escapeHtml(tint) + "\"";
    if (p.kind == Presentation::Kind::sheet) {
        out.html += backdrop + (p.interactiveDismissDisabled ? "" : " data-dismiss") + "><div class=\"sheet";
        for (auto detent : p.detents) out.html += detent == PresentationDetent::medium ? " medium" : " large";
        out.html += "\"";
        // A sheet holding a navigation stack is its screen's ground to its edges, as the screen's
        // background reaches under the bar.
        const Node* content = &p.content.node();
        while (content->kind == Kind::component && content->children.size() == 1) content = &content->children[0].node();
        if (content->kind == Kind::navigationStack && !content->children.empty())
            if (const Color* ground = screenGround(content->children.back().node()))
                out.html += " style=\"background:" + escapeHtml(css(*ground)) + "\"";
        out.html += " role=\"dialog\">";
        // The sheet's views are in its presenter's tint, and so is what they present in turn.
        std::swap(out.tint, tint);
        node(p.content.node(), out, 'v');
        std::swap(out.tint, tint);
        out.html += "</div></div>";
        return;
    }
    if (p.kind == Presentation::Kind::contextMenu) {
        out.html += backdrop + " data-dismiss><div class=\"alert menu\" role=\"menu\"><div class=\"actions\">";
        node(p.content.node(), out, 'h');
        out.html += "</div></div></div>";
        return;
    }
    out.html += backdrop + "><div class=\"alert\" role=\"alertdialog\"><h3>" + escapeHtml(p.title) + "</h3>";
    if (!p.message.empty()) out.html += "<p>" + escapeHtml(p.message) + "</p>";
    out.html += "<div class=\"actions\">";
    node(p.content.node(), out, 'h');
    out.html += "</div></div></div>";
}

}  // namespace velmarin::ui::html
