#pragma once
// Element: the pieces the HTML renderer builds a page from: CSS values of colours, fonts, shapes
// and curves, one element with its classes, style, attributes and layers, and the questions the
// renderer asks of a node (its button style, its screen title, whether it takes all offered room).
// Internal to the UI layer. Main actor only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/View.h"
#include "ui/html/StyleRules.h"

namespace velmarin::ui::html {

std::string num(double value);
std::string px(double value);
std::string rgba(const Rgba& color);
std::string fontCss(const Font& font);
std::string radiusCss(const Shape& shape);
const char* hAlign(HAlign alignment);
const char* vAlign(VAlign alignment);
// Where a grid cell (a z-stack, a background or overlay layer) places its content:
// "justify-items:…;align-items:…", without a closing semicolon.
std::string gridPlace(const Alignment& alignment);
std::string curveCss(const Animation& animation);

// An element's declarations are written as the page's rule classes (StyleRules), but for those that
// follow data or a gesture from render to render (`dynamicStyle`: a bar's fill width; transforms, filters,
// box shadows and opacity), which stay a style attribute rather than make a rule for every value.
struct Element {
    std::string tag = "div";
    std::string cls;
    std::string style;
    std::string dynamicStyle;
    std::string attrs;
    std::string inner;
    std::string before, after;  // background and overlay layers
    std::vector<std::string> transforms, filters, boxShadows;
    // The opaque box a background lays under the whole element (a paper card's rounded surface), while
    // nothing else is known to draw outside it: a shadow of the element is then that box's.
    std::optional<Shape> backdrop;
    double opacity = 1;
    bool padded = false, framed = false, decorated = false, moved = false;

    // The opening tag, then the background layers and a leaf's content, appended to `out`.
    void open(StyleRules& rules, std::string& out) const;
    void close(std::string& out) const;  // the overlay layers, then the closing tag
    bool isVoid() const { return tag == "input" || tag == "hr"; }
};

void attr(Element& element, const char* name, const std::string& value);

BuiltinButtonStyle builtinStyle(const Node& node);  // the nearest built-in style, itself or an ancestor's
const char* styleClass(BuiltinButtonStyle style);
const std::string* navigationTitle(const Node& node);
// The toolbar items of one placement in a screen, in the order of its views.
void collectToolbar(const Node& node, ToolbarPlacement placement, std::vector<const View*>& items);
// The colour a screen lays under itself to the edges of what holds it (a background ignoring the safe
// area), the first from the top; null when it lays none.
const Color* screenGround(const Node& node);

// Whether a live link (<a href>) may be drawn for the node: not inside a button (`inButton`, the
// page's flag: a link would fight the button for its tap) nor inside a view drawn as a link (a web
// link or a file's share link), since the browser's parser ends the outer link at an inner one and
// reads the rest of the page otherwise than it was written.
bool linkMayStand(const Node& node, bool inButton);

// A group or component otherwise passes its content through without an element of its own (CSS
// display: contents), which draws none of its padding, opacity, transforms, layers, clipping, shadow or
// glass: with any of those it needs a box.
bool drawsOwnBox(const Node& node);

// Views that take all the room offered along an axis ('h' or 'v'), as the platform's spacers, shapes
// and infinite frames do; a stack holding such a view grows with it. Cached per render.
using GreedyCache = std::unordered_map<const Node*, std::uint8_t>;
bool greedy(const Node& node, char axis, GreedyCache& cache);
// The same question of the view's content alone, before its frames.
bool greedyContent(const Node& node, char axis, GreedyCache& cache);
// Whether the view's own frame makes it take all the room along the axis (an infinite maximum is the
// outermost frame to set the axis), rather than its content.
bool greedyByFrame(const Node& node, char axis);

// Views flexible in width up to a cap: a finite maximum width takes the width offered up to it, plus
// the paddings outside it; a column, a layered stack or a view that only passes its content through
// holding such a view (and none that takes all the width) takes the width offered up to the widest of
// their caps, as the platform's stacks take their widest child's width. Nothing when the view is sized by
// its content, a fixed width or an infinite maximum. Cached per render.
using WidthCapCache = std::unordered_map<const Node*, std::optional<double>>;
std::optional<double> widthCap(const Node& node, GreedyCache& greedyCache, WidthCapCache& cache);
// The same of the view's content alone, before its modifiers.
std::optional<double> contentWidthCap(const Node& node, GreedyCache& greedyCache, WidthCapCache& cache);
// How one modifier carries the cap of what it encloses: a frame with a width or a maximum width sets
// its own (or none), a padding adds its leading and trailing lengths.
std::optional<double> capAfter(const mod::Frame& frame, std::optional<double> cap);
std::optional<double> capAfter(const mod::Padding& padding, std::optional<double> cap);

}  // namespace velmarin::ui::html
