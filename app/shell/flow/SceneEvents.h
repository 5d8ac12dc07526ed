#pragma once
// SceneEvents: how the outside world reaches the windows: URLs opened with the application (a deep
// link handed over by `velmarin open`, or given at launch) and continued user activities. The
// platform delivers these to a window's open-URL and continue-user-activity handlers; here a root view
// subscribes while it is on screen, and every subscriber hears every event, in the order they came.
// An event with no subscriber waits and is delivered to the first one (a URL given at launch reaches
// the window shown afterwards). The composition root makes one, hands it what arrives and puts it into
// the window's environment, where the root view finds it.
// Thread safety: main actor only; post from elsewhere through runtime::MainActor::post.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace velmarin {

struct SceneEvent {
    enum class Kind { openURL, continueActivity };
    Kind kind = Kind::openURL;
    std::string value;  // the URL, or the activity type
};

class SceneEvents {
public:
    using Handler = std::function<void(const SceneEvent&)>;

    // A subscriber is named by an owner address (a root view's state); subscribing again replaces it.
    void subscribe(const void* owner, Handler handler);
    void unsubscribe(const void* owner);

    void openURL(std::string url) { deliver({SceneEvent::Kind::openURL, std::move(url)}); }
    void continueActivity(std::string type) { deliver({SceneEvent::Kind::continueActivity, std::move(type)}); }

private:
    void deliver(SceneEvent event);

    std::map<const void*, Handler> handlers_;
    std::deque<SceneEvent> waiting_;
};

}  // namespace velmarin
