/*
 * Wires the bundle's widget host to this process. The constructor installs the process-wide reload
 * listener and widget action handlers before starting the host, and the destructor uninstalls them
 * and cancels alive_. Tapped and intent-returned URLs go to the opener on the background pool.
 */
#include "WidgetBoardSession.h"

#include "VelmarinWidgetBundle.h"
#include "runtime/BackgroundPool.h"
#include "runtime/MainActor.h"
#include "system/Log.h"
#include "widgets/TimelineReloads.h"
#include "widgets/WidgetActions.h"
#include "widgets/WidgetBoard.h"

namespace velmarin {

// Members are initialised in declaration order, so alive_ and opener_ exist before host_ is built
// from the bundle.
WidgetBoardSession::WidgetBoardSession(Opener opener) : opener_(std::move(opener)), host_(VelmarinWidgetBundle::body()) {
    // The listener runs on the intent's pool thread: it holds its own copy of the token, never `this`'s.
    widgets::TimelineReloads::setListener([this, alive = alive_](const std::string& kind) {
        runtime::MainActor::post([this, alive, kind] {
            if (!alive.isCancelled()) host_.reloadKind(kind);
        });
    });
    widgets::WidgetActions::install({
        .openURL = [this](const std::string& url) { open(url); },
        .runIntent =
            [this](const intents::AnyIntent& intent) {
                // The intent is copied into the task; its result reaches open() only while alive_
                // is not cancelled.
                runtime::background([intent] { return intent.perform(); },
                                    [this](intents::IntentResult result) {
                                        if (result.openURL) open(*result.openURL);
                                    },
                                    alive_);
            },
    });
    host_.start();
}

WidgetBoardSession::~WidgetBoardSession() {
    widgets::WidgetActions::install({});
    widgets::TimelineReloads::setListener({});
    alive_.cancel();  // results and reloads still on their way find the session gone
}

ui::View WidgetBoardSession::board() const { return widgets::WidgetBoard{.host = &host_}; }

// The opener is copied into the task, so the call does not depend on the session; a failure is
// only logged.
void WidgetBoardSession::open(const std::string& url) const {
    runtime::background([opener = opener_, url] { return opener(url); },
                        [url](Expected<void> opened) {
                            if (!opened) platform::Log::error("widgets", "could not open " + url + ": " + opened.error().message);
                        });
}

}  // namespace velmarin
