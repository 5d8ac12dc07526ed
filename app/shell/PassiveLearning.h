#pragma once
// PassiveLearning: what the shell asks of passive learning (card notifications, the widget snapshot,
// the daily reminder), through hooks that passive learning fills when it is built. An empty hook
// does nothing, so the shell runs before passive learning exists:
//   start(app)               once the first window is on screen (the manager acts only the first time)
//   appDidEnterBackground()  when the application goes to the background
//   updateReminder(due)      the daily review reminder and the badge, after the reminder switch moves
//                            (ReviewReminder::update unless replaced)
// Thread safety: main actor only.

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/Task.h"

namespace velmarin {

class AppModel;

struct PassiveLearning {
    std::function<void(std::shared_ptr<AppModel>)> start;
    std::function<void()> appDidEnterBackground;
    std::function<runtime::Task<void>(std::int64_t due)> updateReminder;

    static PassiveLearning& shared();
};

}  // namespace velmarin
