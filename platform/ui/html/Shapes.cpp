// Shapes: a path, or a stroke trimmed to part of its length, as SVG; every other shape as a styled
// box (its corners a border radius, its stroke a border).
#include "ui/html/Page.h"

namespace velmarin::ui::html {

// Any cap other than round or square is written as butt, and any join other than round or bevel as
// miter; dashes are written space-separated, and an empty dash list writes no dasharray.
std::string strokeCss(const StrokeStyle& stroke) {
    std::string st = "stroke-width:" + px(stroke.lineWidth) + ";stroke-linecap:" +
                     (stroke.lineCap == LineCap::round ? "round" : stroke.lineCap == LineCap::square ? "square" : "butt") +
                     ";stroke-linejoin:" + (stroke.lineJoin == LineJoin::round ? "round" : stroke.lineJoin == LineJoin::bevel ? "bevel" : "miter") +
                     ";stroke-miterlimit:" + num(stroke.miterLimit) + ";";
    if (!stroke.dash.empty()) {
        st += "stroke-dasharray:";
        for (double dash : stroke.dash) st += num(dash) + " ";
        st += ";";
    }
    return st;
}

namespace {

// A stroked path with an animation keeps its dash even when whole, so a change of its trim moves.
const mod::AnimationMod* trimAnimation(const Node& n) {
    const ShapeData& s = n.as<ShapeData>();
    // Null unless the shape is a stroked path, so a box or circle never takes a trim transition.
    return s.shape.kind == ShapeKind::path && s.stroke ? n.modifier<mod::AnimationMod>() : nullptr;
}

void drawSvgShape(Draw& d, bool trimmed) {
    const Node& n = d.node;
    const ShapeData& s = n.as<ShapeData>();
    const Shape& shape = s.shape;
    Element& e = d.element;
    e.tag = "svg";
    e.cls = "shp";
    const std::string stroke = s.strokeColor ? css(*s.strokeColor) : "none";
    // Any kind but a path comes here only when trimmed and stroked, and is drawn as a circle
    // filling the box.
    std::string geometry = shape.kind == ShapeKind::path ? "<path d=\"" + escapeHtml(shape.path ? shape.path->svg() : "") + "\""
                                                         : "<circle cx=\"50%\" cy=\"50%\" r=\"50%\"";
    std::string st = "fill:" + (s.fill ? css(*s.fill) : std::string("none")) + ";stroke:" + stroke + ";";
    if (s.stroke) st += strokeCss(*s.stroke);
    if (trimmed) {
        // With the length normalised to 1, trim fractions become dash lengths: trimFrom 0.25,
        // trimTo 0.75 gives "0.5 1" with offset -0.25, showing 0.25 to 0.75. This dasharray
        // follows strokeCss's, so it wins.
        geometry += " pathLength=\"1\"";
        st += "stroke-dasharray:" + num(shape.trimTo - shape.trimFrom) + " 1;stroke-dashoffset:" + num(-shape.trimFrom) + ";";
        if (const auto* moving = trimAnimation(n); moving && moving->animation) {
            const std::string timing = num(moving->animation->duration) + "s " + curveCss(*moving->animation);
            st += "transition:stroke-dasharray " + timing + ",stroke-dashoffset " + timing + ";";
        }
    }
    // The view box is the path's own space stretched to the element, and the non-scaling stroke
    // keeps its width in screen points.
    if (shape.kind == ShapeKind::path && shape.path && shape.path->stretchSpace()) {
        const Size space = *shape.path->stretchSpace();
        attr(e, "viewBox", "0 0 " + num(space.width) + " " + num(space.height));
        attr(e, "preserveAspectRatio", "none");
        st += "vector-effect:non-scaling-stroke;";
    }
    d.inner = geometry + " style=\"" + escapeHtml(st) + "\"/>";
}

void drawShape(Draw& d) {
    const Node& n = d.node;
    const ShapeData& s = n.as<ShapeData>();
    // An animated stroked path counts as trimmed even when whole, so its dash exists for a later
    // trim to move from.
    const bool trimmed = s.shape.trimFrom > 0 || s.shape.trimTo < 1 || trimAnimation(n);
    if (s.shape.kind == ShapeKind::path || (trimmed && s.stroke)) return drawSvgShape(d, trimmed);
    d.element.cls = "shp box";
    d.element.style = radiusCss(s.shape);
    if (s.fill) d.element.style += "background:" + css(*s.fill) + ";";
    // A border needs both a stroke style and its colour; either alone draws none.
    if (s.stroke && s.strokeColor) d.element.style += "border:" + px(s.stroke->lineWidth) + " solid " + css(*s.strokeColor) + ";";
}

}  // namespace

bool drawShapes(Draw& d) {
    // False for other kinds, so drawKind goes on to the next family.
    if (d.node.kind != Kind::shape) return false;
    drawShape(d);
    return true;
}

}  // namespace velmarin::ui::html
