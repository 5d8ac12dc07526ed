#pragma once
// TimelineReloads: a widget in this process asking the system, in this process, to build the timelines
// of a kind again (after a rating from a widget). The widget host listens; without a listener the
// request is dropped, as the system drops reloads for widgets nobody placed.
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
