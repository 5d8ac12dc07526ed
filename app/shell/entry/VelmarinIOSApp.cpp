#include "shell/entry/VelmarinIOSApp.h"

#include "appmodel/AppModel.h"
#include "passive/ReviewReminder.h"
#include "passive/SnapshotSurfaces.h"
#include "shell/PassiveLearning.h"
#include "shell/flow/RootView.h"

namespace velmarin {

namespace {

// The window group: the root view, the start-up task and the application's scene-phase reaction.
// With one window the application's phase is that window's.
struct WindowGroup {
    std::shared_ptr<AppModel> model{};
    VelmarinIOSApp::SectionScreens screens{};

    ui::View body() const {
        using namespace ui;
        // The window's passive learning, kept by its environment as long as these closures.
        PassiveLearning* passive = environmentIf<PassiveLearning>();
        return View(RootView{.screens = screens})
            .task([model = model, passive](runtime::CancellationToken) -> runtime::Task<void> {
                if (passive && passive->start) passive->start(model);
                co_return;
            })
            .onChange<ScenePhase>(environment().scenePhase, [passive](const ScenePhase&, const ScenePhase& now) {
                if (now != ScenePhase::background) return;
                if (passive && passive->appDidEnterBackground) passive->appDidEnterBackground();
            });
    }
};

}  // namespace

VelmarinIOSApp::VelmarinIOSApp(ModelFactory makeModel, SectionScreens screens, std::shared_ptr<ReviewReminder> reminder)
    : makeModel_(std::move(makeModel)), screens_(std::move(screens)), reminder_(std::move(reminder)) {}

const std::shared_ptr<AppModel>& VelmarinIOSApp::app() {
    if (!app_) {
        app_ = makeModel_ ? makeModel_() : AppModel::create();
        // The widget snapshot is the model's source for the drain, and the badge and the daily reminder
        // follow the deck, from the first moment.
        std::function<void(std::int64_t)> updateReminder;
        if (reminder_) updateReminder = [reminder = reminder_](std::int64_t due) { runtime::spawn(reminder->update(due)); };
        app_->setPassiveSurfaces(withSnapshotSurfaces({.updateReminder = std::move(updateReminder), .snapshotCards = {}, .writeSnapshot = {}}));
    }
    return app_;
}

ui::View VelmarinIOSApp::body() { return WindowGroup{.model = app(), .screens = screens_}; }

std::unique_ptr<ui::Host> VelmarinIOSApp::makeWindow() {
    auto window = std::make_unique<ui::Host>(body());
    window->put(app());
    return window;
}

}  // namespace velmarin
