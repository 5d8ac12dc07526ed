/*
 * Builds the reading section. ReaderView creates a shared ReadingList once per screen state and
 * draws the genre chips above a loading, error, list or empty state, chosen by what the list's
 * passages report. It reloads for the selected level each time the screen appears, from "Thử lại"
 * and when a pushed passage is left. Each row pushes a PassageView, which creates one
 * PassageReading for its passage. The passage card, the question cards, the completion banner and
 * the look-up sheet all read and change that one PassageReading.
 */
#include "screens/reading/ReaderView.h"

#include "appmodel/AppModel.h"
#include "reading/Present.h"
#include "screens/reading/AnnotatedTextView.h"
#include "screens/common/ListLoadViews.h"
#include "shell/components/OMROptionRow.h"
#include "shell/components/VLChip.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

const std::vector<ReaderView::GenreLabel> ReaderView::genreLabels = {
    {std::nullopt, "Tất cả"}, {"short", "Văn ngắn"}, {"medium", "Văn vừa"}, {"long", "Văn dài"}, {"info_search", "Tra cứu tin"},
};

// Linear scan over the five entries, comparing each optional code with the string, so the first
// entry's missing code never matches.
std::string ReaderView::genreLabel(const std::string& code) {
    for (const GenreLabel& entry : genreLabels)
        if (entry.code == code) return entry.label;
    return code;
}

View ReaderView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // Created only when absent, so later bodies reuse the same list and keep its loaded passages
    // and chosen genre.
    if (!s.list) s.list = std::make_shared<ReadingList>(app.api());
    ReadingList& list = *s.list;
    const auto& passages = list.passages();

    // Also called by a row's destination when it is left, which the list may not outlive.
    const auto reload = s.guarded([&s, held = s.list, model = app.shared_from_this()] {
        // The list pointer and a shared AppModel are copied into the lambda, so both stay alive
        // while it is held; the level is read when it runs, not when the body was built.
        s.run(held, held->loading(model->selectedLevel()), [] {});
    });
    // Placeholder that each case of the switch below replaces.
    View content = EmptyView();
    switch (passages.shown()) {
        case ListLoader<ReadingPassageDTO>::Shown::loading: content = loadProgressView("Đang tải bài đọc…"); break;
        case ListLoader<ReadingPassageDTO>::Shown::error:
            // A missing error message shows as an empty detail; the retry button runs the same
            // reload that leaving a passage runs.
            content = loadFailedView("Không tải được", passages.error().value_or(""),
                                     reload, "reader-retry");
            break;
        case ListLoader<ReadingPassageDTO>::Shown::items: {
            std::vector<View> rows;
                // Each row gets its own copy of reload, run when its destination is left.
                for (const ReadingPassageDTO& passage : passages.items()) rows.push_back(passageRow(passage, reload));
            // One section without a header: the rows of a grouped list, as the other sections' lists.
            content = List({Section(std::string{}, std::move(rows))}).accessibilityIdentifier("reader-list");
            break;
        }
        case ListLoader<ReadingPassageDTO>::Shown::empty:
            // The message names the selected level as read while building this body.
            content = ContentUnavailableView("Chưa có bài đọc", "book", "Corpus chưa có bài " + app.selectedLevel() + " — thử level khác.")
                          .frame({.maxWidth = infinity, .maxHeight = infinity});
            break;
    }

    // The chips sit above every state, so a genre can be changed while loading or after a failure;
    // the content takes the rest of the space.
    return VStack({.spacing = 0}, {genreChips(s, app), std::move(content).frame({.maxWidth = infinity, .maxHeight = infinity})})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("reader-screen")
        .navigationTitle("Đọc hiểu")
        .task([&s, held = s.list, model = app.shared_from_this()](runtime::CancellationToken token) {
            // Unlike reload, this passes the task's token along, so the load started on appearing
            // is tied to the view's task.
            return s.awaitable(held, held->loading(model->selectedLevel()), [] {}, token);
        });
}

View ReaderView::genreChips(State& s, AppModel& app) {
    // Reads the list that body created, so this must run only after body has set s.list.
    const ReadingList& list = *s.list;
    std::vector<View> chips;
    for (const GenreLabel& entry : genreLabels) {
        // Optional comparison: "Tất cả" is selected only when the list has no genre, and a coded
        // chip only when its code equals the list's genre.
        const bool selected = list.genre == entry.code;
        chips.push_back(Button(vlChip(Text(entry.label).font(VLType::caption.weight(Weight::medium)).lineLimit(1),
                                      {.look = VLChipStyle::Look::choice, .selected = selected, .horizontal = VLSpacing::md, .vertical = VLSpacing::sm})
                                   // A 44-point target around the capsule, which keeps its size.
                                   .frame({.minHeight = 44})
                                   .contentShape(Rectangle()),
                               [&s, held = s.list, &app, code = entry.code] {
                                   // The level is read at tap time, and the captured list pointer
                                   // keeps the list alive while the choice runs.
                                   s.run(held, held->chooseGenre(code, app.selectedLevel()), [] {});
                               })
                            .buttonStyle(VLTactileButtonStyle{})
                            .accessibilityAddTraits(selected ? AccessibilityTraits::isSelected : AccessibilityTraits::none)
                            .accessibilityIdentifier("reader-genre-" + entry.code.value_or("all")));
    }
    // A horizontal scroll, so the chip row may be wider than the screen.
    return ScrollView({HStack({.spacing = VLSpacing::sm}, std::move(chips)).padding(Edges::horizontal, VLSpacing::md)}, Axes::horizontal)
        .background(VLColor::canvas);
}

// Row label: topic, then the genre's name from genreLabel, the question count and the level, e.g.
// 4 questions gives "4 câu".
View ReaderView::passageRow(const ReadingPassageDTO& passage, std::function<void()> reload) {
    View label = VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        Text(passage.topic).font(VLType::body).foregroundStyle(VLColor::ink),
        HStack({.spacing = VLSpacing::xs}, {
            Label(genreLabel(passage.genre), "text.book.closed"),
            Label(std::to_string(passage.questions.size()) + " câu", "list.bullet"),
            Text(passage.level),
        })
            .font(VLType::micro)
            .foregroundStyle(VLColor::inkSubtle),
    });
    // reloadingOnReturn runs reload when the passage is left; the row's id is the passage id, so
    // rows keep their identity across reloads.
    return NavigationLink(std::move(label), reloadingOnReturn(PassageView{.passage = passage}, std::move(reload)))
        .accessibilityIdentifier("reader-" + passage.id)
        .id(passage.id);
}

View PassageView::body(State& s) const {
    // Created once per state from this passage, with the speech service from the environment when
    // one is present.
    if (!s.reading) s.reading = std::make_shared<PassageReading>(passage, environmentIf<JapaneseTTS>());
    PassageReading& reading = *s.reading;
    std::vector<View> cards{passageCard(reading)};
    // One card per question in the passage's order; each card's id is "q-" plus the question
    // number, e.g. question 3 gets "q-3".
    for (const ComprehensionQuestionDTO& q : passage.questions) cards.push_back(questionCard(reading, q).id("q-" + std::to_string(q.qNo)));
    // The banner shows only once the reading reports finished.
    cards.push_back(When(reading.finished(), summaryBanner(reading)));

    // The sheet's binding reads and writes reading.showAnnotate, so the "Tra từ" button opens it
    // and dismissing it clears the flag.
    Binding<bool> lookUp{[&reading] { return reading.showAnnotate; }, [&reading](bool on) { reading.showAnnotate = on; }};
    return ScrollView({VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, std::move(cards)).padding(VLSpacing::md)})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("reader-passage")
        .navigationTitle(passage.topic)
        .onDisappear([held = s.reading] { held->leave(); })
        .sheet(lookUp, AnnotatedTextView{.text = passage.passageJa},
               {PresentationDetent::medium, PresentationDetent::large});
}

View PassageView::passageCard(PassageReading& reading) {
    const ReadingPassageDTO& p = reading.passage();
    // The shared caption font and glass look of the header's buttons.
    const auto glass = [](View label) { return std::move(label).font(VLType::caption).modifier(vlGlassButton()); };
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, {
               HStack({.spacing = VLSpacing::sm}, {
                   Label(p.level, "bookmark").font(VLType::micro).foregroundStyle(VLColor::seal),
                   Spacer(),
                   glass(Button(Image("speaker.wave.2").font(VLType::caption).foregroundStyle(VLColor::seal).frame(32, 32),
                                [&reading] { reading.speak(); }))
                       .accessibilityLabel("Nghe bài đọc")
                       .accessibilityIdentifier("reader-tts"),
                   glass(Button(Label("Tra từ", "text.magnifyingglass"), [&reading] { reading.showAnnotate = true; }))
                       .accessibilityIdentifier("reader-annotate"),
                   glass(Button(Label(reading.showVi ? "Ẩn dịch" : "Dịch", "translate"), [&reading] { reading.showVi = !reading.showVi; }))
                       .accessibilityIdentifier("reader-translate"),
               }),
               Text(p.passageJa).font(Font::system(18, std::nullopt, FontDesign::serif)).foregroundStyle(VLColor::ink),
               When(reading.showVi && p.passageVi.has_value(),
                    VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, {
                        Divider(),
                        Text(p.passageVi.value_or("")).font(VLType::note).foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("reader-vi"),
                    })
                        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})),
           })
        .padding(VLSpacing::lg)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card));
}

View PassageView::questionCard(PassageReading& reading, const ComprehensionQuestionDTO& q) {
    // The option position chosen for this question, or none until it is answered.
    const std::optional<std::int64_t> picked = reading.picked(q.qNo);
    // Row identifiers join this prefix with the position, e.g. question 2, option 0 is
    // "reader-q2-opt0".
    const std::string prefix = "reader-q" + std::to_string(q.qNo) + "-opt";
    std::vector<View> options;
    for (std::size_t i = 0; i < q.options.size(); ++i) {
        // The position as a 64-bit value, which is compared with answerIndex and passed to pick.
        const auto position = static_cast<std::int64_t>(i);
        // answeredOptionState gets the pick, this row's position and whether this row is the right
        // answer, and from these gives the row's state.
        options.push_back(View(OMROptionRow{.index = static_cast<int>(i),
                                            .text = q.options[i],
                                            .state = answeredOptionState(picked, position, position == q.answerIndex),
                                            .action = [&reading, qNo = q.qNo, position] { reading.pick(qNo, position); }})
                              .accessibilityIdentifier(prefix + std::to_string(i))
                              .id(std::to_string(i)));
    }
    // The explanation shows only after an answer and only when its text is present.
    const bool explained = picked && present(q.explanationVi);
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
               HStack({.alignment = VAlign::top, .spacing = VLSpacing::sm}, {
                   Text(std::to_string(q.qNo) + ".").font(VLType::caption.weight(Weight::bold)).foregroundStyle(VLColor::seal),
                   VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
                       Text(q.questionJa).font(Font::system(16, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
                       When(present(q.questionVi),
                            Text(q.questionVi.value_or("")).font(VLType::caption).foregroundStyle(VLColor::inkSubtle)),
                   }),
               }),
               VStack({.spacing = VLSpacing::sm}, std::move(options)),
               When(explained, Text(q.explanationVi.value_or(""))
                                   .font(VLType::note)
                                   .foregroundStyle(VLColor::inkSubtle)
                                   .padding(VLSpacing::sm)
                                   .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                                   .background(Fill(RoundedRectangle(VLRadius::control), VLColor::surface.opacity(0.6)))
                                   .accessibilityIdentifier("reader-q" + std::to_string(q.qNo) + "-explain")),
           })
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
        .accessibilityIdentifier("reader-q" + std::to_string(q.qNo));
}

View PassageView::summaryBanner(const PassageReading& reading) {
    // "Hoàn thành" above the reading's score line; the body shows this only once the reading is
    // finished.
    return HStack({.spacing = VLSpacing::md}, {
               Text("読了").font(VLType::title).foregroundStyle(VLColor::seal),
               VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
                   Text("Hoàn thành").font(VLType::caption.weight(Weight::semibold)).foregroundStyle(VLColor::ink),
                   Text(reading.scoreLine()).font(VLType::note).foregroundStyle(VLColor::inkSubtle),
               }),
               Spacer(),
           })
        .padding(VLSpacing::md)
        .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
        .accessibilityIdentifier("reader-summary");
}

}  // namespace velmarin
