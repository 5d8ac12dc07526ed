#include "shell/components/PitchGraphView.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {
// The low line keeps the largest dot (10 points) clear of the captions' row below it, whose glyphs
// rise a little above the row's box.
constexpr double kHigh = 0.2, kLow = 0.6;
constexpr double kCaptionBand = 16;  // the captions' row, centred 8 points above the bottom
double levelOf(char pitch, double height) { return (pitch == 'H' ? kHigh : kLow) * height; }
}  // namespace

PitchGraphView::Geometry PitchGraphView::layout(const PitchAccentInfo& info, double width, double height) {
    const std::size_t count = info.moras.size();
    const double slot = width / double(count + 1);
    Geometry geometry;
    for (std::size_t i = 0; i < count; ++i) {
        const MoraInfo& mora = info.moras[i];
        const Point point{slot * (double(i) + 0.5), levelOf(mora.pitch, height)};
        geometry.line.push_back(point);
        geometry.dots.push_back({point, mora.isAccentKernel ? 10.0 : 7.0, mora.isAccentKernel});
        geometry.morae.push_back({mora.mora, {point.x, height - kCaptionBand / 2}});
    }
    const double particleX = slot * (double(count) + 0.5);
    if (count > 0) geometry.line.push_back({particleX, levelOf(info.particlePitch, height)});
    geometry.particle = {"が", {particleX, height - kCaptionBand / 2}};
    return geometry;
}

std::string PitchGraphView::accessibilityText(const PitchAccentInfo& info) {
    std::string text = "Trọng âm " + info.typeLabelVi + ": ";
    for (std::size_t i = 0; i < info.moras.size(); ++i) {
        if (i > 0) text += ", ";
        text += info.moras[i].mora + (info.moras[i].pitch == 'H' ? " cao" : " thấp");
    }
    return text;
}

View PitchGraphView::body() const {
    // Laid out in slot units (one slot wide per point), which the page stretches to the real width.
    const Size space{double(info.moras.size() + 1), height};
    const Geometry geometry = layout(info, space.width, height);
    // Every layer spans the whole graph, so the drawings stretch over the same box.
    const mod::Frame layer{.height = height, .maxWidth = infinity};
    std::vector<View> layers;
    if (!geometry.line.empty()) {
        Path line;
        line.moveTo(geometry.line.front().x, geometry.line.front().y);
        for (std::size_t i = 1; i < geometry.line.size(); ++i) line.lineTo(geometry.line[i].x, geometry.line[i].y);
        line.stretchedFrom(space);
        layers.push_back(Stroke(PathShape(line), VLColor::action,
                                {.lineWidth = 2.5, .lineCap = LineCap::round, .lineJoin = LineJoin::round, .miterLimit = 10})
                             .frame(layer));
    }
    for (std::size_t i = 0; i < geometry.dots.size(); ++i) {
        // A dot is a segment of no length whose round caps make a circle as wide as the stroke.
        const Dot& dot = geometry.dots[i];
        Path point;
        point.moveTo(dot.centre.x, dot.centre.y).lineTo(dot.centre.x, dot.centre.y).stretchedFrom(space);
        layers.push_back(Stroke(PathShape(point), dot.kernel ? VLColor::seal : VLColor::action,
                                {.lineWidth = dot.diameter, .lineCap = LineCap::round})
                             .frame(layer)
                             .id("dot-" + std::to_string(i)));
    }
    std::vector<View> captions;
    for (const Caption& mora : geometry.morae)
        captions.push_back(Text(mora.text)
                               .font(Font::system(15, Weight::medium, FontDesign::serif))
                               .foregroundStyle(VLColor::ink)
                               .frame({.maxWidth = infinity}));
    captions.push_back(Text(geometry.particle.text)
                           .font(Font::system(13, std::nullopt, FontDesign::serif))
                           .foregroundStyle(VLColor::inkSubtle)
                           .frame({.maxWidth = infinity}));
    layers.push_back(VStack({.spacing = 0}, {
                         Spacer(0),
                         HStack({.spacing = 0}, std::move(captions)).frame({.height = kCaptionBand}),
                     })
                         .frame(layer));
    return ZStack(std::move(layers))
        .frame({.height = height, .maxWidth = infinity})
        .accessibilityLabel(accessibilityText(info));
}

}  // namespace velmarin
