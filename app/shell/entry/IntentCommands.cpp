#include "shell/entry/IntentCommands.h"

#include "shell/intents/VelmarinIntents.h"

namespace velmarin {

int runVelmarinIntent(const std::vector<std::string>& arguments, const intents::IntentCommandIO& io) {
    const auto registry = velmarinIntents();
    if (!arguments.empty() && arguments.front() == "--phrase") {
        if (arguments.size() != 2) {
            io.err << "intent: say one phrase: intent --phrase \"PHRASE\"\n";
            return 2;
        }
        const auto shortcuts = VelmarinShortcuts::appShortcuts();
        const auto* shortcut = intents::shortcutForPhrase(shortcuts, arguments[1], VelmarinShortcuts::applicationName);
        if (!shortcut) {
            io.err << "intent: no shortcut has the phrase \"" << arguments[1] << "\"\n";
            return 2;
        }
        return intents::runIntentCommand(registry, {shortcut->intent.name()}, io);
    }
    return intents::runIntentCommand(registry, arguments, io);
}

void listShortcuts(std::ostream& out) {
    for (const auto& shortcut : VelmarinShortcuts::appShortcuts()) {
        out << shortcut.shortTitle << " (" << shortcut.systemImage << "): " << shortcut.intent.name() << "\n";
        for (const auto& phrase : shortcut.phrases)
            out << "  " << intents::phraseText(phrase, VelmarinShortcuts::applicationName) << "\n";
    }
}

}  // namespace velmarin
