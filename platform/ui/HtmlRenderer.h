#pragma once
// HtmlRenderer: turns a resolved view tree (and what it presents) into the HTML the web client morphs
// into the page. Stacks become flex boxes, modifiers become CSS in the order they were applied (a
// modifier that must wrap what came before opens a wrapper element), shapes and paths become SVG or
// styled boxes, named symbols become small icons that point into one hidden sprite at the end of the
// page (each symbol's shapes written once, however many rows show it), glass becomes a backdrop
// filter, and colours with a token name become CSS variables whose light and dark values the token
// stylesheet holds.
// Elements with handlers carry data-k, the node's identity, which the client posts back with events.
// Every text and attribute value is HTML-escaped. Each view kind is drawn in its family's file under
// html/, each modifier by its own function in html/Modifiers.cpp; the renderer's body is there too
// (html/HtmlRenderer.cpp), so html/ builds on ui/ and nothing in ui/ reaches into html/.
// Thread safety: rendering reads the tree; call it where the tree lives (the main actor).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/Host.h"

namespace velmarin::ui {

namespace html {
class StyleRules;
}

class HtmlRenderer {
public:
    // symbolSvg: a named symbol's drawing as one "<svg ATTRIBUTES>SHAPES</svg>" element, or "" when there
    // is none. The page's sprite holds it once, as a <symbol> with those attributes and shapes.
    explicit HtmlRenderer(std::function<std::string(const std::string&)> symbolSvg = {});

    // What a picture from a local file adds to its address ("t=<token>"), so the page server serves it.
    void setLocalImageQuery(std::string query) { localImageQuery_ = std::move(query); }
    // Attributes the page's root carries besides the host's (the microphone's request), asked at every render.
    void setRootAttributes(std::function<std::string()> attributes) { rootAttributes_ = std::move(attributes); }
    std::string render(const Host& host) const;
    std::string render(const Node& root, const std::vector<Presentation>& presentations, const Host* host) const;

    static std::string css(const Color& color);
    // A colour as text draws it: a token's text shade (the page's variable "<token>-text", where the
    // stylesheet has one) reads on the surfaces the token's fills stand on; anything else as css().
    static std::string textCss(const Color& color);
    // ":root { --vl-ink: light-dark(...); ... }" for the page's head.
    static std::string tokenStylesheet(const std::vector<std::pair<std::string, Color>>& tokens);

private:
    std::function<std::string(const std::string&)> symbolSvg_;
    std::string localImageQuery_;
    std::function<std::string()> rootAttributes_;
    // The page's style rules, kept from render to render so an element keeps its class (html/StyleRules.h).
    std::shared_ptr<html::StyleRules> rules_;
    mutable std::size_t lastPageSize_ = 0;
};

}  // namespace velmarin::ui
