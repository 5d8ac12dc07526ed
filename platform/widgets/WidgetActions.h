#pragma once
// WidgetActions: what a tap on a widget does. A tap on an intent button runs its intent in the
// extension's process; any other tap opens the widget's URL in the application. The system side
// (the widget host, or a test) installs the handlers; without any, an intent button performs its
// intent and hands its URL on to `openURL`, and a URL with no handler is logged and dropped.
//
// Views: `widgetURL(content, url)` makes every tap on content that is not on a button open `url`;
// `IntentButton(intent, label)` is a button that runs `intent`; `AccessoryWidgetBackground()` the
// backdrop of a lock-screen widget.
// Thread safety: install handlers before the views are tapped; handlers run on the main actor
// (where taps arrive).

#include <functional>
#include <string>

#include "system/intents/Intent.h"
#include "ui/View.h"

namespace velmarin::widgets {

struct WidgetActionHandlers {
    std::function<void(const std::string& url)> openURL{};
    std::function<void(const intents::AnyIntent& intent)> runIntent{};
};

class WidgetActions {
public:
    static void install(WidgetActionHandlers handlers);
    static void openURL(const std::string& url);
    static void runIntent(const intents::AnyIntent& intent);

    // Installs handlers for its own lifetime, then puts the earlier ones back.
    class Scope {
    public:
        explicit Scope(WidgetActionHandlers handlers);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WidgetActionHandlers previous_;
    };

private:
    static WidgetActionHandlers exchange(WidgetActionHandlers handlers);
};

ui::View widgetURL(ui::View content, std::string url);
// The translucent disc a lock-screen accessory widget may draw behind its content.
ui::View AccessoryWidgetBackground();
ui::View IntentButton(intents::AnyIntent intent, ui::View label);

}  // namespace velmarin::widgets
