#pragma once
// AppShortcut: an intent the application publishes for the system's shortcut and voice surfaces:
// the intent, its phrases (each a literal that the application's name follows, as "Ôn tập trong " and
// then the name), a short title and a symbol name.
// phraseText gives a phrase as spoken with the application's name; shortcutForPhrase finds the
// shortcut one of whose phrases is exactly the text given, both compared in Unicode NFC (a phrase
// typed with decomposed accents is the same phrase).
// Thread safety: values and pure functions.

#include <string>
#include <string_view>
#include <vector>

#include "system/intents/Intent.h"

namespace velmarin::intents {

struct AppShortcut {
    AnyIntent intent;
    std::vector<std::string> phrases;  // each followed by the application's name
    std::string shortTitle;
    std::string systemImage;
};

std::string phraseText(std::string_view phrase, std::string_view applicationName);
const AppShortcut* shortcutForPhrase(const std::vector<AppShortcut>& shortcuts, std::string_view text,
                                     std::string_view applicationName);

}  // namespace velmarin::intents
