// StudyView, the deck picker: what the screen shows while its store is idle: the name mark, the level
// and mode pickers, the start button with its start flow, the quick links, the review-order caption,
// the offline notice and the corner seal.
#include "appmodel/AppModel.h"
#include "models/CurrentTime.h"
#include "models/JLPTLevel.h"
#include "runtime/Task.h"
#include "screens/study/RapidReviewView.h"
#include "screens/study/StudyView.h"
#include "shell/components/CardFace.h"
#include "shell/components/VLChip.h"
#include "shell/design/VLEnso.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"
#include "screens/common/LessonPickerSheet.h"

namespace velmarin {

using namespace ui;

namespace {

// The picker's options: each level's raw text, shown as it is.
std::vector<std::pair<std::string, std::string>> levelOptions() {
    std::vector<std::pair<std::string, std::string>> options;
    for (JLPTLevel level : kAllJLPTLevels) options.emplace_back(levelText(level), levelText(level));
    return options;
}

}  // namespace

View StudyView::deckPicker(State& s, AppModel& app) const {
    const StudyView self = *this;
    const bool reduceMotion = environment().reduceMotion;
    View seal = reduceMotion ? EmptyView()
                             : View(VLHanko{.glyph = kStudySealGlyph, .size = 30})
                                   .matchedGeometryEffect(kSealGeometryId, s.sealNS)
                                   .padding(16)
                                   .accessibilityIdentifier("picker-seal");
    return VStack({.spacing = VLSpacing::xl}, {
               Spacer(),
               ZStack({
                   View(VLEnso{.size = 210, .opacity = 0.09}),
                   Text("道").font(VLType::glyph).foregroundStyle(VLColor::seal.opacity(0.9)),
               })
                   .modifier(vlAppear(0)),
               Picker<std::string>("Cấp độ",
                                   {[&app] { return app.selectedLevel(); }, [&app](std::string level) { app.selectLevel(level); }},
                                   levelOptions())
                   .pickerStyle(PickerStyle::segmented)
                   .frame({.maxWidth = 320})
                   .accessibilityIdentifier("level-picker")
                   .modifier(vlAppear(1)),
               Picker<StudyStore::Mode>("Kiểu ôn", bind(s.mode),
                                        {{StudyStore::Mode::flashcard, "Flashcard"}, {StudyStore::Mode::quiz, "Trắc nghiệm"}})
                   .pickerStyle(PickerStyle::segmented)
                   .frame({.maxWidth = 320})
                   .accessibilityIdentifier("mode-picker")
                   .modifier(vlAppear(2)),
               Button(Label(s.loading ? "Đang tải…" : "Bắt đầu ôn tập", "play.fill")
                          .font(VLType::bodySemibold)
                          .padding(Edges::horizontal, 32)
                          .padding(Edges::vertical, 8),
                      [self, &s, &app] { self.startFlow(s, app); })
                   .modifier(vlPrimaryButton())
                   .disabled(s.loading)
                   .accessibilityIdentifier("study-start")
                   .modifier(vlAppear(3)),
               quickChips(s, app).modifier(vlAppear(4)),
               Text("Thẻ đến hạn được ưu tiên theo FSRS — sắp quên nhất lên đầu.")
                   .font(VLType::caption)
                   .foregroundStyle(VLColor::inkSubtle)
                   .multilineTextAlignment(TextAlignment::center),
               When(app.isOfflineDeck(), Label("Ngoại tuyến — đang học từ bộ nhớ cục bộ", "wifi.slash")
                                             .font(VLType::micro)
                                             .foregroundStyle(VLColor::ochre)
                                             .accessibilityIdentifier("offline-notice")),
               Spacer(),
           })
        .padding(24)
        .overlay(std::move(seal), Alignment{HAlign::trailing, VAlign::top});
}

View StudyView::quickChips(State& s, AppModel& app) const {
    // The destinations are built now, with the level selected now.
    std::vector<View> chips{NavigationLink(quickChip("Lướt nhanh", "forward.frame.fill"), View(RapidReviewView{}))
                                .buttonStyle(BuiltinButtonStyle::plain)
                                .accessibilityIdentifier("chip-rapid")};
    if (roadmap)
        chips.push_back(NavigationLink(quickChip("Lộ trình", "map"), roadmap(app.selectedLevel()))
                            .buttonStyle(BuiltinButtonStyle::plain)
                            .accessibilityIdentifier("chip-roadmap"));
    chips.push_back(Button(quickChip("Theo bài", "books.vertical"), [&s] { s.lessonPicker = true; })
                        .buttonStyle(BuiltinButtonStyle::plain)
                        .accessibilityIdentifier("chip-lesson"));
    return HStack({.spacing = VLSpacing::sm}, std::move(chips));
}

View StudyView::quickChip(const std::string& title, const std::string& icon) {
    return vlChip(Label(title, icon).font(VLType::captionSemibold),
                  {.look = VLChipStyle::Look::entry, .horizontal = VLSpacing::md, .vertical = VLSpacing::sm});
}

View StudyView::lessonPickerSheet(State& s, AppModel& app) const {
    const StudyView self = *this;
    return View(LessonPickerSheet{.level = app.selectedLevel(),
                                  // A pick ending after the study screen is gone starts nothing.
                                  .onPick = s.guarded([self, &s, &app](std::int64_t lessonNo, std::vector<Card> cards) {
                                      self.pickLesson(s, app, lessonNo, std::move(cards));
                                  })});
}

// Runs to its end even when the screen goes away: the deck it loads is the model's. It starts the store
// only if this start is still the screen's last one and the store is still idle: a lesson picked, a
// session started elsewhere on a shared store, or the screen gone (its store may be gone with it) since
// the button was pressed all leave that newer state alone.
void StudyView::startFlow(State& s, AppModel& app) const {
    if (s.loading) return;
    s.loading = true;
    s.lessonTitle.reset();
    const std::uint64_t start = ++s.starts;
    s.run(app.shared_from_this(), app.loadDeck(), [&s, model = app.shared_from_this(), store = store, start] {
        s.loading = false;
        if (s.starts != start || store->phase().kind != StudyStore::Phase::Kind::idle) return;
        store->start(model->dueQueue().ordered(currentWallTime()), s.mode);
    });
}

}  // namespace velmarin
