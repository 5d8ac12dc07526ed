/*
 * Builds the dictionary search screen: a text field, a three-way kind picker, a row of level chips
 * and one list of result cards whose row builder depends on search.mode. All search state sits in
 * a DictionarySearch held by State through a shared_ptr and created on the first body call, so it
 * outlives each rebuild. The view reads that object through bindings and closures and reports
 * changes back by calling its methods, passing the State as the screen lifetime. The static row
 * builders share resultCard, shareable, saveButton and jlptChip; vocabulary rows also expand in
 * place to show pitch accent and collocations.
 */
#include "screens/dictionary/DictionaryView.h"

#include "appmodel/AppModel.h"
#include "models/JLPTLevel.h"
#include "pronunciation/PitchAccent.h"
#include "screens/common/ListLoadViews.h"
#include "screens/dictionary/KanjiDetailView.h"
#include "shell/components/IconButton.h"
#include "shell/components/PitchGraphView.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

namespace {

// Maps a saved-item kind to the word used inside save-button accessibility identifiers. The return
// after the switch covers a value outside the three enumerators, which the switch leaves without a
// return, and yields "vocab".
const char* kindIdentifier(SavedItemsStore::Kind kind) {
    switch (kind) {
        case SavedItemsStore::Kind::vocab: return "vocab";
        case SavedItemsStore::Kind::kanji: return "kanji";
        case SavedItemsStore::Kind::grammar: return "grammar";
    }
    return "vocab";
}


}  // namespace

// Each rebuild reads the shared search object and rebuilds every control from its current query,
// mode, level filter, results, failure and expansion.
View DictionaryView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // Only the first build creates the search, using the app's API. Later rebuilds reuse it, and
    // the closures below capture references to the object itself rather than to the pointer.
    if (!s.search) s.search = std::make_shared<DictionarySearch>(app.api());
    DictionarySearch& search = *s.search;
    // The speech service is optional. Speak buttons capture this pointer and check it before
    // speaking, so without the service they do nothing.
    JapaneseTTS* voice = environmentIf<JapaneseTTS>();

    // The setter both stores the new text and hands it to queryChanged. Submitting the field is a
    // separate step that calls search.search.
    Binding<std::string> query{[&search] { return search.query; }, [&search](std::string now) {
                                   search.query = now;
                                   search.queryChanged(now);
                               }};
    // Choosing the mode that is already active does nothing. Only a real change calls chooseMode,
    // which also receives the State as the screen lifetime.
    Binding<int> mode{[&search] { return search.mode; }, [&s, &search](int next) {
                          if (next != search.mode) search.chooseMode(s, next);
                      }};

    // The first chip carries no level (nullopt) and stands for all levels. One chip per JLPT level
    // follows, in kAllJLPTLevels order. Its level value is levelText(level), and its label puts
    // "JLPT " in front of that value.
    std::vector<View> chips{levelChip(s, search, std::nullopt, "Tất cả")};
    for (JLPTLevel level : kAllJLPTLevels) chips.push_back(levelChip(s, search, levelText(level), "JLPT " + levelText(level)));

    // Only the list for the current mode is built. Vocabulary and grammar rows are keyed by their
    // numeric id and kanji rows by the character itself, so those values must be unique within
    // each result list.
    View results = search.mode == DictionarySearch::vocabulary
                       ? List(search.vocab(), [](const VocabDTO& v) { return std::to_string(v.id); },
                              [&s, &search, &app, voice](const VocabDTO& v) { return vocabRow(s, search, app, voice, v); })
                   : search.mode == DictionarySearch::kanjiMode
                       ? List(search.kanji(), [](const KanjiDTO& k) { return k.ch; }, [&app](const KanjiDTO& k) { return kanjiRow(app, k); })
                       : List(search.grammar(), [](const GrammarDTO& g) { return std::to_string(g.id); },
                              [&app](const GrammarDTO& g) { return grammarRow(app, g); });

    // The results area carries two overlays: the idle placeholder while search.isEmpty() holds,
    // and the failure view while failure() has a value. Its retry button calls search.search with
    // the State, the same call that submitting the field makes.
    return VStack({.spacing = 0}, {
               HStack({TextField("Tìm từ vựng, kanji, ngữ pháp…", query)
                           .onSubmit([&s, &search] { search.search(s); })
                           .accessibilityIdentifier("dict-search")})
                   .padding(Edges::horizontal, VLSpacing::md)
                   .padding(Edges::top, VLSpacing::sm),
               Picker<int>("Loại", mode, {{0, "Từ vựng"}, {1, "Kanji"}, {2, "Ngữ pháp"}})
                   .pickerStyle(PickerStyle::segmented)
                   .accessibilityIdentifier("dict-mode")
                   .padding(Edges::horizontal, VLSpacing::md)
                   .padding(Edges::top, VLSpacing::sm),
               ScrollView({HStack({.spacing = 8}, std::move(chips)).padding(Edges::horizontal, VLSpacing::md)}, Axes::horizontal),
               std::move(results)
                   .overlay(When(search.isEmpty(), ContentUnavailableView("Tra cứu Velmarin", "character.book.closed",
                                                                          "15.026 từ vựng · 2.510 kanji · 1.307 ngữ pháp")))
                   .overlay(When(search.failure().has_value(),
                                 loadFailedView("Không tra cứu được", search.failure().value_or(""),
                                                [&s, &search] { search.search(s); }, "dict-retry")
                                     .accessibilityIdentifier("dict-failed")))
                   .frame({.maxWidth = infinity, .maxHeight = infinity}),
           })
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .accessibilityIdentifier("dict-screen")
        .navigationTitle("Tra cứu");
}

// The chip's look, its selected trait and its tap all follow from comparing its level with the
// search's levelFilter. A tap passes the chip's own level to chooseLevel.
View DictionaryView::levelChip(const ScreenLifetime& screen, DictionarySearch& search, const std::optional<std::string>& level, const std::string& label) {
    // Two empty optionals compare equal, so the "all" chip shows as selected when no level filter
    // is set. Its identifier uses "all" in place of the missing level, giving "dict-level-all".
    const bool selected = search.levelFilter == level;
    const Shape capsule = Capsule();
    return Button(Text(label)
                      .font(VLType::caption.weight(Weight::medium))
                      .foregroundStyle(selected ? VLColor::washi : VLColor::inkSubtle)
                      .padding(Edges::horizontal, 10)
                      .padding(Edges::vertical, 6)
                      .background(Fill(capsule, selected ? VLColor::seal : Color::clear()))
                      .overlay(StrokeBorder(capsule, selected ? Color::clear() : VLColor::inkSubtle.opacity(0.3), 1))
                      // A 44-point target around the capsule, which keeps its size.
                      .frame({.minHeight = 44})
                      .contentShape(Rectangle()),
                  [&screen, &search, level] { search.chooseLevel(screen, level); })
        .buttonStyle(VLTactileButtonStyle{})
        .accessibilityAddTraits(selected ? AccessibilityTraits::isSelected : AccessibilityTraits::none)
        .accessibilityIdentifier("dict-level-" + level.value_or("all"));
}

// Draws the outlined ochre level capsule shared by all three kinds of result row.
View DictionaryView::jlptChip(const std::string& level) {
    return Text("JLPT " + level)
        .font(VLType::micro.weight(Weight::medium))
        .foregroundStyle(VLColor::ochre)
        .lineLimit(1)
        // Room for "JLPT N5" on one line beside a long meaning.
        .frame({.minWidth = 48})
        .padding(Edges::horizontal, 8)
        .padding(Edges::vertical, 3)
        .overlay(StrokeBorder(Capsule(), VLColor::ochre.opacity(0.6), 1));
}

// Pads the content by 16, stretches it to full width with leading alignment, and gives it the
// surface fill with a faint border. Used by all three row kinds.
View DictionaryView::resultCard(View content) {
    return std::move(content)
        .padding(16)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .background(Fill(RoundedRectangle(VLRadius::card), VLColor::surface))
        .overlay(StrokeBorder(RoundedRectangle(VLRadius::card), VLColor::inkSubtle.opacity(0.12), 1));
}

// Attaches a share action in the context menu and drag support, both carrying the same plain text.
View DictionaryView::shareable(View card, const std::string& text) {
    return std::move(card).contextMenu({ShareLink(text, Label("Chia sẻ", "square.and.arrow.up"))}).draggable(text);
}

// The icon, its colour and the accessibility label come from isSaved at build time. The tap
// toggles with the full title, subtitle, meaning and level, and captures item by value, so it does
// not depend on the argument after this call returns. Example identifier: kind kanji with key 日
// gives "dict-save-kanji-日".
View DictionaryView::saveButton(AppModel& app, const DictionarySearch::SaveArguments& item) {
    const bool saved = app.savedItems().isSaved(item.kind, item.key);
    return iconButton(Image(saved ? "bookmark.fill" : "bookmark").foregroundStyle(saved ? VLColor::ochre : VLColor::inkSubtle),
                      [&app, item] { app.savedItems().toggle(item.kind, item.key, item.title, item.subtitle, item.meaning, item.level); },
                      (saved ? "Bỏ lưu " : "Lưu ") + item.title)
        .accessibilityIdentifier(std::string("dict-save-") + kindIdentifier(item.kind) + "-" + item.key);
}

// Builds one vocabulary card. The top line holds the reading, expression, meaning in the gloss
// language, optional Hán-Việt, optional picture, level chip, speak button and save button. When
// this word is the expanded one, the pitch and collocation block appears under it.
View DictionaryView::vocabRow(const ScreenLifetime& screen, DictionarySearch& search, AppModel& app, JapaneseTTS* voice, const VocabDTO& v) {
    const std::string lang = app.glossLang();
    const bool expanded = search.expandedVocab() == v.id;
    // Only the first image address is used, resolved through app.imageURL. An absent or empty list
    // means no picture slot at all.
    const std::optional<std::string> picture =
        v.imageUrls && !v.imageUrls->empty() ? app.imageURL(v.imageUrls->front()) : std::nullopt;
    // A copy taken so the speak closure owns the text instead of referring to the list's element.
    const std::string expression = v.expression;

    // The reading line is shown only when it differs from the expression, so a kana-only word is
    // not printed twice. The level chip shows the first listed level, or "N5" when the word lists
    // none.
    View top = HStack({.alignment = VAlign::top}, {
        VStack({.alignment = HAlign::leading, .spacing = 4}, {
            When(v.reading != v.expression, Text(v.reading).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
            Text(v.expression).font(VLType::headline).foregroundStyle(VLColor::ink),
            Text(v.displayMeaning(lang)).font(VLType::note).foregroundStyle(VLColor::ink),
            When(v.hanViet && !v.hanViet->empty(),
                 Text("Hán-Việt: " + v.hanViet.value_or("")).font(VLType::caption).foregroundStyle(VLColor::seal)),
        }),
        Spacer(),
        When(picture.has_value(), AsyncImage(picture.value_or(""), [address = picture.value_or("")](ImagePhase phase) {
                                      // The image appears only after a successful load; every
                                      // other phase draws nothing, while the outer 56×56 frame
                                      // keeps the slot's size.
                                      return phase == ImagePhase::success ? ImageFile(address).scaledToFill().frame(56, 56) : EmptyView();
                                  })
                                      .frame(56, 56)
                                      .clipShape(RoundedRectangle(12))
                                      .accessibilityHidden(true)),
        VStack({.alignment = HAlign::trailing, .spacing = 8}, {
            jlptChip(v.levels.empty() ? "N5" : v.levels.front()),
            iconButton(Image("speaker.wave.2").foregroundStyle(VLColor::action),
                       [voice, expression] { if (voice) voice->speak(expression, JapaneseTTS::kStandardRate); }, "Nghe " + v.expression)
                .accessibilityIdentifier("dict-speak-" + std::to_string(v.id)),
            saveButton(app, DictionarySearch::saveArguments(v, lang)),
        }),
    });

    View expansion = EmptyView();
    // Only the row whose id equals expandedVocab() runs the pitch analysis and the collocation
    // lookup. Every other row skips them.
    if (expanded) {
        // Passes the expression and reading, with nullopt as the third argument.
        const PitchAccentInfo pitch = PitchAccent::analyze(v.expression, v.reading, std::nullopt);
        expansion = VStack({.alignment = HAlign::leading, .spacing = 4}, {
            Divider().opacity(0.3),
            HStack({.spacing = 8}, {
                Text(pitch.typeLabelJp).font(VLType::caption).foregroundStyle(VLColor::seal),
                Text(pitch.typeLabelVi).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
            }),
            PitchGraphView{.info = pitch, .height = 64},
            When(pitch.pairNoteVi.has_value(), Text(pitch.pairNoteVi.value_or("")).font(VLType::micro).foregroundStyle(VLColor::ochre)),
            collocationSection(search, voice, v),
        })
                        .accessibilityIdentifier("dict-pitch-" + std::to_string(v.id));
    }

    // The tap closure owns this copy of the word. The inner animation closure refers to that copy
    // through the outer closure.
    const VocabDTO word = v;
    View content = VStack({.alignment = HAlign::leading, .spacing = 4}, {std::move(top), When(expanded, std::move(expansion))})
                       .contentShape(Rectangle())
                       .onTapGesture([&screen, &search, word] {
                           // Toggling inside withAnimation makes the expansion ease in and out
                           // over 0.2 seconds.
                           withAnimation(Animation::easeInOut(0.2), [&screen, &search, &word] { search.toggleExpansion(screen, word); });
                       })
                       .accessibilityHint("Chạm để xem trọng âm")
                       .accessibilityIdentifier("dict-vocab-" + std::to_string(v.id));
    // Here the share menu wraps the tappable content, and the card is drawn around it. Kanji and
    // grammar rows apply shareable outside the card or link instead.
    return resultCard(shareable(std::move(content), DictionarySearch::shareText(v, lang))).padding(Edges::vertical, 8);
}

// Builds the collocation list under an expanded word from whatever the search currently holds for
// that id.
View DictionaryView::collocationSection(const DictionarySearch& search, JapaneseTTS* voice, const VocabDTO& v) {
    const std::vector<CollocationDTO>* found = search.collocations(v.id);
    // A null pointer or an empty list renders nothing, so a word without collocations gets no
    // heading or divider.
    if (!found || found->empty()) return EmptyView();
    std::vector<View> entries{Divider().opacity(0.3),
                              Text("CỤM TỪ HAY DÙNG").font(VLType::micro.weight(Weight::semibold)).foregroundStyle(VLColor::inkSubtle)};
    for (const CollocationDTO& c : *found) {
        const std::string expression = c.expression;
        // The reading is shown only when it is present, non-empty and different from the
        // expression.
        const bool showReading = c.reading && !c.reading->empty() && *c.reading != c.expression;
        entries.push_back(VStack({.alignment = HAlign::leading, .spacing = 2}, {
                              HStack({.spacing = 6}, {
                                  Text(c.expression).font(Font::system(14, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
                                  When(showReading, Text(c.reading.value_or("")).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)),
                                  Spacer(),
                                  iconButton(Image("speaker.wave.2").font(VLType::micro).foregroundStyle(VLColor::action),
                                             [voice, expression] { if (voice) voice->speak(expression, JapaneseTTS::kStandardRate); },
                                             "Nghe " + c.expression),
                              }),
                              Text(c.meaningVi).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                              When(c.contextNote && !c.contextNote->empty(),
                                   Text(c.contextNote.value_or("")).font(VLType::micro).foregroundStyle(VLColor::ochre)),
                          })
                              .id("colloc-" + std::to_string(c.id))
                              .accessibilityIdentifier("dict-colloc-" + std::to_string(c.id)));
    }
    return VStack({.alignment = HAlign::leading, .spacing = 4}, std::move(entries));
}

// Builds one kanji card that links to KanjiDetailView. It shows the character, joined Hán-Việt
// readings, meaning, reading line, level chip and save button.
View DictionaryView::kanjiRow(AppModel& app, const KanjiDTO& k) {
    const std::string lang = app.glossLang();
    std::string hanViet;
    // Puts "・" only between entries. For example, ["NHẬT", "NHỰT"] gives "NHẬT・NHỰT". An empty
    // list gives an empty string, which hides the Hán-Việt line.
    for (std::size_t i = 0; i < k.hanViet.size(); ++i) hanViet += (i ? "・" : "") + k.hanViet[i];
    View content = HStack({.alignment = VAlign::top}, {
        Text(k.ch).font(Font::system(40, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink).frame({.width = 52}),
        VStack({.alignment = HAlign::leading, .spacing = 4}, {
            When(!hanViet.empty(), Text(hanViet).font(VLType::caption.weight(Weight::semibold)).foregroundStyle(VLColor::seal)),
            Text(k.displayMeaning(lang)).font(VLType::note).foregroundStyle(VLColor::ink),
            Text(DictionarySearch::readingLine(k)).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
        }),
        Spacer(),
        VStack({.alignment = HAlign::trailing, .spacing = 8}, {jlptChip(k.level), saveButton(app, DictionarySearch::saveArguments(k, lang))}),
    });
    // The whole card is the link and hands a copy of the DTO to the detail view. The plain button
    // style keeps the card's own colours instead of a tinted button look.
    View link = NavigationLink(resultCard(std::move(content)), KanjiDetailView{.kanji = k})
                    .buttonStyle(BuiltinButtonStyle::plain)
                    .accessibilityIdentifier("dict-kanji-" + k.ch);
    return shareable(std::move(link), DictionarySearch::shareText(k, lang)).padding(Edges::vertical, 8);
}

// Builds a grammar card with the pattern, meaning, level chip and save button. It has no link and
// no expansion.
View DictionaryView::grammarRow(AppModel& app, const GrammarDTO& g) {
    const std::string lang = app.glossLang();
    View content = HStack({.alignment = VAlign::top}, {
        VStack({.alignment = HAlign::leading, .spacing = 4}, {
            Text(g.pattern).font(Font::system(20, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
            Text(g.displayMeaning(lang)).font(VLType::note).foregroundStyle(VLColor::ink),
        }),
        Spacer(),
        VStack({.alignment = HAlign::trailing, .spacing = 8}, {jlptChip(g.level), saveButton(app, DictionarySearch::saveArguments(g, lang))}),
    });
    return shareable(resultCard(std::move(content)), DictionarySearch::shareText(g, lang))
        .accessibilityIdentifier("dict-grammar-" + std::to_string(g.id))
        .padding(Edges::vertical, 8);
}

}  // namespace velmarin
