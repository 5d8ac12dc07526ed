/*
 * Builds the passive-learning settings form over the screen's State. Each control is bound to one
 * PassiveConfig field through field(), whose setter copies the config, changes that one field and
 * saves the whole config only when the copy differs. The body also starts a task that refreshes
 * the notification permission and, if it is not granted, requests it. The task writes the outcome
 * into State only while the screen's lifetime still accepts it.
 */
#include "shell/settings/PassiveSettingsView.h"

#include "passive/PassiveConfigStore.h"
#include "passive/PassiveNotifier.h"
#include "shell/design/VLTheme.h"
#include "system/DefaultsStore.h"

namespace velmarin {

namespace {

using namespace ui;

// A binding to one field of the edited settings: a set to a different value saves the whole value.
template <class Field, class Value = Field>
Binding<Value> field(PassiveSettingsView::State& s, platform::DefaultsStore& defaults, Field PassiveConfig::*member) {
    // The getter casts the field to the control's value type, so an integer field can drive a
    // Stepper that works in doubles.
    return {[&s, member] { return static_cast<Value>(s.config.*member); },
            [&s, &defaults, member](Value value) {
                PassiveConfig next = s.config;
                next.*member = static_cast<Field>(value);
                // An unchanged value, such as a toggle set to what it already shows, saves
                // nothing; the comparison is made after casting back to the field's type.
                if (next == s.config) return;
                s.config = next;
                PassiveConfigStore::save(s.config, defaults);
            }};
}

// The notifier is held to the end: the check outlives a window that closes meanwhile. Without one
// there is nothing to ask.
runtime::Task<void> checkPermission(PassiveSettingsView::State* s, std::shared_ptr<PassiveNotifier> notifier,
                                    runtime::CancellationToken token) {
    // With no notifier, notifAuthorized keeps its initial true and no warning shows.
    if (!notifier) co_return;
    auto refresh = notifier->refreshAuthorization();
    const bool authorized = co_await refresh;
    // Each await is followed by lands(token); when that fails, the result is dropped instead of
    // being written through a pointer to a state that may be gone.
    if (!s->lands(token)) co_return;
    if (authorized) {
        s->notifAuthorized = true;
        co_return;
    }
    // A request is made only after the refresh reports no authorization, so a learner who already
    // allowed notifications is never prompted.
    auto request = notifier->requestAuthorization();
    const bool granted = co_await request;
    if (!s->lands(token)) co_return;
    s->notifAuthorized = granted;
}

}  // namespace

PassiveConfig PassiveSettingsView::loadConfig() { return PassiveConfigStore::load(environment<platform::DefaultsStore>()); }

// The hour test runs before the minute split, so 3600 reads as one hour, not 60 minutes; 60 fails
// the first test and reads as 1 minute. Zero and negative values take the seconds form.
std::string PassiveSettingsView::intervalLabel(std::int64_t seconds) {
    if (seconds <= 59) return "Mỗi " + std::to_string(seconds) + " giây";
    if (seconds % 3600 == 0) return "Mỗi " + std::to_string(seconds / 3600) + " giờ";
    const std::int64_t minutes = seconds / 60, rest = seconds % 60;
    if (rest == 0) return "Mỗi " + std::to_string(minutes) + " phút";
    return "Mỗi " + std::to_string(minutes) + " phút " + std::to_string(rest) + " giây";
}

View PassiveSettingsView::body(State& s) const {
    platform::DefaultsStore& defaults = environment<platform::DefaultsStore>();
    // The notifier is optional; shared_from_this gives the permission task its own reference.
    PassiveNotifier* found = environmentIf<PassiveNotifier>();
    std::shared_ptr<PassiveNotifier> notifier = found ? found->shared_from_this() : nullptr;
    std::vector<std::pair<std::int64_t, std::string>> intervals;
    for (std::int64_t seconds : kIntervals) intervals.emplace_back(seconds, intervalLabel(seconds));
    const PassiveConfig& c = s.config;
    // The text follows only the last permission result; before any check it shows the granted
    // text, because notifAuthorized starts true.
    const std::string permission =
        s.notifAuthorized
            ? "Thẻ đến dưới dạng thông báo khi app ở nền — chọn theo độ sắp quên (FSRS), không phải ngẫu nhiên. "
              "Bấm Nhớ/Quên ngay trên thông báo để chấm thẻ."
            : "Máy chưa có dịch vụ thông báo của màn hình nền — cần một môi trường desktop có thông báo để nhận thẻ khi app ở nền.";
    // The picker's label is the stored interval's own text, so a value outside kIntervals still
    // reads right; the steppers hold dailyCap to 10–200 in steps of 10, and each hour to 0–23.
    return Form({
        Section("Học thụ động", {
            Toggle("Bật thẻ nổi", field(s, defaults, &PassiveConfig::enabled)).accessibilityIdentifier("passive-enabled"),
            Picker<std::int64_t>(intervalLabel(c.intervalSeconds), field(s, defaults, &PassiveConfig::intervalSeconds),
                                 std::move(intervals))
                .accessibilityIdentifier("passive-interval"),
            When(c.intervalSeconds <= 59, Text("Nhịp dưới 1 phút sẽ đưa thông báo lên màn hình liên tục.")
                                              .font(VLType::micro)
                                              .foregroundStyle(VLColor::inkSubtle)),
            Stepper("Tối đa " + std::to_string(c.dailyCap) + " thẻ/ngày",
                    field<std::int64_t, double>(s, defaults, &PassiveConfig::dailyCap), 10, 200, 10)
                .accessibilityIdentifier("passive-cap"),
        }),
        Section("Khung giờ", {
            Stepper("Từ " + std::to_string(c.startHour) + "h", field<std::int64_t, double>(s, defaults, &PassiveConfig::startHour), 0, 23)
                .accessibilityIdentifier("passive-start"),
            Stepper("Đến " + std::to_string(c.endHour) + "h", field<std::int64_t, double>(s, defaults, &PassiveConfig::endHour), 0, 23)
                .accessibilityIdentifier("passive-end"),
        }),
        Section("Nội dung thẻ", {
            Toggle("Hiện Hán Việt", field(s, defaults, &PassiveConfig::includeHanViet)).accessibilityIdentifier("passive-hanviet"),
            Toggle("Hiện ví dụ", field(s, defaults, &PassiveConfig::includeExample)).accessibilityIdentifier("passive-example"),
            Toggle("Âm thanh", field(s, defaults, &PassiveConfig::soundEnabled)).accessibilityIdentifier("passive-sound"),
        }),
        Section("", {
            Text(permission)
                .font(VLType::caption)
                .foregroundStyle(s.notifAuthorized ? VLColor::inkSubtle : VLColor::seal)
                .accessibilityIdentifier("passive-permission"),
        }),
    })
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("Học thụ động")
        .task([&s, notifier](runtime::CancellationToken token) { return checkPermission(&s, notifier, std::move(token)); });
}

}  // namespace velmarin
