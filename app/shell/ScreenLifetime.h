#pragma once
// ScreenLifetime: the flag a screen's tasks read before touching its view state. A task the screen
// started may outlive the screen (a sign-in removes the sign-in screen while its operation still
// runs); the state is gone then, and `*alive` says so. A screen's State derives from it, which also
// makes the state non-copyable (tasks hold its address). Main actor only.

#include <memory>

namespace velmarin {

struct ScreenLifetime {
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ScreenLifetime() = default;
    ScreenLifetime(const ScreenLifetime&) = delete;
    ScreenLifetime& operator=(const ScreenLifetime&) = delete;
    ~ScreenLifetime() { *alive = false; }
};

}  // namespace velmarin
