#pragma once
// GameEnvironment: the services a game screen takes from the window's environment for its model: the
// defaults store that keeps the best scores and the Japanese voice. Either may be absent (a gallery, a
// component test); the model then keeps its best in memory and says nothing. Main actor only. Also the
// timed games' column width, which their screens share.

#include <memory>

#include "system/DefaultsStore.h"

namespace velmarin {

class JapaneseTTS;

// The environment's store, not owned: the composition root keeps it for the window's lifetime.
std::shared_ptr<platform::DefaultsStore> gameDefaults();
JapaneseTTS* gameSpeech();

// A timed game reads as one column: on a wide window it does not stretch past a comfortable line.
inline constexpr double kGameColumnWidth = 640;

}  // namespace velmarin
