#include "screens/study/StudyView.h"

#include <atomic>

#include "appmodel/AppModel.h"
#include "screens/common/LessonPickerSheet.h"
#include "screens/study/SessionSummaryView.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

std::string StudyView::newSealNamespace() {
    static std::atomic<std::uint64_t> next{0};
    return "study-seal-" + std::to_string(++next);
}

View StudyView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    const std::weak_ptr<AppModel> model = app.shared_from_this();
    const StudyView self = *this;
    const StudyStore::Phase phase = store->phase();
    // A rating that could not be stored on the device is told where it was given; it waits in memory.
    return Group({When(app.storageNotice().has_value(),
                       Text(app.storageNotice().value_or(""))
                           .font(VLType::caption)
                           .foregroundStyle(VLColor::seal)
                           .padding(8)
                           .accessibilityIdentifier("storage-notice")),
                  content(s, app)})
        .accessibilityIdentifier("study-screen")
        .navigationTitle(title)
        .animation(Animation::easeInOut(0.2), phase)
        .sheet(bind(s.lessonPicker), s.lessonPicker ? lessonPickerSheet(s, app) : EmptyView(), LessonPickerSheet::kDetents)
        // Installed on every appearance and never removed: a store shared by several screens reports
        // through the last one shown, and all of them record alike.
        .onAppear([studied = store, model] {
            studied->setOnCardRated([model](const Card& card, Rating rating, const StudyStore::Graded& graded) {
                if (auto held = model.lock()) held->recordReview(card, rating, graded);
            });
        })
        // Initial too: a screen first shown on a revealed card shows it turned.
        .onChange<StudyStore::Phase>(
            phase, [self, &s](const StudyStore::Phase& old, const StudyStore::Phase& now) { self.phaseChanged(s, old, now); },
            true)
        // A new session on the store, even one that leaves phase and count as they were (a second start
        // over an unrevealed first card): its first card arrives in place, turned only if already revealed.
        .onChange<std::optional<runtime::WallTime>>(store->startedAt(), [studied = store, &s](const auto&, const auto&) {
            s.flipAngle = studied->phase() == StudyStore::Phase::reviewing(StudyStore::Phase::Side::answer) ? 180 : 0;
            s.dragX = 0;
        });
}

View StudyView::content(State& s, AppModel& app) const {
    const StudyStore::Phase& phase = store->phase();
    switch (phase.kind) {
        case StudyStore::Phase::Kind::idle: return deckPicker(s, app).id("deck-picker");
        case StudyStore::Phase::Kind::reviewing: return session(s, app, phase.revealed).id("session");
        case StudyStore::Phase::Kind::summary: break;
    }
    return View(SessionSummaryView{.store = store}).id("summary");
}

void StudyView::phaseChanged(State& s, const StudyStore::Phase& old, const StudyStore::Phase& now) const {
    if (old == now) {  // the first look at the store: the card stands as its phase says, without a turn
        s.flipAngle = now == StudyStore::Phase::reviewing(StudyStore::Phase::Side::answer) ? 180 : 0;
        return;
    }
    autoPlay(s).phaseChanged(now);  // speech and auto-play; the turn follows
    switch (now.kind) {
        case StudyStore::Phase::Kind::reviewing:
            if (now.revealed) {
                withAnimation(VLMotion::flip, [&s] { s.flipAngle += 180; });
                return;
            }
            // A card arriving front up: the next one after a grade or a skip, or the first of a session
            // started by anything; none inherits the last card's turn or drag.
            s.flipAngle = 0;
            s.dragX = 0;
            return;
        case StudyStore::Phase::Kind::idle:
            s.flipAngle = 0;
            s.dragX = 0;
            return;
        case StudyStore::Phase::Kind::summary:
            return;
    }
}

void StudyView::pickLesson(State& s, AppModel& app, std::int64_t lessonNo, std::vector<Card> cards) const {
    s.lessonTitle = "Bài " + std::to_string(lessonNo) + " · " + app.selectedLevel();
    ++s.starts;  // a level deck still loading is now stale
    store->start(std::move(cards), s.mode);
}

StudyAutoPlay& StudyView::autoPlay(State& s) const {
    if (!s.autoPlay) s.autoPlay = StudyAutoPlay::make(store, environmentIf<JapaneseTTS>());
    return *s.autoPlay;
}

UserActivity StudyView::activity(const std::string& level, const Card* current) {
    UserActivity activity;
    activity.title = "Ôn tập · JLPT " + level;
    activity.userInfo["itemKey"] = current ? current->itemKey : std::string();
    activity.userInfo["level"] = level;
    activity.isEligibleForHandoff = true;
    return activity;
}

}  // namespace velmarin
