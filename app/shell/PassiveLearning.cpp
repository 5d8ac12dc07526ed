/*
 * Keeps one process-wide hook set, built on first use, with only updateReminder filled.
 */
#include "shell/PassiveLearning.h"

#include "passive/ReviewReminder.h"

namespace velmarin {

PassiveLearning& PassiveLearning::shared() {
    static PassiveLearning hooks{.start = {}, .appDidEnterBackground = {}, .updateReminder = &ReviewReminder::update};
    return hooks;
}

}  // namespace velmarin
