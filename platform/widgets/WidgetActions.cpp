/*
 * Keeps one process-wide set of tap handlers behind a mutex. openURL and runIntent copy the set
 * and call outside the lock, falling back to a log line or to performing the intent. Scope swaps
 * its handlers in through exchange and swaps the earlier set back when destroyed, so nested scopes
 * restore in reverse order.
 */
#include "widgets/WidgetActions.h"

#include <mutex>
#include <utility>

#include "system/Log.h"
#include "ui/Views.h"

namespace velmarin::widgets {
namespace {

std::mutex actionsMutex;
WidgetActionHandlers installed;  // Guarded by actionsMutex.

WidgetActionHandlers current() {
    std::lock_guard lock(actionsMutex);
    // Returns a copy so a handler never runs while actionsMutex is held; a handler that installs
    // new handlers would otherwise block on the same mutex.
    return installed;
}

}  // namespace

WidgetActionHandlers WidgetActions::exchange(WidgetActionHandlers handlers) {
    std::lock_guard lock(actionsMutex);
    return std::exchange(installed, std::move(handlers));
}

void WidgetActions::install(WidgetActionHandlers handlers) { exchange(std::move(handlers)); }

void WidgetActions::openURL(const std::string& url) {
    auto handlers = current();
    if (handlers.openURL) handlers.openURL(url);
    else platform::Log::info("widgets", "no one opens " + url);
}

void WidgetActions::runIntent(const intents::AnyIntent& intent) {
    auto handlers = current();
    if (handlers.runIntent) {
        handlers.runIntent(intent);
        return;
    }
    auto result = intent.perform();
    // With no runIntent handler, a URL the intent's result asks for still reaches the openURL
    // handler or its log line.
    if (result.openURL) openURL(*result.openURL);
}

WidgetActions::Scope::Scope(WidgetActionHandlers handlers) : previous_(exchange(std::move(handlers))) {}
WidgetActions::Scope::~Scope() { exchange(std::move(previous_)); }

ui::View widgetURL(ui::View content, std::string url) {
    return content.onTapGesture([url = std::move(url)] { WidgetActions::openURL(url); });
}

ui::View AccessoryWidgetBackground() {
    return ui::Fill(ui::Circle(), ui::Color::adaptive(ui::Color::black().opacity(0.12), ui::Color::white().opacity(0.18)))
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
}

ui::View IntentButton(intents::AnyIntent intent, ui::View label) {
    return ui::Button(std::move(label), [intent = std::move(intent)] { WidgetActions::runIntent(intent); });
}

}  // namespace velmarin::widgets
