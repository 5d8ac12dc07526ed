#pragma once
// Page: what the HTML renderer's pieces share while writing one page. Each view kind is drawn by one
// function of its family's file (Stacks.cpp, Text.cpp, Controls.cpp, Shapes.cpp, Navigation.cpp), which
// sets the kind's element and its content; a new kind adds its function and its case to the family's
// switch. Page.cpp wraps that in what the modifiers make of it (Modifiers.cpp, one function per
// modifier) and writes it into the page.
// Internal to the UI layer. Thread safety: one render at a time, on the main actor.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "system/TextEscaping.h"
#include "ui/Host.h"
#include "ui/HtmlRenderer.h"
#include "ui/html/Element.h"

namespace velmarin::ui::html {

// A symbol as the page draws it: written once per page, in the sprite, with the attributes of its
// drawing's outer element (view box, stroke and fill in currentColor); every use is an empty <svg>
// that CSS sizes, pointing at it, so the shapes scale to that size and take the use's text colour.
struct SpriteSymbol {
    std::string id;
    std::string attributes;
    std::string shapes;
};
// By symbol name, so the sprite keeps one order from render to render and the client's morph leaves it be.
using Sprite = std::map<std::string, SpriteSymbol>;

// What one render knows of the whole page, whatever part of it is being written.
struct PageContext {
    const Host* host = nullptr;
    const std::function<std::string(const std::string&)>* symbolSvg = nullptr;
    const std::string* localImageQuery = nullptr;  // what a local picture's address carries ("t=…")
    GreedyCache greedy;
    WidthCapCache widthCaps;
    Sprite sprite;  // the symbols the page uses so far
    StyleRules* rules = nullptr;  // the renderer's, kept from page to page
    // The tint in effect at each presenting view: a presentation stands outside its presenter's
    // element but takes the presenter's tint.
    std::map<std::string, std::string> presenterTints;
};

// The HTML being written at one place in the page, and what the views there inherit.
struct Out {
    PageContext* page = nullptr;
    std::string html;
    bool disabled = false;  // an ancestor is disabled
    // An ancestor is a <button>: the browser's parser would end it at a <button> inside, so a button
    // there is drawn as an element that takes the button's role instead.
    bool inButton = false;
    bool upcoming = false;  // drawn for a press to come (View::upcoming): no test identifiers
    std::string tint;       // the style the tint in effect sets; empty: the page's
    // Set on the page's main flow only: the presentations whose owners record their tint.
    const std::vector<Presentation>* presentations = nullptr;
    // The tab view whose overflow tab is being drawn: its screen's bar leads back to the "more" list.
    std::string moreBackKey;
    std::size_t moreIndex = 0;

    // A layer drawn apart and placed into an element (a background, a row's swipe buttons): the same
    // page, none of this place's tint or presentations.
    Out layer(bool layerDisabled) const {
        Out layer;
        layer.page = page;
        layer.disabled = layerDisabled;
        layer.inButton = inButton;
        layer.upcoming = upcoming;
        return layer;
    }
};

// One view as its kind draws it, before the modifiers.
struct Draw {
    const Node& node;
    Out& out;
    char parentAxis;  // 'v', 'h' or 'z': how the parent lays its children out
    bool enabled;
    Element element;
    std::string inner;  // a leaf's content
    // A container's content, written straight into the page after the opening tags, so a subtree's
    // HTML is never copied by its ancestors.
    std::function<void(Out&)> content;

    // The element posts events for this view: it carries the node's identity.
    void interactive() { attr(element, "data-k", node.key); }
    void childrenAlong(char axis);
};

void node(const Node& node, Out& out, char parentAxis);
void children(const Node& node, Out& out, char axis);
// A symbol's use: an <svg> pointing at its place in the page's sprite, which it adds it to.
std::string icon(const std::string& symbol, Out& out);
using platform::escapeHtml;
inline std::string css(const Color& color) { return HtmlRenderer::css(color); }
inline std::string textCss(const Color& color) { return HtmlRenderer::textCss(color); }
// A stroke's width, caps, joins and dashes as SVG style properties, in screen points.
std::string strokeCss(const StrokeStyle& stroke);

// Each family draws the kinds it holds and answers whether the view was one of them.
bool drawStacksAndLists(Draw& d);
bool drawTextAndImages(Draw& d);
bool drawControls(Draw& d);
bool drawShapes(Draw& d);
bool drawNavigation(Draw& d);
// What the host presents, over the page.
void drawPresentation(const Presentation& presentation, Out& out);

// The modifiers, in the order they were applied, around the kind's element; then the element and its
// wrappers are written, with the content between their tags.
void drawModified(Draw& d, bool disabled);

}  // namespace velmarin::ui::html
