/*
 * Builds the settings root form from AppModel and from the optional ReviewReminder and
 * PassiveLearning in the environment. Every control reads its value from the model or the reminder
 * at render time and writes back in its action. Actions that start coroutines (sign-out, sync now,
 * the reminder update) hand them to ScreenLifetime::detach along with a shared pointer to the
 * model. Helpers turn the model's sync status into a symbol, a color and a title, and its counters
 * into the detail line.
 */
#include "shell/settings/SettingsView.h"

#include <ctime>

#include "passive/ReviewReminder.h"
#include "shell/ScreenLifetime.h"
#include "shell/PassiveLearning.h"
#include "shell/design/VLTheme.h"
#include "shell/settings/PassiveSettingsView.h"

namespace velmarin {

namespace {

using namespace ui;

// The task keeps the hook it calls: a coroutine hook's captures live in the hook, not in its frame.
runtime::Task<void> updateReminder(std::function<runtime::Task<void>(std::int64_t)> hook, std::int64_t due) {
    // A missing hook, as when PassiveLearning holds none, ends the task at once.
    if (!hook) co_return;
    // The returned task is held in a local before it is awaited, so it stays alive until it
    // completes.
    auto update = hook(due);
    co_await update;
}

const Color kOrange = Color::rgb(1.0, 0.584, 0.0);
const Color kGreen = Color::rgb(0.204, 0.78, 0.349);

struct SyncLook {
    const char* symbol;
    Color color;
    const char* title;
};

// Idle and synced share the cloud-check symbol and differ only in color and title.
SyncLook syncLook(AppModel::SyncStatus status) {
    switch (status) {
        case AppModel::SyncStatus::idle: return {"checkmark.icloud", VLColor::inkSubtle, "Chưa đồng bộ"};
        case AppModel::SyncStatus::syncing: return {"arrow.trianglehead.2.clockwise", kOrange, "Đang đồng bộ…"};
        case AppModel::SyncStatus::synced: return {"checkmark.icloud", kGreen, "Đã đồng bộ"};
        case AppModel::SyncStatus::error: return {"exclamationmark.icloud", VLColor::seal, "Lỗi đồng bộ"};
    }
    // Reached only for a value outside the four cases; it falls back to the idle look.
    return {"checkmark.icloud", VLColor::inkSubtle, "Chưa đồng bộ"};
}

// Each pair is a language code and that language's own name; the code is the picker's value, which
// is passed to setGlossLang.
const std::pair<std::string, std::string> kGlossLanguages[] = {
    {"vi", "Tiếng Việt"}, {"en", "English"},  {"zh-Hans", "中文"}, {"ko", "한국어"},
    {"th", "ไทย"},        {"id", "Indonesia"}, {"my", "မြန်မာ"},    {"ne", "नेपाली"},
};

}  // namespace

std::string SettingsView::shortTime(runtime::WallTime time) {
    // The wall time is first cast to the system clock's duration so that to_time_t accepts it; any
    // fraction of a second is dropped.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(time));
    std::tm local{};
    // localtime_r fills a caller-owned tm, not a shared static one, in the process's local time
    // zone.
    localtime_r(&seconds, &local);
    // Eight bytes hold the five characters of HH:MM and the terminator.
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

std::string SettingsView::syncDetail(std::int64_t pendingSyncCount, const std::optional<runtime::WallTime>& lastSyncedAt,
                                     bool isOfflineDeck) {
    std::vector<std::string> parts;
    // A count of zero or less adds nothing.
    if (pendingSyncCount >= 1) parts.push_back(std::to_string(pendingSyncCount) + " thay đổi chờ đẩy");
    if (lastSyncedAt) parts.push_back("Lần cuối " + shortTime(*lastSyncedAt));
    // The offline note is added even when nothing else is, so the fallback sentence appears only
    // when there are no pending changes, no last sync and no offline deck.
    if (isOfflineDeck) parts.push_back("đang học offline từ vault");
    else if (parts.empty()) return "Tiến trình học đồng bộ giữa các thiết bị";
    std::string joined;
    // For example, 3 pending changes and a sync at 14:05 give "3 thay đổi chờ đẩy · Lần cuối
    // 14:05".
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? " · " : "") + parts[i];
    return joined;
}

View SettingsView::body() const {
    AppModel& app = environment<AppModel>();
    // The actions capture a shared pointer to the model, so the tasks they detach keep it alive
    // after the view goes.
    std::shared_ptr<AppModel> model = app.shared_from_this();
    const PassiveLearning* passive = environmentIf<PassiveLearning>();
    ReviewReminder* reminder = environmentIf<ReviewReminder>();
    // A fresh copy is made at each render and moved into the picker.
    std::vector<std::pair<std::string, std::string>> languages(std::begin(kGlossLanguages), std::end(kGlossLanguages));
    return Form({
        Section(sectionHeader("Tài khoản"), {
            accountRow(app),
            Button("Đăng xuất", [model] { ScreenLifetime::detach(model, model->logout()); }, ButtonRole::destructive)
                .accessibilityIdentifier("sign-out"),
        }),
        Section(sectionHeader("Đồng bộ"), {syncRow(app)}),
        Section(sectionHeader("Học thụ động"), {
            NavigationLink(Label("Thẻ nổi thông minh", "rectangle.on.rectangle"), PassiveSettingsView{})
                .accessibilityIdentifier("passive-settings"),
            When(reminder != nullptr,
                 Toggle("Nhắc ôn hằng ngày (19:00)",
                        Binding<bool>{[reminder] { return reminder->isEnabled(); },
                                      [model, passive, reminder](bool on) {
                                          // The switch flips first; without PassiveLearning
                                          // nothing reschedules the reminder.
                                          reminder->setEnabled(on);
                                          if (!passive) return;
                                          // The reminder is updated with the number of cards in
                                          // the model's due queue at the moment of the change.
                                          ScreenLifetime::detach(model, updateReminder(passive->updateReminder,
                                                                                       static_cast<std::int64_t>(model->dueQueue().count())));
                                      }})
                     .accessibilityIdentifier("daily-reminder")),
        }, "Flashcard xuất hiện theo lịch của bạn — ưu tiên thẻ sắp quên nhất theo FSRS."),
        Section(sectionHeader("Giao diện & ngôn ngữ"), {
            Picker<std::string>("Ngôn ngữ nghĩa",
                                Binding<std::string>{[model] { return model->glossLang(); },
                                                     [model](std::string code) { model->setGlossLang(std::move(code)); }},
                                std::move(languages))
                .accessibilityIdentifier("gloss-language"),
        }),
        Section(sectionHeader("Thông tin ứng dụng"), {
            HStack({Text("Phiên bản"), Spacer(), Text(kVersion).foregroundStyle(VLColor::inkSubtle)}),
            Text("一期一会 — Mỗi ngày một bước tinh thông").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
        }),
    })
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("Cài đặt");
}

View SettingsView::sectionHeader(const std::string& title) {
    return Text(title).font(VLType::microSemibold).foregroundStyle(VLColor::inkSubtle).tracking(1.2);
}

View SettingsView::accountRow(AppModel& app) const {
    // With no signed-in user, the rows show a dash and an empty email.
    const auto& user = app.user();
    return HStack({.spacing = VLSpacing::md}, {
        Text("学")
            .font(Font::system(26, Weight::bold, FontDesign::serif))
            .foregroundStyle(VLColor::washi)
            .frame(52, 52)
            .background(Fill(RoundedRectangle(10), VLColor::seal))
            .accessibilityHidden(true),
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
            Text(user ? user->name : "—").font(VLType::bodySemibold).accessibilityIdentifier("account-name"),
            Text(user ? user->email : "").font(VLType::caption).foregroundStyle(VLColor::inkSubtle)
                .accessibilityIdentifier("account-email"),
        }),
        Spacer(),
    });
}

View SettingsView::syncRow(AppModel& app) const {
    // While syncing, the symbol spins endlessly in linear one-second turns, and the sync-now
    // button is disabled so a second sync cannot start from here.
    const bool syncing = app.syncStatus() == AppModel::SyncStatus::syncing;
    const SyncLook look = syncLook(app.syncStatus());
    std::shared_ptr<AppModel> model = app.shared_from_this();
    return HStack({.spacing = VLSpacing::md}, {
        Image(look.symbol)
            .font(Font::system(20))
            .foregroundStyle(look.color)
            .frame(28, std::nullopt)
            .rotationEffect(syncing ? 360 : 0)
            .animation(syncing ? std::optional(Animation::linear(1).repeatForever(false)) : std::nullopt, syncing)
            .accessibilityIdentifier("sync-symbol"),
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
            Text(look.title).font(VLType::body).accessibilityIdentifier("sync-title"),
            Text(syncDetail(app.pendingSyncCount(), app.lastSyncedAt(), app.isOfflineDeck()))
                .font(VLType::caption)
                .foregroundStyle(VLColor::inkSubtle)
                .accessibilityIdentifier("sync-detail"),
        }),
        Spacer(),
        Button(Text("Đồng bộ ngay").font(VLType::caption), [model] { ScreenLifetime::detach(model, model->syncNow()); })
            .disabled(syncing)
            .accessibilityIdentifier("sync-now"),
    });
}

}  // namespace velmarin
