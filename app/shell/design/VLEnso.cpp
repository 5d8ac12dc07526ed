#include "shell/design/VLEnso.h"

namespace velmarin {

ui::View VLEnso::body(State& s) const {
    using namespace ui;
    const bool reduceMotion = environment().reduceMotion;
    const double turn = period;
    return Stroke(Circle().trim(0.06, 0.94), VLColor::seal,
                  StrokeStyle{.lineWidth = size * 0.05, .lineCap = LineCap::round, .lineJoin = LineJoin::miter,
                              .miterLimit = 10})
        .frame(size, size)
        .opacity(opacity)
        .rotationEffect(s.spinning ? 360 : 0)
        .accessibilityHidden(true)
        .onAppear([&s, reduceMotion, turn] {
            // Reduce motion is read here only: turning it on later does not stop a turning circle.
            if (reduceMotion) return;
            withAnimation(Animation::linear(turn).repeatForever(false), [&s] { s.spinning = true; });
        });
}

}  // namespace velmarin
