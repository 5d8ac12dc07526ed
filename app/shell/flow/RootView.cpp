#include "shell/flow/RootView.h"

#include <nlohmann/json.hpp>

#include "appmodel/AppModel.h"
#include "passive/PassiveNotifier.h"
#include "runtime/MainActor.h"
#include "shell/ScreenLifetime.h"
#include "shell/auth/AuthView.h"
#include "shell/design/VLTheme.h"
#include "shell/flow/SceneEvents.h"
#include "shell/flow/SectionPlaceholder.h"
#include "system/notifications/NotificationCenter.h"

namespace velmarin {

namespace {

using namespace ui;

void windowScenePhaseChanged(ScenePhase phase, const std::shared_ptr<AppModel>& model) {
    switch (phase) {
        case ScenePhase::active:
            if (!model->isLoggedIn()) return;
            model->drainWidgetReviews();  // to its end, before the sync starts
            ScreenLifetime::detach(model, model->syncNow());
            return;
        case ScenePhase::background:
            ScreenLifetime::detach(model, model->flushSync());
            return;
        case ScenePhase::inactive:
            return;
    }
}

void handleSceneEvent(RootView::State& s, const SceneEvent& event) {
    const auto section = event.kind == SceneEvent::Kind::openURL ? sectionForURL(event.value) : sectionForActivity(event.value);
    if (section) s.selection = *section;
}

}  // namespace

RootView::State::~State() {
    if (tapObserver) notices->removeObserver(tapObserver);
    if (sceneEvents) sceneEvents->unsubscribe(this);
}

void RootView::handleCardTap(State& s, AppModel& app, const nlohmann::json& userInfo) {
    s.selection = AppSection::study;
    const auto itemKey = tappedItemKey(userInfo);
    if (!itemKey) return;
    for (const Card& card : app.dueQueue().cards) {
        if (card.itemKey != *itemKey) continue;
        s.studyStore->start({card}, StudyStore::Mode::flashcard);
        return;
    }
}

View RootView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // One tint for every control of the window, whichever layout shows.
    return Either(app.isLoggedIn(), content(s, app), AuthView{})
        .tint(VLColor::seal)
        .backgroundIgnoringSafeArea(VLColor::canvas)
        // The model keeps what is told to whom: the lines read leave the notice.
        .alert("Kho thẻ đã được làm mới",
               Binding<bool>{[&app] { return app.vaultNotice().has_value(); },
                             [&app](bool shown) { if (!shown) app.damageNoticeRead(AppModel::DamageNotice::vault); }},
               {Button("Đã hiểu", [] {}, ButtonRole::cancel).accessibilityIdentifier("vault-notice-ok")},
               app.vaultNotice().value_or(""))
        .alert("Có lượt chấm không đọc được",
               Binding<bool>{[&app] { return app.queueNotice().has_value(); },
                             [&app](bool shown) { if (!shown) app.damageNoticeRead(AppModel::DamageNotice::queue); }},
               {Button("Đã hiểu", [] {}, ButtonRole::cancel).accessibilityIdentifier("queue-notice-ok")},
               app.queueNotice().value_or(""))
        .alert("Có mục không đọc được",
               Binding<bool>{[&app] { return app.listNotice().has_value(); },
                             [&app](bool shown) { if (!shown) app.damageNoticeRead(AppModel::DamageNotice::list); }},
               {Button("Đã hiểu", [] {}, ButtonRole::cancel).accessibilityIdentifier("list-notice-ok")},
               app.listNotice().value_or(""))
        .onChange<ScenePhase>(environment().scenePhase,
                              [model](const ScenePhase&, const ScenePhase& now) { windowScenePhaseChanged(now, model); })
        // The open account's folder names the learner: a sign-in to another account ends the session.
        .onChange<std::string>(app.studyFolder().string(),
                               [&s](const std::string&, const std::string& folder) { s.studyStore->setAccount(folder); },
                               /*initial=*/true)
        .onAppear([&s, model, events = environmentIf<SceneEvents>(), notices = environmentIf<platform::NotificationCenter>()] {
            if (events) {
                s.sceneEvents = events;
                events->subscribe(&s, [&s](const SceneEvent& event) { handleSceneEvent(s, event); });
            }
            if (s.tapObserver || !notices) return;
            s.notices = notices;
            s.tapObserver = notices->addObserver(
                PassiveNotifier::tapItemKeyNotification,
                // Observers may be called from any thread: the tap hops to the main actor and acts only
                // while the screen lives.
                [tap = s.guarded([&s, weak = std::weak_ptr<AppModel>(model)](const nlohmann::json& info) {
                    if (auto held = weak.lock()) handleCardTap(s, *held, info);
                })](const platform::Notification& note) {
                    if (runtime::MainActor::isCurrent()) tap(note.userInfo);
                    else runtime::MainActor::post([tap, info = note.userInfo] { tap(info); });
                });
        });
}

// One set of sections in both layouts: a tab bar with the status line over it on compact width (or
// none), a sidebar beside the selected section on regular width. Each section is the same view either
// way, so every visited section keeps its screen's state across a resize, not only the study session:
// on a desktop the window is resized far more often than a tablet turns, and a resize must not end a
// running rapid review.
View RootView::content(State& s, AppModel& app) const {
    std::vector<View> tabs;
    for (AppSection section : iOSTabs()) {
        tabs.push_back(NavigationStack(detail(s, section))
                           .frame({.maxWidth = infinity, .maxHeight = infinity})
                           .tabItem(std::string(title(section)), std::string(symbol(section)))
                           .tag(section));
    }
    return TabView<AppSection>({[&s] { return s.selection; }, [&s](AppSection next) { s.selection = next; }},
                               std::move(tabs))
        .tabViewSidebar(NavigationStack(sidebarRows(s).navigationTitle("Velmarin")), 200, 230, 280)
        .tabViewBottomAccessory(statusAccessory(s, app))
        .tint(VLColor::seal)
        .accessibilityIdentifier("section-tabs");
}

View RootView::statusAccessory(State& s, AppModel& app) const {
    const StudyStore& store = *s.studyStore;
    const bool active = store.phase().kind != StudyStore::Phase::Kind::idle;
    const std::size_t due = app.dueQueue().count();
    std::string status;
    const char* statusSymbol = "rectangle.stack.badge.clock";
    Color statusColor = VLColor::inkSubtle;
    if (active) {
        status = std::to_string(store.doneCount()) + "/" + std::to_string(store.doneCount() + store.remaining()) + " thẻ";
        statusSymbol = "rectangle.on.rectangle";
    } else if (due >= 1) {
        // The cards of the level's deck, new and not yet due ones included: not the store's cards due
        // now that "Tiến độ" counts ("đến hạn"), so the label says what it counts.
        status = std::to_string(due) + " thẻ trong bộ";
        statusColor = VLColor::seal;
    } else {
        status = "Sẵn sàng ôn tập";
    }
    return Button(HStack({
                      Text(active ? "Ôn tập" : "JLPT " + app.selectedLevel())
                          .font(VLType::microSemibold)
                          .foregroundStyle(VLColor::inkSubtle)
                          .accessibilityIdentifier("status-title"),
                      Spacer(),
                      Label(status, statusSymbol)
                          .font(VLType::captionSemibold)
                          .foregroundStyle(statusColor)
                          .accessibilityIdentifier("status-text"),
                  })
                      .padding(Edges::horizontal, 16)
                      .padding(Edges::vertical, 6)
                      .frame({.maxWidth = infinity}),
                  [&s] { s.selection = AppSection::study; })
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityHint("Chạm để mở Ôn tập")
        .accessibilityIdentifier("status-accessory");
}

View RootView::sidebarRows(State& s) const {
    std::vector<View> sections;
    for (const auto& [groupTitle, members] : macSidebarGroups()) {
        std::vector<View> rows;
        for (AppSection section : members) {
            const bool selected = section == s.selection;
            rows.push_back(Button(Label(std::string(title(section)), std::string(symbol(section)))
                                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                                      .contentShape(Rectangle()),
                                  [&s, section] { s.selection = section; })
                               .buttonStyle(BuiltinButtonStyle::plain)
                               .foregroundStyle(selected ? VLColor::seal : VLColor::ink)
                               .background(selected ? VLColor::seal.opacity(0.16) : Color::clear())
                               .accessibilityAddTraits(selected ? AccessibilityTraits::isSelected : AccessibilityTraits::none)
                               .accessibilityIdentifier("sidebar-" + std::string(rawValue(section)))
                               .id(std::string(rawValue(section))));
        }
        sections.push_back(Section(groupTitle, std::move(rows)).id(groupTitle));
    }
    return List(std::move(sections));
}

View RootView::detail(State& s, AppSection section) const {
    if (screens) return screens(section, *s.studyStore);
    return SectionPlaceholder{.section = section};
}

}  // namespace velmarin
