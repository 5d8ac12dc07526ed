/*
 * Fans scene events out to handlers keyed by an owner pointer. An event delivered while nobody is
 * subscribed waits in a queue and is replayed, in arrival order, at the next subscribe call.
 */
#include "shell/flow/SceneEvents.h"

#include <vector>

namespace velmarin {

void SceneEvents::subscribe(const void* owner, Handler handler) {
    // Subscribing again with the same owner replaces that owner's handler.
    handlers_[owner] = std::move(handler);
    while (!waiting_.empty()) {
        SceneEvent event = std::move(waiting_.front());
        waiting_.pop_front();
        deliver(std::move(event));
    }
}

void SceneEvents::unsubscribe(const void* owner) { handlers_.erase(owner); }

void SceneEvents::deliver(SceneEvent event) {
    if (handlers_.empty()) {
        waiting_.push_back(std::move(event));
        return;
    }
    // A handler may subscribe or unsubscribe: call copies.
    std::vector<Handler> handlers;
    for (const auto& [owner, handler] : handlers_) handlers.push_back(handler);
    for (const auto& handler : handlers) handler(event);
}

}  // namespace velmarin
