/*
 * Builds the style value types. Each factory fills in a default-constructed value, and each
 * modifier changes a copy of `*this`, so a value never changes once it is built. A colour holds a
 * light and a dark RGBA and may also hold a token name with its own opacity factor. A path records
 * its commands as M, L, Q, C or Z records, with control points in x1..y2 and the end point in x,
 * y. `svg()` writes these records out in order.
 */
#include "ui/Style.h"

#include <cstdio>

namespace velmarin::ui {

// Light and dark are set equal, so `isAdaptive()` is false; the token stays empty.
Color Color::rgb(double r, double g, double b, double opacity) {
    Color color;
    color.light_ = color.dark_ = Rgba{r, g, b, opacity};
    return color;
}

// Takes only the light value of `light` and the dark value of `dark`, so an adaptive argument
// loses its other half; no token is carried over, and `tokenOpacity` stays 1.
Color Color::adaptive(const Color& light, const Color& dark) {
    Color color;
    color.light_ = light.light_;
    color.dark_ = dark.dark_;
    return color;
}

// Resets the token factor to 1 even after an earlier `opacity()`, so order matters:
// `rgb(0,0,0).opacity(0.5).named("ink")` has alpha 0.5 but factor 1, while
// `named("ink").opacity(0.5)` has both at 0.5.
Color Color::named(std::string token) const {
    Color color = *this;
    color.token_ = std::move(token);
    color.tokenOpacity_ = 1;
    return color;
}

// Factors multiply: alpha 0.6 after `opacity(0.5)` becomes 0.3, and the token factor goes from 1
// to 0.5.
Color Color::opacity(double factor) const {
    Color color = *this;
    color.light_.a *= factor;
    color.dark_.a *= factor;
    color.tokenOpacity_ *= factor;
    return color;
}

// Both values carry alpha 0.6; the token lets the page take the colour from inherited text, while
// `resolve()` uses these RGBA values.
Color Color::secondary() {
    return adaptive(rgb(0.235, 0.235, 0.263, 0.6), rgb(0.922, 0.922, 0.961, 0.6)).named(kSecondaryToken);
}

Font Font::system(double size, std::optional<Weight> weight, FontDesign design) {
    Font font;
    font.size_ = size;
    font.weight_ = weight;
    font.design_ = design;
    return font;
}

// The headline case breaks out to the final return, so any value outside the listed cases also
// draws as the headline.
Font Font::style(TextStyle style) {
    switch (style) {
        case TextStyle::headline: break;
        case TextStyle::subheadline: return withStyle(system(15), style);
        case TextStyle::caption: return withStyle(system(12), style);
        case TextStyle::caption2: return withStyle(system(11), style);
    }
    return withStyle(system(17, Weight::semibold), TextStyle::headline);
}

// Only `style()` sets a text style; `system()` leaves it empty.
Font Font::withStyle(Font font, TextStyle style) {
    font.textStyle_ = style;
    return font;
}

// The text style is kept, so `headline().bold()` is still a headline but drawn bold.
Font Font::weight(Weight weight) const {
    Font font = *this;
    font.weight_ = weight;
    return font;
}

Font Font::monospacedDigit() const {
    Font font = *this;
    font.monospacedDigits_ = true;
    return font;
}

// Fields are in Command's order (verb, x1, y1, x2, y2, x, y); unused control points stay 0.
Path& Path::moveTo(double x, double y) {
    commands_.push_back({'M', 0, 0, 0, 0, x, y});
    return *this;
}
Path& Path::lineTo(double x, double y) {
    commands_.push_back({'L', 0, 0, 0, 0, x, y});
    return *this;
}
// The end point comes first in the arguments, but the control point is stored in x1, y1.
Path& Path::quadCurveTo(double x, double y, double cx, double cy) {
    commands_.push_back({'Q', cx, cy, 0, 0, x, y});
    return *this;
}
// The end point comes first; the two control points are stored in x1..y2, in SVG order.
Path& Path::curveTo(double x, double y, double c1x, double c1y, double c2x, double c2y) {
    commands_.push_back({'C', c1x, c1y, c2x, c2y, x, y});
    return *this;
}
// A close command keeps all six coordinates at 0.
Path& Path::closeSubpath() {
    commands_.push_back({'Z'});
    return *this;
}

// All six coordinates are scaled, including unused zero ones, which stay 0; the stretch space is
// copied unchanged.
Path Path::scaled(double sx, double sy) const {
    Path out = *this;
    for (Command& c : out.commands_) {
        c.x1 *= sx, c.x2 *= sx, c.x *= sx;
        c.y1 *= sy, c.y2 *= sy, c.y *= sy;
    }
    return out;
}

// Changes this path in place and returns it so calls can be chained.
Path& Path::stretchedFrom(Size space) {
    stretchSpace_ = space;
    return *this;
}

// Commands are joined with no separator, and `%g` keeps six significant digits, e.g. moveTo(0,0),
// lineTo(10,5), close gives "M0 0L10 5Z".
std::string Path::svg() const {
    std::string d;
    char buffer[160];
    for (const auto& c : commands_) {
        switch (c.verb) {
            case 'M': case 'L': std::snprintf(buffer, sizeof buffer, "%c%g %g", c.verb, c.x, c.y); break;
            // SVG wants the control point before the end point, which reverses the argument order
            // of `quadCurveTo`.
            case 'Q': std::snprintf(buffer, sizeof buffer, "Q%g %g %g %g", c.x1, c.y1, c.x, c.y); break;
            case 'C': std::snprintf(buffer, sizeof buffer, "C%g %g %g %g %g %g", c.x1, c.y1, c.x2, c.y2, c.x, c.y); break;
            default: std::snprintf(buffer, sizeof buffer, "Z"); break;
        }
        d += buffer;
    }
    return d;
}

// The bounds are stored as given, with no check of range or order.
Shape Shape::trim(double from, double to) const {
    Shape shape = *this;
    shape.trimFrom = from;
    shape.trimTo = to;
    return shape;
}

Shape Rectangle() { return {}; }
Shape RoundedRectangle(double cornerRadius, bool continuous) {
    Shape shape;
    shape.kind = ShapeKind::roundedRectangle;
    shape.cornerRadius = cornerRadius;
    shape.continuous = continuous;
    return shape;
}
Shape Capsule() { Shape s; s.kind = ShapeKind::capsule; return s; }
Shape Circle() { Shape s; s.kind = ShapeKind::circle; return s; }
// The path is moved into shared const storage, so copies of the shape share one Path.
Shape PathShape(Path path) {
    Shape s;
    s.kind = ShapeKind::path;
    s.path = std::make_shared<const Path>(std::move(path));
    return s;
}

// A spring keeps its response in `duration`.
Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
    Animation a;
    a.curve = Curve::spring;
    a.duration = response;
    a.dampingFraction = dampingFraction;
    a.blendDuration = blendDuration;
    return a;
}
// The damping fraction stays 1 and the blend 0, as in the defaults.
static Animation timed(Animation::Curve curve, double duration) {
    Animation a;
    a.curve = curve;
    a.duration = duration;
    return a;
}
Animation Animation::easeInOut(double duration) { return timed(Curve::easeInOut, duration); }
Animation Animation::easeIn(double duration) { return timed(Curve::easeIn, duration); }
Animation Animation::easeOut(double duration) { return timed(Curve::easeOut, duration); }
Animation Animation::linear(double duration) { return timed(Curve::linear, duration); }
Animation Animation::ease(double duration) { return timed(Curve::ease, duration); }
Animation Animation::delay(double seconds) const {
    Animation a = *this;
    a.delaySeconds = seconds;
    return a;
}
Animation Animation::repeatForever(bool autoreverses) const {
    Animation a = *this;
    a.repeatsForever = true;
    a.autoreverses = autoreverses;
    return a;
}

Transition Transition::opacity() {
    Transition t;
    t.insertion.opacity = t.removal.opacity = true;
    return t;
}
Transition Transition::move(Edge edge) {
    Transition t;
    t.insertion.move = t.removal.move = edge;
    return t;
}
Transition Transition::scale(double from) {
    Transition t;
    t.insertion.scale = t.removal.scale = from;
    return t;
}
// Takes the insertion effect of the first transition and the removal effect of the second; their
// other halves are dropped.
Transition Transition::asymmetric(const Transition& insertion, const Transition& removal) {
    return {insertion.insertion, removal.removal};
}
// Opacity is ORed; a move or scale set in `b` replaces `a`'s. So
// move(.leading).combined(opacity()) moves and fades.
static Transition::Effect merge(Transition::Effect a, const Transition::Effect& b) {
    a.opacity = a.opacity || b.opacity;
    if (b.move) a.move = b.move;
    if (b.scale) a.scale = b.scale;
    return a;
}
Transition Transition::combined(const Transition& other) const {
    return {merge(insertion, other.insertion), merge(removal, other.removal)};
}

Feedback Feedback::impact(ImpactWeight weight, double intensity) {
    Feedback f;
    f.kind = Kind::impact;
    f.weight = weight;
    f.intensity = intensity;
    return f;
}
// The weight stays empty, so the flexibility alone describes the impact.
Feedback Feedback::impact(Flexibility flexibility, double intensity) {
    Feedback f;
    f.kind = Kind::impact;
    f.flexibility = flexibility;
    f.intensity = intensity;
    return f;
}

}  // namespace velmarin::ui
