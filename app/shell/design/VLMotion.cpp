/*
 * Defines the shared springs and transitions. vlAppear wraps content in a VLAppear view whose
 * onAppear animates `shown` to true. vlLift changes scale and shadow in place.
 */
#include "shell/design/VLMotion.h"

namespace velmarin {

namespace VLMotion {
const ui::Animation gentle = ui::Animation::spring(0.38, 0.82, 0);
const ui::Animation snappy = ui::Animation::spring(0.18, 0.85, 0);
const ui::Animation cardSwap = ui::Animation::spring(0.32, 0.8, 0);
const ui::Animation flip = ui::Animation::spring(0.42, 0.78, 0);
}  // namespace VLMotion

ui::Transition vlRise() { return ui::Transition::move(ui::Edge::bottom).combined(ui::Transition::opacity()); }

ui::Transition vlCard() {
    return ui::Transition::asymmetric(ui::Transition::move(ui::Edge::trailing).combined(ui::Transition::opacity()),
                                      ui::Transition::move(ui::Edge::leading).combined(ui::Transition::opacity()));
}

ui::View VLAppear::body(State& s) const {
    const bool reduceMotion = ui::environment().reduceMotion;
    // Index and the reduce-motion flag are copied into the closure when the body is built.
    const int position = index;
    return ui::View(content)
        .opacity(s.shown ? 1 : 0)
        .offset(0, s.shown || reduceMotion ? 0 : 12)
        .onAppear([&s, reduceMotion, position] {
            // No upper bound on the delay: item 25 waits a full second.
            const auto animation = reduceMotion ? ui::Animation::easeOut(0.15)
                                                : VLMotion::gentle.delay(position * 0.04);
            ui::withAnimation(animation, [&s] { s.shown = true; });
        });
}

ViewModifier vlAppear(int index) {
    return [index](ui::View content) { return ui::View(VLAppear{.content = std::move(content), .index = index}); };
}

ViewModifier vlLift(bool lifted) {
    return [lifted](ui::View content) {
        const bool reduceMotion = ui::environment().reduceMotion;
        // The shadow goes to zero opacity, radius and offset instead of being removed, and both it
        // and the scale follow the snappy spring on changes of `lifted`.
        return content.scaleEffect(lifted && !reduceMotion ? 1.02 : 1)
            .shadow(VLColor::paperShadow.opacity(lifted ? 1 : 0), lifted ? 16 : 0, 0, lifted ? 8 : 0)
            .animation(VLMotion::snappy, lifted);
    };
}

}  // namespace velmarin
