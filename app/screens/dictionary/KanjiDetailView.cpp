/*
 * Renders the detail screen of one kanji from the KanjiDTO member, the learner's gloss language
 * and one image address from AppModel. State holds only the replay counter for the stroke
 * animation. body stacks the hero, stroke order, formula, radical breakdown and related words
 * inside a scroll view, and the last three show only when their data has content. A toolbar share
 * link sends shareText. The helpers joined, sectionTitle and section supply the joined readings
 * and the shared heading layout.
 */
#include "screens/dictionary/KanjiDetailView.h"

#include "appmodel/AppModel.h"
#include "shell/components/StrokeOrderView.h"
#include "shell/design/VLTheme.h"
#include "strokeorder/StrokeDrawing.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

namespace {

// Puts "・" only between parts, never at the ends. For example, ["ニチ", "ジツ"] gives "ニチ・ジツ", and an
// empty vector gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "・" : "") + parts[i];
    return out;
}

View sectionTitle(std::string title) {
    return Text(std::move(title)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle);
}

// Places the heading above its content and stretches the pair to full width with leading
// alignment, so all sections line up on the left edge.
View section(std::string title, View content) {
    return VStack({.alignment = HAlign::leading, .spacing = 8}, {sectionTitle(std::move(title)), std::move(content)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
}

}  // namespace

// Each optional piece is appended only when it has text. For example, ch "日", hanViet ["NHẬT"],
// meaning "day" and no formula give "日 · NHẬT — day". With no readings, meaning or formula, the
// text is just the character.
std::string KanjiDetailView::shareText(const KanjiDTO& kanji, const std::string& lang) {
    std::string text = kanji.ch;
    if (const std::string readings = joined(kanji.hanViet); !readings.empty()) text += " · " + readings;
    if (const std::string meaning = kanji.displayMeaning(lang); !meaning.empty()) text += " — " + meaning;
    if (kanji.structureFormula && !kanji.structureFormula->empty()) text += " (" + *kanji.structureFormula + ")";
    return text;
}

View KanjiDetailView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    const std::string lang = app.glossLang();
    // The stroke-drawing path is derived from the character and resolved through imageURL. An
    // empty result makes strokeOrder show its text fallback instead of the animation.
    const auto url = app.imageURL(strokeDrawingPath(kanji.ch));
    // A formula counts only when it is present and non-empty; the related-words flag below follows
    // the same rule.
    const bool hasFormula = kanji.structureFormula && !kanji.structureFormula->empty();
    const bool hasRelated = kanji.relatedWords && !kanji.relatedWords->empty();
    // The section order is fixed. The hero and stroke order always appear, while formula,
    // breakdown and related words are hidden by When when empty. radicalBreakdown() is called here
    // for the test and again inside breakdown().
    return ScrollView({
               VStack({.alignment = HAlign::leading, .spacing = 24}, {
                   hero(lang),
                   section("THỨ TỰ NÉT", strokeOrder(s, url)),
                   When(hasFormula, section("CÔNG THỨC", Text(kanji.structureFormula.value_or(""))
                                                             .font(VLType::note)
                                                             .foregroundStyle(VLColor::ink)
                                                             .padding(16)
                                                             .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                                                             .modifier(vlGlassCard(VLGlass::still, 12)))),
                   When(!kanji.radicalBreakdown().empty(), section("PHÂN GIẢI BỘ THỦ", breakdown())),
                   When(hasRelated, section("TỪ LIÊN QUAN", related(kanji.relatedWords.value_or(std::vector<RelatedWordDTO>{})))),
               })
                   .padding(24),
           })
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .modifier(vlTabBarClearance())
        .accessibilityIdentifier("kanji-screen")
        .navigationTitle(kanji.ch)
        .toolbar({ShareLink(shareText(kanji, lang), Image("square.and.arrow.up").frame({.minWidth = 44, .minHeight = 44}))
                      .accessibilityLabel("Chia sẻ kanji " + kanji.ch)
                      .accessibilityIdentifier("kanji-share")});
}

// Draws an outlined capsule in the given colour, used for the level and stroke-count chips.
View KanjiDetailView::chip(std::string text, const Color& color) {
    return Text(std::move(text))
        .font(VLType::micro.weight(Weight::medium))
        .foregroundStyle(color)
        .padding(Edges::horizontal, 8)
        .padding(Edges::vertical, 3)
        .overlay(StrokeBorder(Capsule(), color.opacity(0.6), 1));
}

// The label column is a fixed 28 wide, so the On and Kun values start at the same x.
View KanjiDetailView::reading(std::string label, std::string value) {
    return HStack({.spacing = 8}, {
        Text(std::move(label)).font(VLType::micro.weight(Weight::medium)).foregroundStyle(VLColor::inkSubtle)
            .frame({.width = 28, .alignment = Alignment::leading()}),
        Text(std::move(value)).font(VLType::caption).foregroundStyle(VLColor::ink),
    });
}

// The stroke-count chip appears only when strokes has a value, so the value_or(0) fallback is
// never displayed. The readings lines are likewise dropped when their lists are empty.
View KanjiDetailView::hero(const std::string& lang) const {
    return HStack({.alignment = VAlign::top, .spacing = 24}, {
               Text(kanji.ch)
                   .font(Font::system(88, Weight::medium, FontDesign::serif))
                   .foregroundStyle(VLColor::ink)
                   .frame(112, 112)
                   .modifier(vlGlassCard(VLGlass::still, 16)),
               VStack({.alignment = HAlign::leading, .spacing = 8}, {
                   HStack({.spacing = 8}, {
                       chip("JLPT " + kanji.level, VLColor::ochre),
                       When(kanji.strokes.has_value(), chip(std::to_string(kanji.strokes.value_or(0)) + " nét", VLColor::inkSubtle)),
                   }),
                   When(!kanji.hanViet.empty(), Text(joined(kanji.hanViet))
                                                    .font(VLType::caption.weight(Weight::semibold))
                                                    .foregroundStyle(VLColor::seal)),
                   When(!kanji.onReadings.empty(), reading("On", joined(kanji.onReadings))),
                   When(!kanji.kunReadings.empty(), reading("Kun", joined(kanji.kunReadings))),
                   Text(kanji.displayMeaning(lang)).font(VLType::note).foregroundStyle(VLColor::ink).accessibilityIdentifier("kanji-meaning"),
               }),
               Spacer(0),
           })
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
}

// A missing address yields only the fallback text. Otherwise the view receives s.replay as its
// token, and each tap on the replay button adds one, so the token it gets on the next build
// differs.
View KanjiDetailView::strokeOrder(State& s, const std::optional<std::string>& url) const {
    if (!url) return Text("Chưa có sơ đồ nét viết.").font(VLType::note).foregroundStyle(VLColor::inkSubtle);
    return VStack({.alignment = HAlign::leading, .spacing = 8}, {
        View(StrokeOrderView{.url = *url, .replayToken = s.replay}).frame({.maxWidth = infinity}),
        Button(Label("Vẽ lại", "arrow.counterclockwise").font(VLType::caption.weight(Weight::semibold)).frame({.minHeight = 44}),
               [&s] { s.replay += 1; })
            .modifier(vlGlassButton())
            .accessibilityIdentifier("kanji-stroke-replay"),
    });
}

// Builds one card per radical piece, in breakdown order, each keyed by its index. Any piece
// without a character shows "?".
View KanjiDetailView::breakdown() const {
    std::vector<View> rows;
    const auto pieces = kanji.radicalBreakdown();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const KanjiDTO::RadicalPiece& piece = pieces[i];
        // Treats absent and empty strings alike, so a field is shown only when it has text.
        auto present = [](const std::optional<std::string>& text) { return text && !text->empty(); };
        rows.push_back(HStack({.alignment = VAlign::top, .spacing = 16}, {
                           Text(present(piece.ch) ? *piece.ch : "?")
                               .font(Font::system(30, Weight::medium, FontDesign::serif))
                               .foregroundStyle(VLColor::seal)
                               .frame({.width = 44}),
                           VStack({.alignment = HAlign::leading, .spacing = 2}, {
                               HStack({.spacing = 8}, {
                                   When(present(piece.hanViet), Text(piece.hanViet.value_or(""))
                                                                    .font(VLType::caption.weight(Weight::semibold))
                                                                    .foregroundStyle(VLColor::ink)),
                                   // The subtle ink, not washi: washi on the light glass card would not read.
                                   When(present(piece.position), Text(piece.position.value_or("")).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)),
                               }),
                               When(present(piece.jaName), Text(piece.jaName.value_or("")).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)),
                               When(present(piece.meaningVi), Text(piece.meaningVi.value_or("")).font(VLType::note).foregroundStyle(VLColor::ink)),
                           }),
                           Spacer(0),
                       })
                           .padding(16)
                           .modifier(vlGlassCard(VLGlass::still, 12))
                           .id("piece-" + std::to_string(i)));
    }
    return VStack({.spacing = 8}, std::move(rows)).accessibilityIdentifier("kanji-breakdown");
}

// Lists at most kRelatedShown (8) words, taken from the front. Each card is a button that speaks
// the word's expression.
View KanjiDetailView::related(const std::vector<RelatedWordDTO>& words) const {
    JapaneseTTS* voice = environmentIf<JapaneseTTS>();
    std::vector<View> rows;
    // Both bounds are needed: a shorter list stops at its own size, and a longer one stops at
    // eight.
    for (std::size_t i = 0; i < words.size() && i < kRelatedShown; ++i) {
        const RelatedWordDTO& word = words[i];
        const std::string spoken = word.expression;
        rows.push_back(Button(HStack({
                                      VStack({.alignment = HAlign::leading, .spacing = 2}, {
                                          Text(word.expression).font(Font::system(17, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
                                          When(!word.reading.empty() && word.reading != word.expression,
                                               Text(word.reading).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)),
                                          Text(word.meaning).font(VLType::caption).foregroundStyle(VLColor::ink),
                                      }),
                                      Spacer(),
                                      Image("speaker.wave.2").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                                  })
                                      .padding(16)
                                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                                      .modifier(vlGlassCard(VLGlass::still, 12)),
                              [voice, spoken] {
                                  // The expression copy is captured by value. A missing speech
                                  // service makes the tap do nothing.
                                  if (voice) voice->speak(spoken, JapaneseTTS::kStandardRate);
                              })
                           .buttonStyle(BuiltinButtonStyle::plain)
                           .accessibilityLabel("Phát âm " + word.expression)
                           .accessibilityIdentifier("kanji-related-" + std::to_string(i))
                           .id("related-" + std::to_string(i)));
    }
    return VStack({.spacing = 8}, std::move(rows));
}

}  // namespace velmarin
