#pragma once
// TimelineReloads: a widget asking the system to build the timelines of a kind again (after a rating
// from a widget). A widget host in this process listens; without one (an intent run from the command
// line) the request goes to widget_reload.json, whose watcher tells the host of another process.
// Thread safety: any thread; the listener runs on the caller's thread.

#include <functional>
#include <string>

namespace velmarin::widgets {

class TimelineReloads {
public:
    static void setListener(std::function<void(const std::string& kind)> listener);
    static void reloadTimelines(const std::string& kind);
};

}  // namespace velmarin::widgets
