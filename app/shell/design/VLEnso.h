#pragma once
// VLEnso: a large, faint, open brush circle that turns slowly behind other content, once per `period`
// seconds; it starts turning at an appearance with reduce motion off and never stops while it keeps
// its identity. Decorative, hidden from accessibility. Main actor only.

#include "shell/design/VLTheme.h"

namespace velmarin {

struct VLEnso {
    double size = 200;
    double opacity = 0.1;
    double period = 120;
    struct State { bool spinning = false; };
    ui::View body(State& s) const;
};

}  // namespace velmarin
