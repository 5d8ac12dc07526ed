/*
 * Fetches the game services from the window's environment; either may come back null.
 */
#include "screens/games/GameEnvironment.h"

#include "tts/JapaneseTTS.h"
#include "ui/Host.h"

namespace velmarin {

std::shared_ptr<platform::DefaultsStore> gameDefaults() {
    // Aliasing an empty owner yields a shared_ptr that never deletes the store.
    return std::shared_ptr<platform::DefaultsStore>(std::shared_ptr<void>(), ui::environmentIf<platform::DefaultsStore>());
}

JapaneseTTS* gameSpeech() { return ui::environmentIf<JapaneseTTS>(); }

}  // namespace velmarin
