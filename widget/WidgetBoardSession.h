#pragma once
// WidgetBoardSession: the extension as the board runs it: the bundle placed in a widget host, taps
// handled as the system handles them (an intent button runs its intent here, on the background pool,
// and its URL, like any other tap's widget URL, goes to the application through `opener`), and
// reload requests from this process's intents delivered to the host on the main actor.
// reloadKind is also what a watcher of reloads asked by the application calls.
// Main actor: construct, use and destroy on it; only one session at a time (it installs the
// process's widget handlers).

#include <functional>
#include <string>

#include "runtime/Cancellation.h"
#include "system/Error.h"
#include "ui/View.h"
#include "widgets/WidgetHost.h"

namespace velmarin {

class WidgetBoardSession {
public:
    using Opener = std::function<Expected<void>(const std::string& url)>;  // runs on the background pool

    explicit WidgetBoardSession(Opener opener);
    ~WidgetBoardSession();
    WidgetBoardSession(const WidgetBoardSession&) = delete;
    WidgetBoardSession& operator=(const WidgetBoardSession&) = delete;

    widgets::WidgetHost& host() { return host_; }
    void reloadKind(const std::string& kind) { host_.reloadKind(kind); }
    void reloadAll() { host_.reloadAll(); }
    ui::View board() const;

private:
    void open(const std::string& url) const;

    runtime::CancellationToken alive_;
    Opener opener_;
    widgets::WidgetHost host_;
};

}  // namespace velmarin
