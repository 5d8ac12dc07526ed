/*
 * Runs the intent and shortcuts commands over the application's intent registry and shortcut list,
 * and builds the callback that shows an intent's answer as a desktop notification. A --phrase
 * request becomes the same call as naming the matched shortcut's intent.
 */
#include "shell/entry/IntentCommands.h"

#include "shell/intents/VelmarinIntents.h"
#include "system/Log.h"
#include "system/UnicodeText.h"
#include "system/notifications/DesktopNotifications.h"

namespace velmarin {

int runVelmarinIntent(const std::vector<std::string>& arguments, const intents::IntentCommandIO& io) {
    const auto registry = velmarinIntents();
    // Only the exact form "--phrase TEXT" takes this path; any other words go on as an intent name
    // with its parameters.
    if (!arguments.empty() && arguments.front() == "--phrase") {
        if (arguments.size() != 2) {
            io.err << "velmarin intent: hãy cho một câu: velmarin intent --phrase \"CÂU\"\n";
            return 2;
        }
        const auto shortcuts = VelmarinShortcuts::appShortcuts();
        const auto* shortcut = intents::shortcutForPhrase(shortcuts, arguments[1], VelmarinShortcuts::applicationName);
        if (!shortcut) {
            io.err << "velmarin intent: không lối tắt nào có câu \"" << platform::cutForMessage(arguments[1]) << "\"\n";
            return 2;
        }
        // Only the intent's name is passed, so a phrase never supplies parameters.
        return intents::runIntentCommand(registry, {shortcut->intent.name()}, io);
    }
    return intents::runIntentCommand(registry, arguments, io);
}

std::function<void(const std::string&, const std::string&)> desktopAnnouncer() {
    return [](const std::string& title, const std::string& text) {
        // Each answer opens its own service client; when no service runs, nothing is shown.
        platform::DesktopNotifications desktop;
        if (!desktop.serviceRuns()) return;  // logged by the presenter
        platform::NotificationRequest request;
        request.identifier = "velmarin-intent";
        request.content.title = title;
        request.content.body = text;
        if (auto shown = desktop.show(request, {}, 0); !shown)
            platform::Log::error("intents", "answer not shown: " + shown.error().message);
    };
}

void listShortcuts(std::ostream& out) {
    for (const auto& shortcut : VelmarinShortcuts::appShortcuts()) {
        // Each shortcut prints one header line, followed by its phrases, each indented by two
        // spaces.
        out << shortcut.shortTitle << " (" << shortcut.systemImage << "): " << shortcut.intent.name() << "\n";
        for (const auto& phrase : shortcut.phrases)
            out << "  " << intents::phraseText(phrase, VelmarinShortcuts::applicationName) << "\n";
    }
}

}  // namespace velmarin
