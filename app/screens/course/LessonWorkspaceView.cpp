// LessonWorkspaceView: loading, the tabs, the links, the vocabulary's expansion and the kanji sheet.
// The cards themselves are in LessonContentCards.cpp.
#include "screens/course/LessonWorkspaceView.h"

#include <future>
#include <utility>

#include "appmodel/AppModel.h"
#include "appmodel/Course.h"
#include "screens/dictionary/KanjiDetailView.h"
#include "screens/course/LessonFocusView.h"
#include "screens/course/LessonStudyView.h"
#include "screens/common/ListLoadViews.h"
#include "screens/course/QuizSection.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

std::string LessonWorkspaceView::title() const { return "Bài " + std::to_string(lessonNo) + " · " + level; }

void LessonWorkspaceView::applyWorkspace(State& s, std::optional<LessonWorkspaceDTO> reply) {
    if (reply) {
        s.workspace = std::move(*reply);
        s.loadFailed = false;
    } else {
        s.loadFailed = true;  // the previous lesson, if any, stays held behind the failed view
    }
}

void LessonWorkspaceView::applyPatterns(State& s, std::optional<std::vector<SentencePatternDTO>> reply) {
    s.patterns = reply ? std::move(*reply) : std::vector<SentencePatternDTO>{};
}

runtime::Task<void> LessonWorkspaceView::load(std::shared_ptr<AppModel> app, State* s, std::string level,
                                             std::int64_t lessonNo, runtime::CancellationToken token) {
    s->loading = true;
    // Both requests are in flight at once, so the wait is that of the slower one: a pool job starts only
    // when awaited, so one job asks for the lesson while the patterns go out on a thread of their own.
    auto replies = runtime::onBackground([api = app->api(), courseId = course::courseId(level), level, lessonNo] {
        auto patterns = std::async(std::launch::async, [api, level, lessonNo] { return api->sentencePatterns(level, lessonNo, 30); });
        auto lesson = api->lessonWorkspace(courseId, lessonNo);
        return std::pair{std::move(lesson), patterns.get()};
    });
    auto [lessonReply, patternReply] = co_await replies;
    if (!s->lands(token)) co_return;
    applyWorkspace(*s, lessonReply ? std::optional<LessonWorkspaceDTO>(std::move(*lessonReply)) : std::nullopt);
    applyPatterns(*s, patternReply ? std::optional<std::vector<SentencePatternDTO>>(std::move(*patternReply))
                                   : std::nullopt);
    s->loading = false;
    // The lesson shows now; only the links wait for the vault.
    std::vector<Card> cards = s->workspace ? course::lessonDeck(*s->workspace, level) : std::vector<Card>{};
    auto hydration = app->hydrateDeck(std::move(cards));
    std::vector<Card> deck = co_await hydration;
    if (!s->lands(token)) co_return;
    s->deck = std::move(deck);
    ++s->loads;
}

View LessonWorkspaceView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    std::shared_ptr<AppModel> model = app.shared_from_this();
    View shown = s.loading ? loadProgressView("Đang tải bài học…").accessibilityIdentifier("lesson-loading")
                 : (s.loadFailed || !s.workspace)
                     ? ContentUnavailableView("Không tải được bài " + std::to_string(lessonNo), "wifi.exclamationmark",
                                              "Kiểm tra kết nối mạng rồi thử lại.")
                           .accessibilityIdentifier("lesson-failed")
                     : content(s, app);
    Binding<std::optional<KanjiDTO>> kanji{[&s] { return s.kanjiDetail; },
                                           [&s](std::optional<KanjiDTO> value) { s.kanjiDetail = std::move(value); }};
    // Back from a pushed screen the lesson is in view again: it loads again, so that the deck carries
    // what the study session left.
    Binding<bool> studying{[&s] { return s.studying; }, [&s](bool on) {
                               if (on || !s.studying) return;
                               s.studying = false;
                               s.study.reset();
                               ++s.visits;
                           }};
    Binding<bool> focusing{[&s] { return s.focusing; }, [&s](bool on) {
                               if (on || !s.focusing) return;
                               s.focusing = false;
                               ++s.visits;
                           }};
    return Group({std::move(shown)})
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment{HAlign::center, VAlign::top}})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle(title())
        .accessibilityIdentifier("lesson-workspace")
        .task([model, &s, level = level, lessonNo = lessonNo](runtime::CancellationToken token) {
            return load(model, &s, level, lessonNo, std::move(token));
        }, AnyValue::of(s.visits))
        .navigationDestination(studying, s.study ? View(LessonStudyView{.title = title(), .store = s.study, .roadmap = roadmap}) : EmptyView())
        .navigationDestination(focusing, s.focusing ? View(LessonFocusView{.cards = s.deck, .title = title()}) : EmptyView())
        .sheet<KanjiDTO>(kanji, [](const KanjiDTO& k) {
            return NavigationStack(View(KanjiDetailView{.kanji = k})).accessibilityIdentifier("lesson-kanji-sheet");
        });
}

View LessonWorkspaceView::content(State& s, AppModel& app) const {
    const LessonWorkspaceDTO& ws = *s.workspace;
    const std::optional<std::string> expanded = s.expandedVocab;
    return VStack({.spacing = 0}, {
        When(ws.isReviewBlock, Label("Bài ôn tập tổng hợp", "arrow.triangle.2.circlepath")
                                   .font(VLType::caption.weight(Weight::semibold))
                                   .foregroundStyle(VLColor::washi)
                                   .frame({.maxWidth = infinity})
                                   .padding(Edges::vertical, VLSpacing::sm)
                                   .background(VLColor::seal)
                                   .accessibilityIdentifier("lesson-review-banner")),
        When(!s.deck.empty(), links(s)),
        tabStrip(s),
        Divider().opacity(0.4),
        ScrollViewReader([this, &s, &app, expanded](ScrollProxy proxy) {
            return ScrollView({tabRows(s, app)})
                .frame({.maxWidth = infinity, .maxHeight = infinity})
                // A new item opened (a tap, a step) comes to the middle; closing one moves nothing.
                .onChange<std::optional<std::string>>(expanded, [proxy](const auto&, const auto& now) {
                    if (now) proxy.scrollTo("vocab-" + *now, Alignment::center());
                });
        }),
    });
}

View LessonWorkspaceView::links(State& s) const {
    auto label = [](const char* text, const char* symbol) {
        return Label(text, symbol)
            .font(VLType::body.weight(Weight::semibold))
            .foregroundStyle(VLColor::washi)
            .frame({.maxWidth = infinity, .minHeight = 44})
            .background(Fill(RoundedRectangle(VLRadius::control), VLColor::seal));
    };
    // Side by side where two fit (a phone held sideways keeps a row of height for the lesson), else
    // one under the other; the page's own width decides.
    const GridItem column{.size = GridItem::Size::adaptive, .minimum = 280};
    return LazyVGrid({column}, VLSpacing::sm, {
               Button(label("Ôn bài này", "rectangle.stack"),
                      [&s] {
                          // Made once, here: the pushed screen is rebuilt on every render.
                          auto study = std::make_shared<StudyStore>();
                          study->start(s.deck, StudyStore::Mode::flashcard);
                          s.study = std::move(study);
                          s.studying = true;
                      })
                   .buttonStyle(VLTactileButtonStyle{})
                   .accessibilityIdentifier("lesson-study-" + std::to_string(lessonNo)),
               Button(label("Nghe & học cả bài", "speaker.wave.3"), [&s] { s.focusing = true; })
                   .buttonStyle(VLTactileButtonStyle{})
                   .accessibilityIdentifier("lesson-focus-" + std::to_string(lessonNo)),
           })
        .padding(Edges::horizontal, VLSpacing::md)
        .padding(Edges::vertical, VLSpacing::sm)
        .compactHeight({.padding = VLSpacing::xxs, .paddingEdges = Edges::vertical});
}

View LessonWorkspaceView::tabStrip(State& s) const {
    const auto tabs = course::workspaceTabs(s.workspace, s.patterns);
    std::vector<View> chips;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const course::Tab& tab = tabs[i];
        const auto index = static_cast<std::int64_t>(i);
        const bool selected = s.tab == index;
        // The count is small text: on the selected chip it keeps the chip's washi on a capsule that
        // darkens the seal (a lighter one brings washi under 4.5:1), on the others it is seal on a seal
        // tint, as a lesson's number square.
        View label = HStack({.spacing = VLSpacing::xs}, {
            Text(tab.name).lineLimit(1),
            When(tab.count >= 1, Text(std::to_string(tab.count))
                                     .font(VLType::micro.weight(Weight::bold))
                                     .foregroundStyle(selected ? VLColor::washi : VLColor::seal)
                                     .padding(Edges::horizontal, 6)
                                     .padding(Edges::vertical, 1)
                                     .background(Fill(Capsule(), selected ? VLColor::sumi.opacity(0.3) : VLColor::seal.opacity(0.12)))),
        })
                         .font(VLType::caption.weight(Weight::medium))
                         .foregroundStyle(selected ? VLColor::washi : VLColor::inkSubtle)
                         .padding(Edges::horizontal, 12)
                         .padding(Edges::vertical, 10)
                         .background(Fill(Capsule(), selected ? VLColor::seal : Color::clear()))
                         .overlay(StrokeBorder(Capsule(), selected ? Color::clear() : VLColor::inkSubtle.opacity(0.3), 1));
        View chip = Button(std::move(label), [&s, index] { s.tab = index; })
                        .buttonStyle(VLTactileButtonStyle{})
                        .accessibilityLabel(course::tabAccessibilityLabel(tab))
                        .accessibilityIdentifier("lesson-tab-" + std::to_string(i));
        if (selected) chip.accessibilityAddTraits(AccessibilityTraits::isSelected);
        chips.push_back(std::move(chip));
    }
    return ScrollView({HStack({.spacing = VLSpacing::sm}, std::move(chips))
                           .padding(Edges::horizontal, VLSpacing::md)
                           .padding(Edges::vertical, VLSpacing::sm)
                           .compactHeight({.padding = VLSpacing::xxs, .paddingEdges = Edges::vertical})},
                      Axes::horizontal)
        .accessibilityIdentifier("lesson-tabs");
}

View LessonWorkspaceView::tabRows(State& s, AppModel& app) const {
    const LessonWorkspaceDTO& ws = *s.workspace;
    const std::string name = course::currentTabName(course::workspaceTabs(s.workspace, s.patterns), s.tab);
    std::vector<View> rows;
    // Items with the same identity from the server are all drawn; each keeps its place in the list.
    auto keyed = [](View row, const std::string& prefix, const std::string& key, std::size_t i) {
        return row.id(prefix + key + "#" + std::to_string(i));
    };
    if (name == "Từ vựng") {
        // A plain stack, not a lazy list: a row scrolled to must exist before it is scrolled to.
        const std::vector<course::VocabRow> places = course::vocabRows(ws.vocab, s.expandedVocab);
        for (std::size_t i = 0; i < ws.vocab.size(); ++i) rows.push_back(vocabCard(s, app, ws.vocab[i], places[i]));
    } else if (name == "Kanji") {
        for (std::size_t i = 0; i < ws.kanji.size(); ++i) rows.push_back(keyed(kanjiCard(s, app, ws.kanji[i]), "kanji-", ws.kanji[i].ch, i));
    } else if (name == "Ngữ pháp") {
        for (std::size_t i = 0; i < ws.grammar.size(); ++i) rows.push_back(keyed(grammarCard(ws.grammar[i]), "grammar-", ws.grammar[i].id, i));
    } else if (name == "Mẫu câu") {
        for (std::size_t i = 0; i < s.patterns.size(); ++i)
            rows.push_back(keyed(patternCard(s.patterns[i]), "pattern-", std::to_string(s.patterns[i].id), i));
    } else if (name == "Đọc hiểu") {
        if (ws.reading) rows.push_back(readingCard(*ws.reading));
    } else if (name == "Quiz") {
        rows.push_back(View(QuizSection{.quiz = ws.quiz}));
    }
    return VStack({.spacing = VLSpacing::md}, std::move(rows))
        .padding(VLSpacing::md)
        .modifier(vlTabBarClearance())
        .accessibilityIdentifier("lesson-content");
}

}  // namespace velmarin
