/*
 * Splits a stroke-order SVG into the strokes to animate and a background to show under them.
 * read() parses the drawing and takes its view from viewBox, or else from width and height. It
 * walks the element tree with the composed transforms and turns each path whose fill attribute is
 * "none" into a DrawnStroke already in view coordinates. It then removes those paths, runs disarm
 * over the document, pins the view and aspect ratio, and keeps the rest as SVG text.
 * renderBackground turns that text into a PNG with librsvg and cairo, loaded through
 * DrawingLibraries.
 */
#include "strokeorder/StrokeDrawing.h"

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <numbers>
#include <sstream>

#include "strokeorder/PathData.h"
#include "system/Log.h"
#include "system/TextEscaping.h"
#include "system/drawing/DrawingLibraries.h"

namespace velmarin {

namespace {

struct Affine {
    // The fields follow SVG's matrix(a b c d e f): x' = a·x + c·y + e and y' = b·x + d·y + f. The
    // default is the identity.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // For example, translate(10,0).then(scale(2)) maps (1,1) first to (2,2) and then to (12,2).
    Affine then(const Affine& inner) const {  // this ∘ inner: inner applied first
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    double x(double px, double py) const { return a * px + c * py + e; }
    double y(double px, double py) const { return b * px + d * py + f; }
    // The square root of the determinant's absolute value is the scale averaged over area:
    // scale(2,8) gives 4. It is used for stroke widths.
    double scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// Numbers are separated by commas or white space. Any other text, a unit or a non-finite value,
// empties the whole list, so "10px" gives no numbers.
std::vector<double> numbersIn(std::string_view text) {
    std::vector<double> out;
    std::string copy(text);
    const char* p = copy.c_str();
    while (*p) {
        while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
        if (!*p) break;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v)) return {};
        out.push_back(v);
        p = end;
    }
    return out;
}

// A transform list; one that does not read is no transform at all.
Affine parseTransform(std::string_view text) {
    Affine total;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == ',')) ++pos;
        if (pos >= text.size()) break;
        const std::size_t open = text.find('(', pos), close = text.find(')', pos);
        // A missing or misplaced parenthesis turns the whole list into the identity, as an unknown
        // name or a wrong argument count does below.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
        std::string name(text.substr(pos, open - pos));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        // close is the first ')' after pos, so the arguments never contain one.
        const std::vector<double> v = numbersIn(text.substr(open + 1, close - open - 1));
        const double toRad = std::numbers::pi / 180;
        Affine step;
        if (name == "matrix" && v.size() == 6) step = {v[0], v[1], v[2], v[3], v[4], v[5]};
        else if (name == "translate" && (v.size() == 1 || v.size() == 2)) step = {1, 0, 0, 1, v[0], v.size() == 2 ? v[1] : 0};
        else if (name == "scale" && (v.size() == 1 || v.size() == 2)) step = {v[0], 0, 0, v.size() == 2 ? v[1] : v[0], 0, 0};
        else if (name == "rotate" && (v.size() == 1 || v.size() == 3)) {
            const double r = v[0] * toRad;
            const Affine turn{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
            // rotate(a, cx, cy) turns about (cx, cy): it moves that point to the origin, turns,
            // then moves it back.
            step = v.size() == 3 ? Affine{1, 0, 0, 1, v[1], v[2]}.then(turn).then({1, 0, 0, 1, -v[1], -v[2]}) : turn;
        } else if (name == "skewX" && v.size() == 1) step = {1, 0, std::tan(v[0] * toRad), 1, 0, 0};
        else if (name == "skewY" && v.size() == 1) step = {1, std::tan(v[0] * toRad), 0, 1, 0, 0};
        else return {};
        // Each later step is applied to points before the earlier ones, as SVG lists nest:
        // "translate(5) scale(2)" maps x=1 to 7.
        total = total.then(step);
        pos = close + 1;
    }
    return total;
}

ui::Path transformed(const ui::Path& path, const Affine& m) {
    ui::Path out;
    // An affine map carries Bézier curves exactly, so mapping the end and control points is
    // enough. Any verb other than M, L, Q or C closes the subpath.
    for (const ui::Path::Command& c : path.commands()) {
        switch (c.verb) {
            case 'M': out.moveTo(m.x(c.x, c.y), m.y(c.x, c.y)); break;
            case 'L': out.lineTo(m.x(c.x, c.y), m.y(c.x, c.y)); break;
            case 'Q': out.quadCurveTo(m.x(c.x, c.y), m.y(c.x, c.y), m.x(c.x1, c.y1), m.y(c.x1, c.y1)); break;
            case 'C':
                out.curveTo(m.x(c.x, c.y), m.y(c.x, c.y), m.x(c.x1, c.y1), m.y(c.x1, c.y1), m.x(c.x2, c.y2), m.y(c.x2, c.y2));
                break;
            default: out.closeSubpath(); break;
        }
    }
    return out;
}

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// A property of the element: its `style` declaration wins over its attribute.
std::optional<std::string> property(const pugi::xml_node& node, const char* name) {
    const std::string style = node.attribute("style").value();
    std::size_t pos = 0;
    std::optional<std::string> found;
    while (pos < style.size()) {
        const std::size_t end = std::min(style.find(';', pos), style.size());
        const std::string declaration = style.substr(pos, end - pos);
        const std::size_t colon = declaration.find(':');
        // The last declaration with the name wins, and the name is matched case-sensitively:
        // "stroke-width:1;stroke-width:3" gives 3.
        if (colon != std::string::npos && trim(declaration.substr(0, colon)) == name) found = trim(declaration.substr(colon + 1));
        pos = end + 1;
    }
    if (found) return found;
    if (auto attribute = node.attribute(name)) return trim(attribute.value());
    return std::nullopt;
}

std::optional<std::string> inherited(const pugi::xml_node& node, const char* name) {
    // Walks up through element ancestors. A value of "inherit" passes the lookup to the parent,
    // and the document node ends the walk.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
        if (auto value = property(n, name); value && *value != "inherit") return value;
    return std::nullopt;
}

ui::StrokeStyle strokeStyle(const pugi::xml_node& node, double scale) {
    ui::StrokeStyle style;
    if (auto width = inherited(node, "stroke-width")) {
        // Only the leading number-like characters are read, so "2px" gives 2. A negative or
        // unreadable width keeps the style's own default.
        const auto v = numbersIn(width->substr(0, width->find_first_not_of("0123456789.+-eE")));
        if (v.size() == 1 && v[0] >= 0) style.lineWidth = v[0];
    }
    // The default width is scaled too, because the stroke's points are already transformed.
    style.lineWidth *= scale;
    const std::string cap = inherited(node, "stroke-linecap").value_or("butt");
    // Unknown values fall back to the SVG defaults, butt and miter.
    style.lineCap = cap == "round" ? ui::LineCap::round : cap == "square" ? ui::LineCap::square : ui::LineCap::butt;
    const std::string join = inherited(node, "stroke-linejoin").value_or("miter");
    style.lineJoin = join == "round" ? ui::LineJoin::round : join == "bevel" ? ui::LineJoin::bevel : ui::LineJoin::miter;
    return style;
}

// True only for a value that starts with '#' after trimming, that is, a reference inside the same
// document.
bool isLocalReference(std::string_view value) { return trim(value).rfind('#', 0) == 0; }

bool namesAddress(std::string_view css) {
    std::string lower(css);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The match ignores case, and any url( counts, url(#id) included.
    return lower.find("url(") != std::string::npos || lower.find("@import") != std::string::npos ||
           lower.find("expression(") != std::string::npos;
}

// Removes what could run or fetch from an element and its subtree.
void disarm(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child;) {
        // next is taken before child may be removed, so the walk continues past the removed child.
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element) {
            std::string name = child.name();
            const std::size_t colon = name.find(':');
            // Elements are matched by local name, so a prefixed script element goes too.
            const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
            if (local == "script" || local == "foreignObject" || local == "iframe" ||
                (local == "style" && namesAddress(child.child_value()))) {
                node.remove_child(child);
            } else {
                disarm(child);
            }
        } else if (child.type() == pugi::node_pi || child.type() == pugi::node_doctype) {
            node.remove_child(child);
        }
        child = next;
    }
    // The document node itself carries no attributes.
    if (node.type() != pugi::node_element) return;
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;) {
        pugi::xml_attribute next = attribute.next_attribute();
        std::string name = attribute.name();
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Any attribute whose name starts with on, in any case, such as onload or ONCLICK.
        const bool handler = name.rfind("on", 0) == 0;
        const bool reference = name == "href" || name == "xlink:href" || name == "src";
        const bool styled = namesAddress(attribute.value());
        // An attribute whose value names an address goes whatever its name is, including style
        // attributes and url(#...) paint values. href, xlink:href and src also go unless they
        // point inside the document.
        if (handler || (reference && !isLocalReference(attribute.value())) || styled) node.remove_attribute(attribute);
        attribute = next;
    }
}

struct Reader {
    std::vector<DrawnStroke> strokes;
    std::vector<pugi::xml_node> strokeNodes;
    bool tooDeep = false;

    void walk(const pugi::xml_node& node, const Affine& outer, int depth) {
        // A tree nested past kMaxDepth makes the whole read fail instead of keeping part of it.
        // The root's children are at depth 1.
        if (depth > StrokeDrawing::kMaxDepth) {
            tooDeep = true;
            return;
        }
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            // The element's own transform applies inside its parent's, as outer.then(own).
            const Affine here = child.attribute("transform") ? outer.then(parseTransform(child.attribute("transform").value())) : outer;
            // Only a path element whose fill attribute is exactly "none" counts; a fill given in
            // style does not.
            if (std::string_view(child.name()) == "path" && child.attribute("fill") &&
                std::string_view(child.attribute("fill").value()) == "none") {
                // The node is recorded before its data is read, so a path with no drawable data is
                // still removed from the background.
                strokeNodes.push_back(child);
                PathDataReading reading = readPathData(child.attribute("d").value());
                if (!reading.path.commands().empty())
                    strokes.push_back({transformed(reading.path, here), strokeStyle(child, here.scale())});
                // The children of a stroke path are not walked.
                continue;
            }
            walk(child, here, depth + 1);
            // The walk stops as soon as any subtree went too deep.
            if (tooDeep) return;
        }
    }
};

cairo_status_t appendPng(void* target, const unsigned char* data, unsigned int length) {
    // cairo's write callback appends each chunk of PNG bytes to the string passed as its closure
    // and always reports success.
    static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<StrokeDrawing> StrokeDrawing::read(std::string_view svg) {
    // Text over kMaxBytes is refused before parsing.
    if (svg.size() > kMaxBytes) return std::nullopt;
    pugi::xml_document document;
    // The default parse reads no document type, so no entity of the drawing's own is ever expanded.
    if (!document.load_buffer(svg.data(), svg.size(), pugi::parse_default)) return std::nullopt;
    pugi::xml_node root = document.document_element();
    // The root must be named exactly svg, so a prefixed root fails.
    if (std::string_view(root.name()) != "svg") return std::nullopt;

    StrokeDrawing drawing;
    const std::vector<double> box = numbersIn(root.attribute("viewBox").value());
    // A viewBox counts only as four numbers with positive width and height. Failing that, positive
    // unitless width and height set the size. Failing both, the drawing's defaults stay.
    if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
        drawing.viewX = box[0], drawing.viewY = box[1], drawing.viewWidth = box[2], drawing.viewHeight = box[3];
    } else {
        const auto width = numbersIn(root.attribute("width").value()), height = numbersIn(root.attribute("height").value());
        if (width.size() == 1 && height.size() == 1 && width[0] > 0 && height[0] > 0)
            drawing.viewWidth = width[0], drawing.viewHeight = height[0];
    }

    Reader reader;
    // The root's own transform is the outer one for its children.
    reader.walk(root, root.attribute("transform") ? parseTransform(root.attribute("transform").value()) : Affine{}, 1);
    if (reader.tooDeep) return std::nullopt;
    drawing.strokes = std::move(reader.strokes);

    // The stroke paths leave the document, so the background does not show them.
    for (pugi::xml_node stroke : reader.strokeNodes) stroke.parent().remove_child(stroke);
    // disarm runs on the whole document, after the stroke paths are gone.
    disarm(document);
    // The view places the drawing; its own size would stretch it.
    root.remove_attribute("width");
    root.remove_attribute("height");
    // A viewBox is added only when the root has none at all. It is built from the values read
    // above, so the background uses the strokes' coordinates.
    if (!root.attribute("viewBox")) {
        std::ostringstream box;
        box << drawing.viewX << ' ' << drawing.viewY << ' ' << drawing.viewWidth << ' ' << drawing.viewHeight;
        root.append_attribute("viewBox") = box.str().c_str();
    }
    root.remove_attribute("preserveAspectRatio");
    // The drawing is always centred and fitted whole, whatever it asked for itself.
    root.append_attribute("preserveAspectRatio") = "xMidYMid meet";
    std::ostringstream text;
    // Saved raw, so no indentation is added to text nodes.
    document.save(text, "", pugi::format_raw);
    drawing.background = text.str();
    return drawing;
}

std::optional<std::string> renderBackground(const std::string& svg, int width, int height) {
    // A zero or negative size draws nothing.
    if (width <= 0 || height <= 0) return std::nullopt;
    const auto& loaded = platform::DrawingLibraries::load();
    if (!loaded) {
        platform::Log::error("drawing", "the stroke drawing's background is not drawn: " + loaded.error().message);
        return std::nullopt;
    }
    const auto& draw = *loaded;
    GError* error = nullptr;
    // No base address: librsvg then loads no file or address the drawing names.
    RsvgHandle* handle = draw.rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        // The GError is freed on each path that may have set it.
        if (error) g_error_free(error);
        return std::nullopt;
    }
    cairo_surface_t* surface = draw.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = draw.cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    // The whole document is fitted into the full image, centred by the preserveAspectRatio that
    // read() set.
    const bool drawn = draw.rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    // The context is released before the surface is written. The surface and then the handle are
    // released afterwards, whatever the outcome.
    draw.cairo_destroy(cr);
    std::string png;
    // A failed render skips writing. A failed render or a failed write both return nothing.
    const bool written = drawn && draw.cairo_surface_write_to_png_stream(surface, appendPng, &png) == CAIRO_STATUS_SUCCESS;
    draw.cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!written) return std::nullopt;
    return png;
}

std::string strokeDrawingPath(std::string_view character) {
    // The character is percent-encoded into the file name under /assets/kanji/.
    return "/assets/kanji/" + platform::percentEncode(character) + ".svg";
}

}  // namespace velmarin
