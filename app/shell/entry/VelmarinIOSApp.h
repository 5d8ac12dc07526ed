#pragma once
// VelmarinIOSApp: the application type: the one AppModel of the process (created the first time it is
// read, on the main actor, with no server client given and the standard defaults store, and kept for
// the life of the process) and the window group's content: RootView with the start-up task (passive
// learning starts, once per process) and the application's scene-phase reaction (background: tell
// passive learning), both through the PassiveLearning in the window's environment (none: nothing).
// The model's deck moves the daily reminder and the badge through the ReviewReminder given (none: they
// stay as they are). A window is a UI host whose environment holds the model; the composition root puts
// the rest.
// Thread safety: main actor only.

#include <functional>
#include <memory>

#include "shell/flow/AppSection.h"
#include "stores/StudyStore.h"
#include "ui/Host.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;
class ReviewReminder;

class VelmarinIOSApp {
public:
    using ModelFactory = std::function<std::shared_ptr<AppModel>()>;
    using SectionScreens = std::function<ui::View(AppSection, StudyStore&)>;
    // makeModel: none builds AppModel::create() (tests give a model on their own server); screens: the
    // section table's (none: every section shows its placeholder); reminder: the program's.
    explicit VelmarinIOSApp(ModelFactory makeModel = {}, SectionScreens screens = {}, std::shared_ptr<ReviewReminder> reminder = {});

    // The model, created on first use.
    const std::shared_ptr<AppModel>& app();
    // The window group's content.
    ui::View body();
    // A window showing body(), with the model in its environment.
    std::unique_ptr<ui::Host> makeWindow();

private:
    ModelFactory makeModel_;
    SectionScreens screens_;
    std::shared_ptr<ReviewReminder> reminder_;
    std::shared_ptr<AppModel> app_;
};

}  // namespace velmarin
