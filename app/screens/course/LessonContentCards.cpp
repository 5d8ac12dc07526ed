// LessonWorkspaceView, the content cards: a vocabulary row, a kanji with its facts and look-up, a
// grammar point, a sentence pattern and the reading, each on the one lesson-card look. Every listen
// control speaks through the JapaneseTTS in the environment, fire-and-forget.
#include "appmodel/AppModel.h"
#include "appmodel/Course.h"
#include "screens/course/LessonCard.h"
#include "screens/course/LessonWorkspaceView.h"
#include "screens/course/VocabRow.h"
#include "shell/components/VLMarkdown.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

namespace {

// The synthesiser is read from the environment when the action is built, not when it is tapped.
// With none there, the tap does nothing.
std::function<void()> speaking(std::string text) {
    return [tts = environmentIf<JapaneseTTS>(), text = std::move(text)] {
        if (tts) tts->speak(text, JapaneseTTS::kStandardRate);
    };
}

// The 44-point minimum frame with a rectangular content shape makes the whole square tappable, not
// just the speaker glyph.
View listenButton(std::string text, std::string label, std::string identifier) {
    return Button(Image("speaker.wave.2").foregroundStyle(VLColor::action).frame({.minWidth = 44, .minHeight = 44})
                      .contentShape(Rectangle()),
                  speaking(std::move(text)))
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityLabel(std::move(label))
        .accessibilityIdentifier(std::move(identifier));
}

// Monospaced 13-point text on a 6% tint of the action colour sets the formula apart from the prose
// around it.
View formulaBox(const std::string& formula) {
    return Text(formula)
        .font(Font::system(13, std::nullopt, FontDesign::monospaced))
        .foregroundStyle(VLColor::action)
        .padding(Edges::horizontal, VLSpacing::sm)
        .padding(Edges::vertical, VLSpacing::xs)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .background(Fill(RoundedRectangle(8), VLColor::action.opacity(0.06)));
}

// First-baseline alignment keeps the bulb level with the tip's first line. The text goes through
// vlMarkdown, so inline markup in it is rendered.
View tipLabel(const std::string& text) {
    return HStack({.alignment = VAlign::firstTextBaseline, .spacing = VLSpacing::xs}, {
               Image("lightbulb"),
               Text(vlMarkdown(text)),
           })
        .font(VLType::micro)
        .foregroundStyle(VLColor::ochre);
}

View separator() { return Divider().opacity(0.4); }

// Drawn on the kanji's tile, which stays light in both schemes as the stroke drawings it also holds
// are dark on light: so sumi, not the ink that turns light at night.
View glyphText(const std::string& ch) {
    return Text(ch).font(Font::system(44, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::sumi);
}

}  // namespace

View LessonWorkspaceView::vocabCard(State& s, AppModel& app, const LessonVocabItemDTO& item, const course::VocabRow& row) const {
    // The position and the expanded flag come from the row the caller computed for this render.
    const auto position = row.position;
    const bool expanded = row.expanded;
    // The closures keep a pointer to the screen's State, so they change the shared state rather
    // than a copy, and they outlast this call.
    State* state = &s;
    // A single optional id means that opening one row replaces whichever was open, and nullopt
    // closes it. The change runs inside the gentle animation.
    auto set = [state](std::optional<std::string> id) {
        withAnimation(VLMotion::gentle, [state, id = std::move(id)] { state->expandedVocab = id; });
    };
    return View(VocabRow{
                    .item = item,
                    .level = level,
                    .expanded = expanded,
                    .position = {position.idx, position.total},
                    .imageURL = app.imageURL(item.imageUrl),
                    .onOpen = [set, id = item.id] { set(id); },
                    .onClose = [set] { set(std::nullopt); },
                    // The index is looked up again at the tap: the list may have been reloaded since.
                    .onJump =
                        [state, set, id = item.id](int offset) {
                            // Before a workspace is loaded, a jump is ignored.
                            if (!state->workspace) return;
                            const auto from = course::vocabPosition(state->workspace->vocab, id).idx;
                            // When vocabJumpTarget yields no id, the open row stays as it is.
                            if (auto target = course::vocabJumpTarget(state->workspace->vocab, offset, from)) set(*target);
                        },
                })
        .id("vocab-" + item.id);
}

View LessonWorkspaceView::kanjiCard(State& s, AppModel& app, const LessonKanjiItemDTO& item) const {
    // Without a picture address the tile shows the character itself.
    const std::optional<std::string> picture = app.imageURL(item.imageUrl);
    View glyph = picture ? AsyncImage(*picture,
                                      [ch = item.ch, address = *picture](ImagePhase phase) {
                                          // The loading and failed phases both fall back to the
                                          // character, so the tile is never empty.
                                          if (phase != ImagePhase::success) return glyphText(ch);
                                          return ImageFile(address).scaledToFill();
                                      })
                         : glyphText(item.ch);
    State* state = &s;
    // The shared pointer keeps the model alive for the whole look-up, even if the card is redrawn
    // meanwhile.
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // Not tied to the card: a look-up runs to its end and the last to finish opens its kanji, while the
    // screen lives.
    auto lookUp = [state, model, ch = item.ch] {
        auto search = [](std::shared_ptr<AppModel> model, std::string ch) -> runtime::Task<std::optional<KanjiDTO>> {
            // The network search runs off the main actor, asking for a single result for the
            // character.
            auto asking = runtime::onBackground([api = model->api(), ch] { return api->searchKanji(ch, std::nullopt, 1); });
            auto reply = co_await asking;
            // A failed request ends with nullopt, so nothing opens.
            if (!reply) co_return std::nullopt;
            co_return course::pickLookedUpKanji(*reply, ch);
        };
        // The completion sets kanjiDetail only when a kanji was picked, so a miss leaves the
        // current detail unchanged.
        state->run(model, search(model, ch), [state](std::optional<KanjiDTO> kanji) {
            if (kanji) state->kanjiDetail = std::move(kanji);
        });
    };
    std::vector<View> related;
    // An absent or empty list leaves hasRelated false, which hides the separator, the section
    // title and the list together.
    if (item.relatedWords)
        for (const RelatedWordDTO& word : *item.relatedWords)
            related.push_back(HStack({
                                  Text(word.expression).font(VLType::note.weight(Weight::medium)).foregroundStyle(VLColor::ink),
                                  Text(word.reading).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                                  Spacer(),
                                  Text(word.meaning).font(VLType::caption).foregroundStyle(VLColor::inkSubtle).lineLimit(1),
                              })
                                  .accessibilityLabel(word.expression + ", " + word.reading + ", " + word.meaning));
    const bool hasRelated = !related.empty();
    return lessonCard(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
        HStack({.alignment = VAlign::top, .spacing = VLSpacing::md}, {
            std::move(glyph)
                .frame(72, 72)
                .background(Fill(RoundedRectangle(VLRadius::control), VLColor::washiBright.opacity(0.6)))
                .clipShape(RoundedRectangle(VLRadius::control))
                .accessibilityLabel("Chữ " + item.ch)
                .accessibilityIdentifier("lesson-kanji-glyph-" + item.ch),
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                When(!item.hv.empty(), Text(item.hv).font(VLType::caption.weight(Weight::semibold)).foregroundStyle(VLColor::seal)),
                Text(item.meaning).font(VLType::note).foregroundStyle(VLColor::ink),
                Text(course::readingChips(item)).font(VLType::caption).foregroundStyle(VLColor::inkSubtle)
                    .accessibilityIdentifier("lesson-kanji-facts-" + item.ch),
            }),
            Spacer(0),
            Button(Image("square.grid.3x3.topleft.filled").font(VLType::caption).foregroundStyle(VLColor::inkSubtle)
                       .frame(44, 44).contentShape(Rectangle()),
                   lookUp)
                .buttonStyle(BuiltinButtonStyle::plain)
                .accessibilityLabel("Phân giải " + item.ch)
                .accessibilityIdentifier("lesson-kanji-detail-" + item.ch),
        }),
        When(!item.mnemonic.empty(), tipLabel(item.mnemonic)),
        When(hasRelated, separator()),
        When(hasRelated, Text("Từ liên quan").font(VLType::micro.weight(Weight::semibold)).foregroundStyle(VLColor::inkSubtle).tracking(1)),
        When(hasRelated, VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, std::move(related))),
    }));
}

View LessonWorkspaceView::grammarCard(const LessonGrammarItemDTO& item) const {
    std::vector<View> examples;
    // The example's position goes into its identifier, so two examples with the same sentence stay
    // distinct.
    for (std::size_t i = 0; i < item.examples.size(); ++i) {
        const LessonGrammarExampleDTO& example = item.examples[i];
        examples.push_back(
            Button(HStack({.alignment = VAlign::firstTextBaseline, .spacing = VLSpacing::sm}, {
                       VStack({.alignment = HAlign::leading, .spacing = 2}, {
                           Text(example.ja).font(VLType::note).foregroundStyle(VLColor::ink),
                           Text(example.vi).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                       }),
                       Spacer(0),
                       Image("speaker.wave.2").font(VLType::micro).foregroundStyle(VLColor::action),
                   })
                       .frame({.maxWidth = infinity, .minHeight = 44})
                       .contentShape(Rectangle()),
                   speaking(example.ja))
                .buttonStyle(BuiltinButtonStyle::plain)
                .accessibilityLabel("Nghe ví dụ: " + example.ja)
                .accessibilityIdentifier("grammar-example-" + item.id + "-" + std::to_string(i)));
    }
    const bool hasExamples = !examples.empty();
    // An optional that is present but empty counts as missing, so no blank furigana line is drawn;
    // the same holds for the mnemonic.
    const bool hasReading = item.reading && !item.reading->empty();
    const bool hasMnemonic = item.mnemonic && !item.mnemonic->empty();
    // Each When drops its part entirely when its condition is false, so a sparse grammar item
    // still gives a compact card.
    return lessonCard(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
        HStack({.alignment = VAlign::top}, {
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                Text(item.pattern).font(Font::system(20, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
                When(hasReading, Text(item.reading.value_or("")).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
            }),
            Spacer(),
            listenButton(item.pattern, "Nghe mẫu " + item.pattern, "grammar-listen-" + item.id),
        }),
        Text(item.meaning).font(VLType::note).foregroundStyle(VLColor::ink),
        When(!item.formula.empty(), formulaBox(item.formula)),
        When(!item.usage.empty(), Text(item.usage).font(VLType::caption).foregroundStyle(VLColor::inkSubtle)),
        When(hasExamples, separator()),
        When(hasExamples, VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, std::move(examples))),
        When(hasMnemonic, tipLabel(item.mnemonic.value_or(""))),
    }))
        .accessibilityIdentifier("grammar-card-" + item.id);
}

View LessonWorkspaceView::patternCard(const SentencePatternDTO& item) const {
    // The numeric id is converted once and used for both identifiers.
    const std::string id = std::to_string(item.id);
    const bool hasFurigana = item.furigana && !item.furigana->empty();
    const bool hasNote = item.usageNote && !item.usageNote->empty();
    // The separator is always drawn, because the sentence block below it is always present.
    return lessonCard(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
        HStack({.alignment = VAlign::top}, {
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                Text(item.patternName).font(Font::system(20, Weight::medium, FontDesign::serif)).foregroundStyle(VLColor::ink),
                When(!item.category.empty(), Text(item.category).font(VLType::micro.weight(Weight::semibold)).foregroundStyle(VLColor::action)),
            }),
            Spacer(),
            // Names the pattern, speaks its sentence.
            listenButton(item.sentenceJa, "Nghe câu mẫu " + item.patternName, "pattern-listen-" + id),
        }),
        When(!item.formulaStructure.empty(), formulaBox(item.formulaStructure)),
        separator(),
        VStack({.alignment = HAlign::leading, .spacing = 2}, {
            When(hasFurigana, Text(item.furigana.value_or("")).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
            Text(item.sentenceJa).font(VLType::note).foregroundStyle(VLColor::ink),
            Text(item.sentenceVi).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
        })
            .accessibilityLabel(item.furigana.value_or("") + " " + item.sentenceJa + ", " + item.sentenceVi),
        When(hasNote, tipLabel(item.usageNote.value_or(""))),
    }))
        .accessibilityIdentifier("pattern-card-" + id);
}

// The listen button speaks audioText, not the passage shown on the card.
View LessonWorkspaceView::readingCard(const LessonReadingDTO& item) const {
    return lessonCard(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, {
        HStack({
            Text(item.title).font(VLType::lead).foregroundStyle(VLColor::ink),
            Spacer(),
            Button(Label("Nghe", "speaker.wave.2").font(VLType::caption.weight(Weight::medium)).foregroundStyle(VLColor::action)
                       .frame({.minHeight = 44}).contentShape(Rectangle()),
                   speaking(item.audioText))
                .buttonStyle(BuiltinButtonStyle::plain)
                .accessibilityIdentifier("reading-listen"),
        }),
        Text(item.passageJa).font(VLType::note).foregroundStyle(VLColor::ink),
        separator(),
        Text(item.passageVi).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
    }))
        .accessibilityIdentifier("reading-card");
}

}  // namespace velmarin
