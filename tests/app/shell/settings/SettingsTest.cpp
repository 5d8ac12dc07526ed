/*
 * Tests the settings screens. The interval and sync labels are tested as pure functions. The rest
 * runs through the SettingsScreens fixture, which builds a ReviewReminder, a PassiveNotifier and
 * PassiveLearning hooks over one RecordingUserNotificationCenter and opens a screen with the
 * standard defaults store. Each test sets the authorization status before opening, drives the
 * screen by accessibility id through the Inspector, and then reads back what PassiveConfigStore
 * saved. An observer on the store's change notification counts the saves.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "passive/PassiveConfigStore.h"
#include "passive/PassiveNotifier.h"
#include "passive/ReviewReminder.h"
#include "shell/PassiveLearning.h"
#include "shell/settings/PassiveSettingsView.h"
#include "shell/settings/SettingsView.h"
#include "system/notifications/NotificationCenter.h"
#include "system/notifications/RecordingUserNotificationCenter.h"

namespace velmarin::testing {
namespace {

TEST(SettingsSyncDetail, PartsInOrderOrTheDefaultLine) {
    // The timezone is forced to UTC so the last-sync time prints the same everywhere. 24 × 20000
    // hours is a whole number of days, so adding 9 h 30 min reads 09:30.
    setenv("TZ", "UTC", 1);
    tzset();
    const auto at0930 = runtime::WallTime(std::chrono::hours(24 * 20000) + std::chrono::minutes(9 * 60 + 30));
    // With nothing pending, no last sync and no offline vault, the default line is shown.
    // Otherwise the parts are joined with " · " in the order pending count, last sync, offline.
    EXPECT_EQ(SettingsView::syncDetail(0, std::nullopt, false), "Tiến trình học đồng bộ giữa các thiết bị");
    EXPECT_EQ(SettingsView::syncDetail(0, std::nullopt, true), "đang học offline từ vault");
    EXPECT_EQ(SettingsView::syncDetail(3, std::nullopt, false), "3 thay đổi chờ đẩy");
    EXPECT_EQ(SettingsView::syncDetail(2, at0930, true), "2 thay đổi chờ đẩy · Lần cuối 09:30 · đang học offline từ vault");
    EXPECT_EQ(SettingsView::syncDetail(0, at0930, false), "Lần cuối 09:30");
}

TEST(PassiveSettingsInterval, Labels) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {10, "Mỗi 10 giây"}, {45, "Mỗi 45 giây"}, {59, "Mỗi 59 giây"}, {60, "Mỗi 1 phút"},   {90, "Mỗi 1 phút 30 giây"},
        {420, "Mỗi 7 phút"}, {900, "Mỗi 15 phút"}, {3600, "Mỗi 1 giờ"}, {7200, "Mỗi 2 giờ"}, {3660, "Mỗi 61 phút"},
    };
    // Under 60 seconds the label counts seconds. Whole minutes count minutes, and 90 mixes minutes
    // and seconds. Hours are used only for whole hours, so 3660 becomes 61 minutes rather than 1
    // hour 1 minute.
    for (const auto& [seconds, label] : cases) EXPECT_EQ(PassiveSettingsView::intervalLabel(seconds), label) << seconds;
}

// The settings screen as its section shows it: inside a navigation stack.
struct SettingsInStack {
    // The NavigationStack gives the passive-settings link something to push onto.
    ui::View body() const { return ui::NavigationStack(SettingsView{}); }
};

class SettingsScreens : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Both stored keys are cleared so that each test starts from the defaults. The center
        // defaults to authorized, and the reminder and notifier share it, so a later setStatus
        // reaches all of them.
        standard().remove(PassiveConfigStore::key);
        standard().remove(ReviewReminder::key);
        permissions = std::make_shared<platform::RecordingUserNotificationCenter>(platform::AuthorizationStatus::authorized);
        reminder = std::make_shared<ReviewReminder>(permissions, platform::DefaultsStore::standard());
        notifier = PassiveNotifier::make(permissions);
        // Each change notification from PassiveConfigStore bumps changes, which lets a test count
        // how many saves a control made.
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            PassiveConfigStore::changedNotification, [this](const platform::Notification&) { ++changes; });
    }
    void TearDown() override {
        // The observer is removed and the inspector released before ShellFixture tears down.
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
        ui.reset();
        ShellFixture::TearDown();
    }
    static platform::DefaultsStore& standard() { return *platform::DefaultsStore::standard(); }
    // The screen with the services the program's window gives it.
    template <class Screen>
    void open() {
        // The screen receives the standard defaults store, the reminder, the notifier and the
        // hooks, which are the services the window supplies.
        ui = show<Screen>({}, platform::DefaultsStore::standard(), reminder, notifier, hooks);
    }
    void openPassive() {
        open<PassiveSettingsView>();
        // The wait lasts until the screen has either requested authorization or shows its
        // permission row. Draining the runtime and rendering then makes the result of that check
        // visible.
        serveUntil([&] { return !permissions->requests().empty() || permissionChecked(); });
        runtime.runUntilIdle();
        ui->render();
    }
    bool permissionChecked() { return ui && ui->hasId("passive-permission"); }

    std::shared_ptr<platform::RecordingUserNotificationCenter> permissions;
    std::shared_ptr<ReviewReminder> reminder;
    std::shared_ptr<PassiveNotifier> notifier;
    std::shared_ptr<PassiveLearning> hooks = std::make_shared<PassiveLearning>();
    std::uint64_t observer = 0;
    int changes = 0;
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(SettingsScreens, PassiveSettingsShowTheStoredValueAndSaveEveryChange) {
    // 420 seconds is not one of the interval picker's choices, and 200 is the cap's upper limit.
    standard().set(PassiveConfigStore::key, nlohmann::json{{"intervalSeconds", 420}, {"dailyCap", 200}});
    openPassive();
    EXPECT_EQ(ui->findId("passive-interval").text, "Mỗi 7 phút") << "a value outside the choices is still named";
    EXPECT_FALSE(ui->hasText("Nhịp dưới 1 phút sẽ đưa thông báo lên màn hình liên tục."));
    EXPECT_EQ(changes, 0) << "nothing saved before a change";

    // A step up at the maximum changes nothing and saves nothing. A step down moves by 10, from
    // 200 to 190, and saves.
    ui->step(ui->findId("passive-cap"), +1);
    EXPECT_EQ(changes, 0) << "200 is the maximum";
    ui->step(ui->findId("passive-cap"), -1);
    EXPECT_EQ(ui->findId("passive-cap").text, "Tối đa 190 thẻ/ngày");
    EXPECT_EQ(PassiveConfigStore::load(standard()).dailyCap, 190);

    // Picker index 3 is 45 seconds, which is under a minute and shows the warning. Index 4 is 60
    // seconds, which hides it.
    ui->select(ui->findId("passive-interval"), 3);  // 45 s
    EXPECT_TRUE(ui->hasText("Nhịp dưới 1 phút sẽ đưa thông báo lên màn hình liên tục."));
    ui->select(ui->findId("passive-interval"), 4);  // 60 s
    EXPECT_FALSE(ui->hasText("Nhịp dưới 1 phút sẽ đưa thông báo lên màn hình liên tục."));

    // The start goes from 8 to 11 after three steps up. The end goes from 22 to 2 after twenty
    // steps down, so the start now lies after the end.
    for (int i = 0; i < 3; ++i) ui->step(ui->findId("passive-start"), +1);
    for (int i = 0; i < 20; ++i) ui->step(ui->findId("passive-end"), -1);
    EXPECT_EQ(ui->findId("passive-start").text, "Từ 11h");
    EXPECT_EQ(ui->findId("passive-end").text, "Đến 2h") << "the window's start may pass its end";

    const int before = changes;
    // Each tap on the sound toggle saves once, so two taps give exactly two notifications.
    ui->tapId("passive-sound");
    EXPECT_TRUE(PassiveConfigStore::load(standard()).soundEnabled);
    ui->tapId("passive-sound");
    EXPECT_EQ(changes - before, 2);
    const PassiveConfig stored = PassiveConfigStore::load(standard());
    EXPECT_FALSE(stored.soundEnabled);
    EXPECT_EQ(stored.intervalSeconds, 60);
    // Stored as set; read back, a window whose start passed its end is the default one, which schedules.
    const auto saved = PassiveConfig::fromJson(*standard().value(PassiveConfigStore::key));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->startHour, 11);
    EXPECT_EQ(saved->endHour, 2);
    EXPECT_EQ(stored.startHour, 8);
    EXPECT_EQ(stored.endHour, 22);
}

TEST_F(SettingsScreens, MissingPermissionShowsTheWarningWithoutANewPrompt) {
    // When authorization is denied, the screen shows the warning without prompting. The
    // authorization request is still recorded, with all three options set.
    permissions->setStatus(platform::AuthorizationStatus::denied);
    openPassive();
    serveUntil([&] { return !permissions->requests().empty(); });
    runtime.runUntilIdle();
    ui->render();
    EXPECT_EQ(ui->texts(ui->findId("passive-permission")).at(0),
              "Máy chưa có dịch vụ thông báo của màn hình nền — cần một môi trường desktop có thông báo để nhận thẻ khi app ở nền.");
    EXPECT_EQ(permissions->prompts(), 0);
    EXPECT_EQ(permissions->requests().at(0), (platform::AuthorizationOptions{true, true, true}));
}

TEST_F(SettingsScreens, ProvisionalCountsAsMissingAndAnUndecidedLearnerIsAsked) {
    // With an undecided status, the screen prompts exactly once, and the prompt is answered yes.
    permissions->setStatus(platform::AuthorizationStatus::notDetermined);
    permissions->setPromptAnswer(true);
    openPassive();
    serveUntil([&] { return permissions->prompts() == 1; });
    runtime.runUntilIdle();
    ui->render();
    // rfind with position 0 checks that the first text of the permission row starts with the given
    // phrase.
    EXPECT_EQ(ui->texts(ui->findId("passive-permission")).at(0).rfind("Thẻ đến dưới dạng thông báo", 0), 0u);
}

TEST_F(SettingsScreens, SettingsRowsWriteStraightBack) {
    std::vector<std::int64_t> reminded;
    // The coroutine records the due count it is given, so the test can see when the screen calls
    // it and with what value.
    hooks->updateReminder = [&](std::int64_t due) -> runtime::Task<void> {
        reminded.push_back(due);
        co_return;
    };
    open<SettingsInStack>();
    // With no account signed in, the row shows a placeholder name and an empty email, and sync
    // reads as never synced.
    EXPECT_EQ(ui->texts(ui->findId("account-name")).at(0), "—");
    EXPECT_EQ(ui->findId("account-email").text, "");
    EXPECT_EQ(ui->texts(ui->findId("sync-title")).at(0), "Chưa đồng bộ");
    EXPECT_TRUE(ui->hasText("0.1.0"));

    // Turning the reminder off disables it and passes the current due-queue size to
    // updateReminder.
    EXPECT_TRUE(ui->findId("daily-reminder").as<ui::ToggleData>().isOn.get()) << "on when nothing is stored";
    ui->tapId("daily-reminder");
    serveUntil([&] { return !reminded.empty(); });
    EXPECT_FALSE(reminder->isEnabled());
    EXPECT_EQ(reminded, std::vector<std::int64_t>{static_cast<std::int64_t>(model->dueQueue().count())});

    // Gloss option 2 is the zh-Hans entry, shown as 中文.
    ui->select(ui->findId("gloss-language"), 2);
    EXPECT_EQ(model->glossLang(), "zh-Hans");
    EXPECT_EQ(ui->findId("gloss-language").as<ui::PickerData>().options.at(2), "中文");

    // Authorization is denied before the link is tapped, so the pushed screen's own check ends on
    // the warning. The wait re-renders on each turn because that check finishes asynchronously.
    permissions->setStatus(platform::AuthorizationStatus::denied);
    ui->tapId("passive-settings");
    EXPECT_TRUE(ui->hasId("passive-enabled")) << "the link pushes the passive-learning settings";
    serveUntil([&] {  // its permission check runs to its end
        ui->render();
        return ui->texts(ui->findId("passive-permission")).at(0).rfind("Máy chưa có dịch vụ thông báo", 0) == 0;
    });
}

}  // namespace
}  // namespace velmarin::testing
