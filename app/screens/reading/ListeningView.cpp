/*
 * Runs two screens over state objects held by shared_ptr. ListeningView keeps a ListeningList
 * built from the app's API and loads passages for the selected level from its task and from
 * reload. It switches on the loader's shown() state to draw progress, failure, type-grouped
 * sections or an empty message. Each row pushes a ListeningDetailView through reloadingOnReturn.
 * The detail screen keeps a ListeningPractice made from the passage and the optional JapaneseTTS.
 * Its header toggles play and the script, the option rows record a pick, and the explanation
 * appears when the practice says so; leave() runs when the screen disappears.
 */
#include "screens/reading/ListeningView.h"

#include "appmodel/AppModel.h"
#include "screens/common/ListLoadViews.h"
#include "shell/components/OMROptionRow.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

View ListeningView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // The list is made only when the State has none, so loaded passages stay across renders.
    if (!s.list) s.list = std::make_shared<ListeningList>(app.api());
    ListeningList& list = *s.list;
    const auto& passages = list.passages();

    // Also called by a row's destination when it is left, which the list may not outlive.
    const auto reload = s.guarded([&s, held = s.list, model = app.shared_from_this()] {
        s.run(held, held->loading(model->selectedLevel()), [] {});
    });
    View content = EmptyView();
    // Each of the loader's four shown states sets content exactly once.
    switch (passages.shown()) {
        case ListLoader<ListeningPassageDTO>::Shown::loading: content = loadProgressView("Đang tải bài nghe…"); break;
        case ListLoader<ListeningPassageDTO>::Shown::error:
            // The error is optional here, so an absent message is passed as an empty string.
            content = loadFailedView("Không tải được", passages.error().value_or(""),
                                     reload, "listening-retry");
            break;
        case ListLoader<ListeningPassageDTO>::Shown::items: {
            std::vector<View> sections;
                // Each (type name, members) pair from grouped() becomes one section, with the type
                // name as its title and in its id.
                for (const auto& [typeName, members] : list.grouped()) {
                std::vector<View> rows;
                for (const ListeningPassageDTO& passage : members) rows.push_back(passageRow(passage, reload));
                sections.push_back(Section(typeName, std::move(rows)).id("type-" + typeName));
            }
            content = List(std::move(sections)).accessibilityIdentifier("listening-list");
            break;
        }
        // The message names the level selected at render time, which is the one the empty load
        // asked for when nothing has changed in between.
        case ListLoader<ListeningPassageDTO>::Shown::empty:
            content = ContentUnavailableView("Chưa có bài nghe", "headphones",
                                             "Corpus chưa có bài " + app.selectedLevel() + " — thử level khác.");
            break;
    }

    return std::move(content)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("listening-screen")
        .navigationTitle("Nghe hiểu")
        .task([&s, held = s.list, model = app.shared_from_this()](runtime::CancellationToken token) {
            // The task loads through the same held list and model calls as reload, and passes its
            // cancellation token to awaitable.
            return s.awaitable(held, held->loading(model->selectedLevel()), [] {}, token);
        });
}

// The second line shows the option count from ListeningList::optionCount beside the passage's
// level.
View ListeningView::passageRow(const ListeningPassageDTO& passage, std::function<void()> reload) {
    View label = VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        Text(passage.situationVi).font(VLType::note).foregroundStyle(VLColor::ink).lineLimit(2),
        HStack({.alignment = VAlign::center, .spacing = VLSpacing::xs}, {
            Label(ListeningList::optionCount(passage), "list.bullet"),
            Text(passage.level),
        })
            .font(VLType::micro)
            .foregroundStyle(VLColor::inkSubtle),
    });
    // Each row gets its own copy of reload, run by reloadingOnReturn when the detail is left.
    return NavigationLink(std::move(label), reloadingOnReturn(ListeningDetailView{.passage = passage}, std::move(reload)))
        .accessibilityIdentifier("listening-" + passage.id)
        .id(passage.id);
}

View ListeningDetailView::body(State& s) const {
    // The practice is made only on the first render of this State, from the passage given then.
    if (!s.practice) s.practice = ListeningPractice::make(passage, environmentIf<JapaneseTTS>());
    ListeningPractice& practice = *s.practice;
    // Where the window is short the passage's card (and its script) stands beside the options, so the
    // options are in view with the play button, and the explanation under them with the right answer.
    return ScrollView({VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, {
                           VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, {
                               headerCard(practice),
                               When(practice.showScript(), scriptCard(passage)),
                           }),
                           VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, {
                               optionRows(practice),
                               When(practice.showsExplanation(), explanationCard(passage)),
                           })
                               .compactHeight({.spacing = VLSpacing::sm}),
                       })
                           .compactHeight({.spacing = VLSpacing::sm, .columns = 2})
                           .padding(VLSpacing::md)
                           .compactHeight({.padding = VLSpacing::sm})})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("listening-detail")
        .navigationTitle(passage.typeName)
        .onDisappear([held = s.practice] { held->leave(); });
}

// playing() is read on every render, so the button flips between "Dừng" with stop.fill and "Nghe"
// with play.fill once togglePlay changes it.
View ListeningDetailView::headerCard(ListeningPractice& practice) {
    const ListeningPassageDTO& p = practice.passage();
    const bool playing = practice.playing();
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, {
               HStack({.spacing = VLSpacing::sm}, {
                   Label(p.typeName, "headphones").font(VLType::micro).foregroundStyle(VLColor::seal),
                   Text(p.level).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                   Spacer(),
               }),
               Text(p.situationVi).font(VLType::note).foregroundStyle(VLColor::ink),
               HStack({.alignment = VAlign::center, .spacing = VLSpacing::sm}, {
                   Button(Label(playing ? "Dừng" : "Nghe", playing ? "stop.fill" : "play.fill").font(VLType::caption.weight(Weight::semibold)),
                          [&practice] { practice.togglePlay(); })
                       .modifier(vlPrimaryButton())
                       .accessibilityIdentifier("listening-play"),
                   Button(Label(practice.showScript() ? "Ẩn lời thoại" : "Lời thoại", "text.bubble").font(VLType::caption),
                          [&practice] { practice.toggleScript(); })
                       .modifier(vlGlassButton())
                       .accessibilityIdentifier("listening-script"),
               })
                   .frame({.maxWidth = infinity}),
           })
        .padding(VLSpacing::lg)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card));
}

View ListeningDetailView::scriptCard(const ListeningPassageDTO& passage) {
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
               Text(passage.scriptJa).font(Font::system(16, std::nullopt, FontDesign::serif)).foregroundStyle(VLColor::ink),
               Divider(),
               Text(passage.scriptVi).font(VLType::note).foregroundStyle(VLColor::inkSubtle),
           })
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
        .accessibilityIdentifier("listening-script-card");
}

// Each option's index is widened to int64 so it can be compared with answerIndex and passed to
// pick. The row's state comes from answeredOptionState with the current pick, the row's position,
// and whether that position is the answer. Example: with four options and answerIndex 2, only the
// third row is passed true.
View ListeningDetailView::optionRows(ListeningPractice& practice) {
    const ListeningPassageDTO& p = practice.passage();
    std::vector<View> rows;
    for (std::size_t i = 0; i < p.options.size(); ++i) {
        const auto position = static_cast<std::int64_t>(i);
        rows.push_back(View(OMROptionRow{.index = static_cast<int>(i),
                                         .text = p.options[i],
                                         .state = answeredOptionState(practice.picked(), position, position == p.answerIndex),
                                         .action = [&practice, position] { practice.pick(position); }})
                           .accessibilityIdentifier("listening-opt" + std::to_string(i))
                           .id(std::to_string(i)));
    }
    return VStack({.spacing = VLSpacing::sm}, std::move(rows));
}

// The "解" mark sits beside the explanation text, aligned to the top.
View ListeningDetailView::explanationCard(const ListeningPassageDTO& passage) {
    return HStack({.alignment = VAlign::top, .spacing = VLSpacing::sm}, {
               Text("解").font(VLType::title).foregroundStyle(VLColor::seal),
               Text(passage.explanationVi).font(VLType::note).foregroundStyle(VLColor::inkSubtle),
           })
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
        // A pick makes it appear under the options, below the fold where the window is short.
        .revealOnAppear()
        .accessibilityIdentifier("listening-explain");
}

}  // namespace velmarin
