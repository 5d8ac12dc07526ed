/*
 * Matches spoken or typed text against the phrases of the published shortcuts. It appends the
 * application's name to each phrase and compares the Unicode NFC forms.
 */
#include "system/intents/AppShortcut.h"

#include "system/Normalization.h"

namespace velmarin::intents {

std::string phraseText(std::string_view phrase, std::string_view applicationName) {
    return std::string(phrase) + std::string(applicationName);
}

const AppShortcut* shortcutForPhrase(const std::vector<AppShortcut>& shortcuts, std::string_view text,
                                     std::string_view applicationName) {
    // Text that nfc gives no result for matches no shortcut.
    const auto wanted = platform::nfc(text);
    if (!wanted) return nullptr;
    // Shortcuts and their phrases are tried in list order, so when a phrase appears twice the
    // first shortcut wins.
    for (const auto& shortcut : shortcuts)
        for (const auto& phrase : shortcut.phrases)
            if (platform::nfc(phraseText(phrase, applicationName)) == wanted) return &shortcut;
    return nullptr;
}

}  // namespace velmarin::intents
