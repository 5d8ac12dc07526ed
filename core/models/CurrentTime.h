#pragma once
// currentWallTime: "now" for code that is not handed a time: the main actor's clock when one is
// installed (tests install a manual one), else the system clock (a process without a main actor).
// Thread safety: any thread.

#include "runtime/Clock.h"

namespace velmarin {

runtime::WallTime currentWallTime();

}  // namespace velmarin
