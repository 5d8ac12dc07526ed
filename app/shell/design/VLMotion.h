#pragma once
// VLMotion: the named springs of the screens, the two shared transitions, the staggered appearance of
// list items and the lift of a raised card. Motion that moves a view out of place reads reduce motion.
// Thread safety: the springs are immutable constants; views are main actor only.

#include "shell/design/VLTheme.h"

namespace velmarin {

namespace VLMotion {
extern const ui::Animation gentle, snappy, cardSwap, flip;
}

// Built anew on every call, like the platform's transition properties.
ui::Transition vlRise();  // in from the bottom with a fade, out the same way
ui::Transition vlCard();  // in from the trailing edge, out to the leading edge, both with a fade

// Fades (and without reduce motion, rises 12 points) into place when first shown, delayed by its
// position in the list; kept shown for as long as the view keeps its identity.
ViewModifier vlAppear(int index);
// Raises a view while `lifted`: 2 % larger (not with reduce motion) and a soft shadow (always).
ViewModifier vlLift(bool lifted);

// The staggered appearance as a view, with `shown` as its state.
struct VLAppear {
    ui::View content{};
    int index = 0;
    struct State { bool shown = false; };
    ui::View body(State& s) const;
};

}  // namespace velmarin
