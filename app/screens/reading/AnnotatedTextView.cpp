/*
 * Drives the look-up sheet through a WordLookup that the view's State holds by shared_ptr. The
 * lookup is built on the first render from the text, the app's API and the optional JapaneseTTS.
 * body chooses between progress, failure and the token content from the lookup's flags. The task
 * runs WordLookup::run when the sheet appears, and "Thử lại" runs it again through the same State.
 * Chips and the detail card call back into the lookup (tap, speak), and the save button calls the
 * AppModel's saved items, so each tap changes state that the next render reads.
 */
#include "screens/reading/AnnotatedTextView.h"

#include "appmodel/AppModel.h"
#include "screens/common/ListLoadViews.h"
#include "shell/components/FlowLayout.h"
#include "shell/components/IconButton.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

View AnnotatedTextView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // The lookup is made only when the State has none, so the text field is read on the first
    // render of this State and not again.
    if (!s.lookup) s.lookup = std::make_shared<WordLookup>(text, app.api(), environmentIf<JapaneseTTS>());
    WordLookup& lookup = *s.lookup;

    View content = EmptyView();
    // Loading is checked before failure, so while a run is loading the sheet shows progress
    // whatever the failed flag says.
    if (lookup.loading()) {
        content = loadProgressView("Đang phân tích…");
    } else if (lookup.failed()) {
        content = VStack({Spacer(),
                          ContentUnavailableView("Không phân tích được", "wifi.slash", "Kiểm tra server rồi thử lại.",
                                                 {Button("Thử lại", [&s, held = s.lookup] { s.run(held, WordLookup::run(held), [] {}); })
                                                      .modifier(vlGlassButton())
                                                      .accessibilityIdentifier("anno-retry")}),
                          Spacer()})
                      .frame({.maxWidth = infinity, .maxHeight = infinity});
    } else {
        std::vector<View> chips;
        // A chip's index is the token's position in tokens(). The same index is the lookup's
        // selection and part of the chip's ids.
        for (std::size_t i = 0; i < lookup.tokens().size(); ++i) chips.push_back(tokenChip(lookup, lookup.tokens()[i], i));
        // selectedToken() returns null when no chip is open. The ternary keeps detailCard from
        // being built with a dereferenced null, because detailCard takes a reference and runs
        // before When decides whether to show it.
        const AnnotatedTokenDTO* open = lookup.selectedToken();
        content = ScrollView({VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, {
                                  FlowLayout{.spacing = 2, .rowSpacing = 16}(std::move(chips))
                                      .padding(Edges::horizontal, VLSpacing::md)
                                      .padding(Edges::top, VLSpacing::sm)
                                      .accessibilityIdentifier("anno-tokens"),
                                  When(open != nullptr, open ? detailCard(lookup, app, *open).padding(Edges::horizontal, VLSpacing::md) : EmptyView()),
                                  legend(),
                              })
                                  .padding(Edges::bottom, VLSpacing::lg)});
    }

    // The header and divider show in every state; only the content below them changes.
    return VStack({.spacing = 0}, {header(lookup), Divider().opacity(0.3), std::move(content)})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("anno-sheet")
        .task([&s, held = s.lookup](runtime::CancellationToken token) { return s.awaitable(held, WordLookup::run(held), [] {}, token); });
}

// The count is tokens().size(), read on every render.
View AnnotatedTextView::header(const WordLookup& lookup) {
    return HStack({
               Label("Tra từ trong bài", "text.magnifyingglass").font(VLType::caption.weight(Weight::semibold)).foregroundStyle(VLColor::ink),
               Spacer(),
               Text(std::to_string(lookup.tokens().size()) + " từ").font(VLType::micro).foregroundStyle(VLColor::inkSubtle)
                   .accessibilityIdentifier("anno-count"),
           })
        .padding(Edges::horizontal, VLSpacing::md)
        .padding(Edges::vertical, VLSpacing::sm)
        .background(VLColor::canvas);
}

View AnnotatedTextView::tokenChip(WordLookup& lookup, const AnnotatedTokenDTO& token, std::size_t index) {
    // Compares the lookup's selected index to this chip's index; the chip's tint and the seal
    // colour of its reading depend on it.
    const bool selected = lookup.selected() == index;
    View label = VStack({.spacing = 1}, {
                     Text(WordLookup::chipReading(token))
                         .font(Font::system(9))
                         .lineLimit(1)
                         .foregroundStyle(selected ? VLColor::seal : VLColor::inkSubtle),
                     Text(token.surface)
                         .font(Font::system(17, std::nullopt, FontDesign::serif))
                         .foregroundStyle(token.isKanji || selected ? VLColor::seal : VLColor::ink),
                 })
                     .padding(Edges::horizontal, 4)
                     .padding(Edges::vertical, 2)
                     .background(When(selected, Fill(RoundedRectangle(6), VLColor::seal.opacity(0.12))));
    // The tap runs inside a 0.15-second ease-in-out animation, so the detail card's move-and-fade
    // transition plays when the selection changes.
    return Button(std::move(label),
                  [&lookup, index] { withAnimation(Animation::easeInOut(0.15), [&lookup, index] { lookup.tap(index); }); })
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityLabel(WordLookup::accessibilityLabel(token))
        .accessibilityIdentifier("anno-token-" + std::to_string(index))
        .id("token-" + std::to_string(index));
}

// The reading, root and Hán-Việt lines come from WordLookup's static helpers. Each is shown only
// when it has a value, and the level only when present() says it is there.
View AnnotatedTextView::detailCard(WordLookup& lookup, AppModel& app, const AnnotatedTokenDTO& token) {
    const std::optional<std::string> reading = WordLookup::detailReading(token);
    const std::optional<std::string> root = WordLookup::rootLine(token);
    const std::optional<std::string> hanViet = WordLookup::hanVietLine(token);
    // The speak closure owns a copy of the token rather than referring to the one passed in by
    // reference.
    const AnnotatedTokenDTO spoken = token;
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
               HStack({.alignment = VAlign::firstTextBaseline, .spacing = VLSpacing::sm}, {
                   Text(token.surface).font(Font::system(22, Weight::semibold, FontDesign::serif)).foregroundStyle(VLColor::ink),
                   When(reading.has_value(), Text(reading.value_or("")).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
                   When(present(token.level), Text(token.level.value_or("")).font(VLType::micro.weight(Weight::semibold)).foregroundStyle(VLColor::ochre)),
                   Spacer(),
                   iconButton(Image("speaker.wave.2").foregroundStyle(VLColor::action), [&lookup, spoken] { lookup.speak(spoken); },
                              "Nghe " + token.surface)
                       .accessibilityIdentifier("anno-speak"),
                   saveButton(app, token),
               }),
               When(root.has_value(), Text(root.value_or("")).font(VLType::caption).foregroundStyle(VLColor::inkSubtle)),
               When(hanViet.has_value(), Text(hanViet.value_or("")).font(VLType::caption).foregroundStyle(VLColor::seal)),
               present(token.meaningVi) ? Text(*token.meaningVi).font(VLType::note).foregroundStyle(VLColor::ink)
                                        : Text(WordLookup::kNoMeaning).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
           })
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
        .transition(Transition::move(Edge::top).combined(Transition::opacity()))
        .revealOnAppear()
        .accessibilityIdentifier("anno-detail");
}

// Reads whether the item is saved from savedItems() on every render, so the icon and the
// accessibility label follow the latest toggle. The closure copies all the save arguments, so
// toggle receives the full title, subtitle, meaning and level.
View AnnotatedTextView::saveButton(AppModel& app, const AnnotatedTokenDTO& token) {
    const WordLookup::SaveArguments item = WordLookup::saveArguments(token);
    const bool saved = app.savedItems().isSaved(item.kind, item.key);
    return iconButton(Image(saved ? "bookmark.fill" : "bookmark").foregroundStyle(saved ? VLColor::ochre : VLColor::inkSubtle),
                      [&app, item] { app.savedItems().toggle(item.kind, item.key, item.title, item.subtitle, item.meaning, item.level); },
                      (saved ? "Bỏ lưu " : "Lưu ") + token.surface)
        .accessibilityIdentifier("anno-save");
}

// The legend uses the chips' two colours: seal for kanji and ink for everything else.
View AnnotatedTextView::legend() {
    return HStack({.alignment = VAlign::center, .spacing = VLSpacing::md}, {
               Label("Chữ Hán", "circle.fill").foregroundStyle(VLColor::seal),
               Label("Kana/phụ âm", "circle.fill").foregroundStyle(VLColor::ink),
           })
        .font(VLType::micro)
        .padding(Edges::horizontal, VLSpacing::md);
}

}  // namespace velmarin
