/*
 * Builds the handwriting practice screen around a WriterPractice kept in the screen's State: a
 * level picker and kanji grid while picking, a progress view while strokes load, and a header,
 * drawing square, control row and result card while practising or done. The body creates the
 * practice on the first build and hands the same shared_ptr to every closure, so buttons and drags
 * call into the practice and each rebuild reads its state anew. The first list load runs as the
 * page's task, haptics follow the accepted and rejected counters, and the square maps the 1024
 * stroke space to its points with side / 1024.
 */
#include "screens/writing/WriterView.h"

#include "appmodel/AppModel.h"
#include "screens/games/GameScreen.h"
#include "screens/common/ListLoadViews.h"
#include "shell/design/VLTheme.h"
#include "ui/PathTransform.h"
#include "writing/SVGPath.h"

namespace velmarin {

using namespace ui;

namespace {

using Phase = WriterPractice::Phase;

constexpr double kCanvasCorner = 14;
// The dashed guide cross stops 8 points short of each edge of the square.
constexpr double kGuideInset = 8;
// The header's height (its kanji's line), and what stands above the square in the practice area: the
// area's padding, the header and the space under it, so the square is never taller than what is left.
constexpr double kHeaderHeight = 40;
constexpr double kAboveSquare = VLSpacing::sm + kHeaderHeight + VLSpacing::md;

// The learner's stroke, as the canvas draws it and as the page inks it under the finger.
const StrokeStyle kUserStroke{.lineWidth = 10, .lineCap = LineCap::round, .lineJoin = LineJoin::round};

// The outline of stroke `index` in the square's points.
Path strokeOutline(const KanjiStrokeData& data, std::size_t index, double scale) {
    // The stroke's SVG d string is parsed with the data's KanjiStrokeData::kMirrorY, then scaled
    // equally on both axes, so a coordinate of 512 lands at side / 2.
    return scaled(SVGPath::path(data.strokeDs()[index], KanjiStrokeData::kMirrorY), scale, scale);
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    // The separator goes only between parts: {"A", "B"} gives "A · B", one part gives itself, none
    // gives an empty string.
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

// The content's identity: practising and done are one view (the canvas keeps its measured width).
const char* contentName(Phase phase) {
    switch (phase) {
        case Phase::picking: return "picking";
        case Phase::loading: return "loading";
        case Phase::practicing: case Phase::done: return "practice";
    }
    // Reached only with a value outside the four enumerators.
    return "picking";
}

}  // namespace

View WriterView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // Made once per State from the environment's app model and stroke store; later rebuilds reuse
    // it, so the progress survives them.
    if (!s.practice) s.practice = std::make_shared<WriterPractice>(app.shared_from_this(), environment<KanjiStrokeStore>());
    // A local shared_ptr copy, captured by each closure below so every one holds its own
    // reference.
    const Practice practice = s.practice;
    const WriterPractice& st = *practice;

    View content = st.phase() == Phase::picking ? VStack({.spacing = 0}, {pickerView(s, practice)})
                   : st.phase() == Phase::loading
                       ? loadProgressView("Đang tải nét viết…").accessibilityIdentifier("writer-loading")
                       : practiceArea(s, practice);

    // The id changes only between picking, loading and practice, and a change replaces the content
    // view.
    View screen = Group({content.id(contentName(st.phase()))})
                      .frame({.maxWidth = infinity, .maxHeight = infinity})
                      .backgroundIgnoringSafeArea(VLColor::canvas)
                      .navigationTitle("Luyện viết");
    // The lesson binding reads and writes showLessonPicker_; onClear calls clearLesson directly,
    // and onPick goes through s.guarded.
    return lessonChoice(std::move(screen),
                        {
                            .level = st.level(),
                            .lessonNo = st.lessonNo(),
                            .isPresented = {[practice] { return practice->showLessonPicker(); },
                                            [practice](bool shown) { practice->setShowLessonPicker(shown); }},
                            // A pick that ends after the screen is gone changes nothing.
                            .onPick = s.guarded([&s, practice](std::int64_t lessonNo) { practice->pickLesson(s, lessonNo); }),
                            .onClear = [&s, practice] { practice->clearLesson(s); },
                        })
        .task([&s, practice](runtime::CancellationToken token) { return s.awaitable(practice, practice->loadList(), [] {}, token); })
        .sensoryFeedback(Feedback::impact(Feedback::ImpactWeight::light), st.acceptedStrokes())
        .sensoryFeedback(Feedback::error(), st.rejectedStrokes())
        .accessibilityIdentifier("writer-screen");
}

View WriterView::pickerView(const ScreenLifetime& screen, const Practice& practice) {
    const WriterPractice& st = *practice;
    std::vector<std::pair<std::string, std::string>> levels;
    // Both strings of each pair are the level's raw value.
    for (JLPTLevel level : kAllJLPTLevels) levels.emplace_back(std::string(rawValue(level)), std::string(rawValue(level)));
    Binding<std::string> level{[practice] { return practice->level(); }, [&screen, practice](const std::string& next) {
                                   // Reselecting the current segment does nothing; only a
                                   // different level reloads the list.
                                   if (next.compare(practice->level()) != 0) practice->chooseLevel(screen, next);
                               }};

    // Precedence: a message first, then the grid, then the loading view, so an empty list without
    // a message reads as still loading; loadList sets a message for empty results.
    View shown = st.listError()
                     ? ContentUnavailableView("Không tải được", "wifi.exclamationmark", *st.listError())
                     : !st.kanjiList().empty()
                         ? ScrollView({LazyVGrid({GridItem{.size = GridItem::Size::adaptive, .minimum = 56}}, 10,
                                                 [&] {
                                                     std::vector<View> tiles;
                                                     for (const auto& kanji : st.kanjiList())
                                                         tiles.push_back(kanjiTile(screen, practice, kanji).id(kanji.ch));
                                                     return tiles;
                                                 }())
                                           .padding(VLSpacing::md)})
                         : loadProgressView("Đang tải danh sách kanji…");
    return VStack({.spacing = 0}, {
        Picker<std::string>("Cấp", level, std::move(levels))
            .pickerStyle(PickerStyle::segmented)
            .accessibilityIdentifier("writer-level")
            .padding(Edges::horizontal, VLSpacing::md)
            .padding(Edges::vertical, VLSpacing::sm),
        std::move(shown).frame({.maxWidth = infinity, .maxHeight = infinity}),
    });
}

View WriterView::kanjiTile(const ScreenLifetime& screen, const Practice& practice, const WriterPractice::WriterKanji& kanji) {
    // Only the first reading is shown; entries without any get an empty line.
    const std::string reading = kanji.hanViet.empty() ? std::string() : kanji.hanViet.front();
    return Button(VStack({.spacing = VLSpacing::xxs}, {
                      Text(kanji.ch).font(Font::system(26, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
                      Text(reading).font(Font::system(9)).foregroundStyle(VLColor::inkSubtle).lineLimit(1),
                  })
                      .frame({.maxWidth = infinity})
                      .padding(Edges::vertical, VLSpacing::sm)
                      .background(Fill(RoundedRectangle(10), VLColor::surface)),
                  [&screen, practice, kanji] { practice->tapKanji(screen, kanji); })
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityIdentifier("writer-kanji-" + kanji.ch);
}

View WriterView::practiceArea(const ScreenLifetime& screen, const Practice& practice) {
    return GeometryReader([&screen, practice](Size area) {
               if (area.height <= 0) return View();  // the page has not measured the area yet
               // The square may use the area's height less what stands above it; the scroll view
               // keeps the controls and result reachable below it.
               return View(ScrollView({practiceView(screen, practice, area.height - kAboveSquare)}));
           })
        .frame({.maxWidth = infinity, .maxHeight = infinity});
}

View WriterView::practiceView(const ScreenLifetime& screen, const Practice& practice, double squareHeight) {
    const WriterPractice& st = *practice;
    // Where the window is short the square stands beside its controls, as tall as the area lets it.
    return VStack({.spacing = VLSpacing::md}, {
               VStack({.spacing = VLSpacing::md}, {
                   When(st.current().has_value(), header(st)),
                   canvasBox(screen, practice, squareHeight).padding(Edges::horizontal, VLSpacing::md).accessibilityIdentifier("writer-canvas"),
               })
                   .compactHeight({.spacing = VLSpacing::sm}),
               VStack({.spacing = VLSpacing::md}, {
                   controlRow(screen, practice),
                   When(st.phase() == Phase::done, doneCard(st)),
               })
                   .compactHeight({.spacing = VLSpacing::sm}),
           })
        .compactHeight({.columns = 2})
        .padding(Edges::vertical, VLSpacing::sm);
}

View WriterView::header(const WriterPractice& st) {
    // value_or is only a fallback, as the header is shown only when there is a current entry.
    const auto [written, total] = st.headerProgress();
    const WriterPractice::WriterKanji shown = st.current().value_or(WriterPractice::WriterKanji{});
    return HStack({.alignment = VAlign::firstTextBaseline, .spacing = VLSpacing::sm}, {
               Text(shown.ch).font(Font::system(30, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
               Text(joined(shown.hanViet, " · ")).font(VLType::caption).foregroundStyle(VLColor::seal),
               Text(std::to_string(st.headerStrokeCount()) + " nét").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
               Spacer(),
               Text("Nét " + std::to_string(written) + "/" + std::to_string(total))
                   .font(VLType::captionSemibold)
                   .foregroundStyle(VLColor::inkSubtle)
                   .accessibilityIdentifier("writer-progress"),
           })
        .frame({.height = kHeaderHeight})
        .padding(Edges::horizontal, VLSpacing::md);
}

View WriterView::canvasBox(const ScreenLifetime& screen, const Practice& practice, double squareHeight) {
    return GeometryReader([&screen, practice, squareHeight](Size offered) {
        const WriterPractice& st = *practice;
        // Example: width 390 with a squareHeight of 300 gives a side of 300 and a scale of 300 /
        // 1024.
        const double side = WriterPractice::canvasSide(offered.width, squareHeight);
        if (side <= 0) return View();  // the page has not measured the width yet
        // Captured in the drag's end handler so finishUserStroke can map points back into the
        // stroke space.
        const double scale = side / WriterPractice::kCanvasSpace;
        Path cross;
        // One vertical and one horizontal centre line, each inset by kGuideInset at both ends.
        cross.moveTo(side / 2, kGuideInset).lineTo(side / 2, side - kGuideInset);
        cross.moveTo(kGuideInset, side / 2).lineTo(side - kGuideInset, side / 2);
        const bool flash = st.flashWrong();
        // Layer order: background, border, cross, the kanji's strokes, then the learner's line on
        // top.
        View square = ZStack({
                          Fill(RoundedRectangle(kCanvasCorner), VLColor::surface),
                          Stroke(RoundedRectangle(kCanvasCorner), flash ? VLColor::seal : VLColor::inkSubtle.opacity(0.4),
                                 {.lineWidth = flash ? 3.0 : 1.0})
                              .animation(Animation::easeOut(0.15), flash),
                          Stroke(PathShape(cross), VLColor::inkSubtle.opacity(0.25), {.lineWidth = 1, .dash = {6, 6}}),
                          strokesCanvas(st, side),
                          userStrokeCanvas(st, side),
                      })
                          .frame(side, side)
                          .onLocatedDrag([practice](DragValue value) { practice->dragChanged({value.locationX, value.locationY}); },
                                         [&screen, practice, scale](DragValue) { practice->finishUserStroke(screen, scale); },
                                         st.drawsStroke() ? std::optional(DragInk{VLColor::seal, kUserStroke}) : std::nullopt)
                          .accessibilityIdentifier("writer-square");
        // Reports the full offered width and only the square's height as the box's size.
        return View(std::move(square).frame(offered.width, side));
    });
}

View WriterView::strokesCanvas(const WriterPractice& st, double side) {
    if (!st.data()) return EmptyView();
    const KanjiStrokeData& data = *st.data();
    const double scale = side / WriterPractice::kCanvasSpace;
    const std::size_t count = data.strokeDs().size();
    std::vector<View> layers;
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::int64_t>(i);
        // Example: with 3 of 5 strokes accepted and no demonstration, strokes 0 to 2 are ink and 3
        // to 4 faint; during a demonstration only not-yet-written strokes turn seal, and done inks
        // all of them.
        const Color fill = index < st.strokeIndex() || st.phase() == Phase::done ? VLColor::ink
                           : st.animating() && st.animProgress() > static_cast<double>(i) ? VLColor::seal
                                                                                           : VLColor::ink.opacity(0.12);
        layers.push_back(Fill(PathShape(strokeOutline(data, i, scale)), fill).frame(side, side));
    }
    // The bound is the count of outline strings, as strokeOutline indexes strokeDs() with
    // strokeIndex.
    const bool hint = st.showHint() && !st.animating() && st.phase() == Phase::practicing &&
                      st.strokeIndex() < static_cast<std::int64_t>(count);
    if (hint)
        layers.push_back(Stroke(PathShape(strokeOutline(data, static_cast<std::size_t>(st.strokeIndex()), scale)), VLColor::ochre,
                                {.lineWidth = 3, .dash = {8, 6}})
                             .frame(side, side)
                             .accessibilityIdentifier("writer-hint"));
    return ZStack(std::move(layers));
}

View WriterView::userStrokeCanvas(const WriterPractice& st, double side) {
    const auto& points = st.userPoints();
    // A single point draws no line, so fewer than two points show nothing.
    if (points.size() < 2) return EmptyView();
    Path line;
    // The points are already in the square's points, so no scaling is applied.
    line.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i].x, points[i].y);
    return Stroke(PathShape(line), VLColor::seal, kUserStroke)
        .frame(side, side)
        .accessibilityIdentifier("writer-user-stroke");
}

View WriterView::controlRow(const ScreenLifetime& screen, const Practice& practice) {
    const WriterPractice& st = *practice;
    auto control = [](std::string text, std::string symbol, std::string identifier, std::function<void()> action) {
        return Button(Label(std::move(text), std::move(symbol)).font(VLType::caption.weight(Weight::medium)), std::move(action))
            .buttonStyle(BuiltinButtonStyle::bordered)
            .accessibilityIdentifier("writer-" + identifier);
    };
    std::vector<View> controls{
        control("Xem mẫu", "play.fill", "demonstrate", [&screen, practice] { practice->animateStrokes(screen); }).disabled(st.animating()),
        // Of no use once the kanji is written: where the window is short it then leaves its place to the result.
        control("Gợi ý", "lightbulb", "show-hint", [practice] { practice->toggleHint(); })
            .disabled(st.phase() != Phase::practicing)
            .compactHeight({.hidden = st.phase() == Phase::done}),
        control("Làm lại", "arrow.counterclockwise", "reset", [practice] { practice->reset(); }),
        control("Kanji khác", "square.grid.3x3", "another", [practice] { practice->anotherKanji(); }),
    };
    // Four in a row where they fit, else two rows of two on a phone: the page's own width decides, so a
    // wide and a narrow page of one window each lay the row out for themselves.
    const GridItem column{.size = GridItem::Size::adaptive, .minimum = 140};
    // The canvas's side margin: on a phone the row never touches the window's edge, nor the sidebar on
    // a desk.
    return LazyVGrid({column}, VLSpacing::sm, std::move(controls))
        .compactHeight({.spacing = VLSpacing::xs})
        .padding(Edges::horizontal, VLSpacing::md);
}

View WriterView::doneCard(const WriterPractice& st) {
    const int stars = WriterPractice::starCount(st.errors());
    std::vector<View> row;
    // Always three stars, filled for the first `stars`: 2 errors give two filled and one empty.
    for (int i = 0; i < 3; ++i)
        row.push_back(Image(i < stars ? "star.fill" : "star").foregroundStyle(VLColor::ochre).id(std::to_string(i)));
    // Counts the errors, which are rejected attempts rather than distinct strokes.
    const std::string message = st.errors() == 0 ? "Hoàn hảo — không lỗi nét nào!"
                                                 : "Viết xong — " + std::to_string(st.errors()) + " nét cần viết lại đúng hơn.";
    return VStack({.spacing = VLSpacing::sm}, {
               HStack({.spacing = VLSpacing::xs}, std::move(row)).accessibilityLabel(std::to_string(stars) + "/3 sao"),
               Text(message).font(VLType::note).foregroundStyle(VLColor::inkSubtle).multilineTextAlignment(TextAlignment::center),
           })
        .compactHeight({.spacing = VLSpacing::xs})
        .padding(VLSpacing::md)
        .compactHeight({.padding = VLSpacing::sm})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card))
        .padding(Edges::horizontal, VLSpacing::md)
        .accessibilityIdentifier("writer-result");
}

}  // namespace velmarin
