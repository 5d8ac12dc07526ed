// Shapes: a path, or a stroke trimmed to part of its length, as SVG; every other shape as a styled
// box (its corners a border radius, its stroke a border).
#include "ui/html/Page.h"

namespace velmarin::ui::html {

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
    return n.shape.kind == ShapeKind::path && n.stroke ? n.modifier<mod::AnimationMod>() : nullptr;
}

void drawSvgShape(Draw& d, bool trimmed) {
    const Node& n = d.node;
    const Shape& shape = n.shape;
    Element& e = d.element;
    e.tag = "svg";
    e.cls = "shp";
    const std::string stroke = n.strokeColor ? css(*n.strokeColor) : "none";
    std::string geometry = shape.kind == ShapeKind::path ? "<path d=\"" + escape(shape.path ? shape.path->svg() : "") + "\""
                                                         : "<circle cx=\"50%\" cy=\"50%\" r=\"50%\"";
    std::string st = "fill:" + (n.fill ? css(*n.fill) : std::string("none")) + ";stroke:" + stroke + ";";
    if (n.stroke) st += strokeCss(*n.stroke);
    if (trimmed) {
        geometry += " pathLength=\"1\"";
        st += "stroke-dasharray:" + num(shape.trimTo - shape.trimFrom) + " 1;stroke-dashoffset:" + num(-shape.trimFrom) + ";";
        if (const auto* moving = trimAnimation(n); moving && moving->animation) {
            const std::string timing = num(moving->animation->duration) + "s " + curveCss(*moving->animation);
            st += "transition:stroke-dasharray " + timing + ",stroke-dashoffset " + timing + ";";
        }
    }
    if (shape.kind == ShapeKind::path && shape.path && shape.path->stretchSpace()) {
        const Size space = *shape.path->stretchSpace();
        attr(e, "viewBox", "0 0 " + num(space.width) + " " + num(space.height));
        attr(e, "preserveAspectRatio", "none");
        st += "vector-effect:non-scaling-stroke;";
    }
    d.inner = geometry + " style=\"" + escape(st) + "\"/>";
}

void drawShape(Draw& d) {
    const Node& n = d.node;
    const bool trimmed = n.shape.trimFrom > 0 || n.shape.trimTo < 1 || trimAnimation(n);
    if (n.shape.kind == ShapeKind::path || (trimmed && n.stroke)) return drawSvgShape(d, trimmed);
    d.element.cls = "shp box";
    d.element.style = radiusCss(n.shape);
    if (n.fill) d.element.style += "background:" + css(*n.fill) + ";";
    if (n.stroke && n.strokeColor) d.element.style += "border:" + px(n.stroke->lineWidth) + " solid " + css(*n.strokeColor) + ";";
}

}  // namespace

bool drawShapes(Draw& d) {
    if (d.node.kind != Kind::shape) return false;
    drawShape(d);
    return true;
}

}  // namespace velmarin::ui::html
