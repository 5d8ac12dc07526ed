#pragma once
// PassiveLearning: what the shell asks of passive learning (card notifications, the widget snapshot,
// the daily reminder), through hooks that passive learning fills when it is built. The composition
// root makes one, has the passive manager fill it and puts it into the window's environment; a window
// without one, or an empty hook, does nothing, so the shell runs before passive learning exists:
//   start(app)               once the first window is on screen (the manager acts only the first time)
//   appDidEnterBackground()  when the application goes to the background
//   updateReminder(due)      the daily review reminder and the badge, after the reminder switch moves
//                            (the composition root's ReviewReminder::update)
// Thread safety: main actor only.

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/Task.h"

namespace velmarin {

class AppModel;

struct PassiveLearning {
    std::function<void(std::shared_ptr<AppModel>)> start{};
    std::function<void()> appDidEnterBackground{};
    std::function<runtime::Task<void>(std::int64_t due)> updateReminder{};
};

}  // namespace velmarin
