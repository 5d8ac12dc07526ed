/*
 * Draws the back of a study card as a column of sections: picture, meaning, pitch accent, example,
 * mnemonic, verb conjugations and a row of actions. Each section shows only when the card holds
 * what it needs. Static helpers derive each section's data from the Card, so body computes the
 * picture address, pitch analysis and conjugation once per render and hands them to the section
 * builders. The model is looked up in the environment, and the picture and the action row depend
 * on it. State carries whether the explanation sheet is shown.
 */
#include "shell/components/CardBack.h"

#include "appmodel/AppModel.h"
#include "models/ItemKey.h"
#include "shell/components/ExplainSheet.h"
#include "shell/components/PitchGraphView.h"
#include "shell/components/VLMarkdown.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

namespace {

// Section headings are small semibold seal-colored text with 1.5 tracking.
View caption(const std::string& text) {
    return Text(text).font(VLType::microSemibold).foregroundStyle(VLColor::seal).tracking(1.5);
}

// The panel shared by the pitch strip, the example, the mnemonic and the conjugations.
View panel(View content) {
    // Adds eight points of padding on a half-opaque canvas fill with the control radius.
    return content.padding(8).background(Fill(RoundedRectangle(VLRadius::control), VLColor::canvas.opacity(0.5)));
}

// The border repeats the given color at 35% opacity. A saved button's ochre tone therefore colors
// its text, icon and border alike.
View capsuleButton(View label, const Color& color, std::function<void()> action) {
    return Button(label.font(VLType::captionSemibold)
                      .foregroundStyle(color)
                      .padding(Edges::horizontal, 16)
                      .padding(Edges::vertical, 4)
                      .overlay(StrokeBorder(Capsule(), color.opacity(0.35), 1)),
                  std::move(action))
        .buttonStyle(BuiltinButtonStyle::plain);
}

}  // namespace

// A key that splitItemKey rejects, or whose type kindFromRaw does not know, is saved whole as
// vocab. Every card therefore gets a save target.
CardBack::SaveTarget CardBack::saveTarget(const std::string& itemKey) {
    if (auto parts = splitItemKey(itemKey))
        if (auto kind = SavedItemsStore::kindFromRaw(parts->type)) return {*kind, std::move(parts->key)};
    return {SavedItemsStore::Kind::vocab, itemKey};
}

const std::map<std::string, std::string>& CardBack::conjLabels() {
    // The table is built once, on first use. Form names it lacks are shown as they stand by
    // conjLabel.
    static const std::map<std::string, std::string> labels{
        {"masu", "ます"}, {"masen", "ません"}, {"mashita", "ました"}, {"masendeshita", "ませんでした"},
        {"te", "て"}, {"ta", "た"}, {"nai", "ない"}, {"nakatta", "なかった"}, {"ba", "ば"}, {"tara", "たら"},
        {"volitional", "意向"}, {"potential", "可能"}, {"passive", "受身"}, {"causative", "使役"},
        {"imperative", "命令"},
    };
    return labels;
}

std::string CardBack::conjLabel(const std::string& formName) {
    auto found = conjLabels().find(formName);
    // An unknown name such as "conditional" is returned unchanged.
    return found == conjLabels().end() ? formName : found->second;
}

std::optional<PitchAccentInfo> CardBack::pitchAnalysis(const Card& card) {
    // Only vocab cards get a pitch strip.
    if (card.kind != CardKind::vocab) return std::nullopt;
    // The reading is analysed when present; an empty reading falls back to the expression itself.
    const std::string& text = card.reading.empty() ? card.expression : card.reading;
    PitchAccentInfo info = PitchAccent::analyze(card.expression, text);
    // No moras means nothing to draw, so the strip is dropped instead of shown empty.
    if (info.moras.empty()) return std::nullopt;
    return info;
}

std::string CardBack::pitchLabel(const PitchAccentInfo& info) {
    // A pitch number of 0 shows only the type label. A pitch number of 2 gives the label followed
    // by " [2]".
    return info.pitchNumber == 0 ? info.typeLabelVi : info.typeLabelVi + " [" + std::to_string(info.pitchNumber) + "]";
}

std::optional<NativeCore::ConjugationResult> CardBack::conjugation(const Card& card) {
    // Needs a vocab card with part-of-speech tags.
    if (card.kind != CardKind::vocab || !card.pos) return std::nullopt;
    for (const std::string& tag : *card.pos) {
        // This is a prefix test: only tags starting with 'v' count. With tags {"n", "v5k"}, the
        // loop skips "n" and calls the conjugator once at "v5k". A card with no such tag gets no
        // grid.
        if (tag.rfind('v', 0) != 0) continue;
        // One call on the first verb tag, whatever it answers: the conjugator reads all the tags.
        auto result = NativeCore::conjugate(card.expression, card.reading, *card.pos);
        if (!result) return std::nullopt;  // a word it cannot conjugate shows no grid, by design
        return *result;
    }
    return std::nullopt;
}

std::optional<std::string> CardBack::pictureAddress(const AppModel& app, const Card& card) {
    auto address = app.imageURL(card.imagePath);
    // An address the model cannot build, or one that is not a web address, hides the picture band.
    if (!address || !TextSpan::isWebAddress(*address)) return std::nullopt;
    return address;
}

View CardBack::body(State& s) const {
    // The face is also drawn where no model is installed (component tests, the design gallery): it
    // then shows what the card alone holds, without the picture and the actions that need the model.
    AppModel* app = environmentIf<AppModel>();
    // Each optional is computed once, then tested both by When and before it is dereferenced, so
    // an absent value never reaches a section builder.
    const auto address = app ? pictureAddress(*app, card) : std::nullopt;
    const auto pitch = pitchAnalysis(card);
    const auto forms = conjugation(card);
    // Sections keep this fixed order. The picture and the action row both need the model.
    return VStack({.spacing = VLSpacing::sm}, {
        When(address.has_value(), address ? picture(*address) : EmptyView()),
        meaningSection(),
        When(pitch.has_value(), pitch ? pitchStrip(*pitch) : EmptyView()),
        When(card.exampleJa.has_value(), exampleSection()),
        When(card.mnemonic && !card.mnemonic->empty(), mnemonicSection()),
        When(forms.has_value(), forms ? conjugationSection(*forms) : EmptyView()),
        When(app != nullptr, app ? actionRow(s, *app) : EmptyView()),
    });
}

// The band keeps its 84 points whatever the load does: a failed picture leaves it empty.
View CardBack::picture(const std::string& address) const {
    return AsyncImage(address,
                      [address](ImagePhase phase) {
                          // While the load is pending the band shows a spinner. On success the
                          // image fills the width at 84 points.
                          switch (phase) {
                              case ImagePhase::success:
                                  return ImageFile(address).frame({.height = 84, .maxWidth = infinity});
                              case ImagePhase::failure: return EmptyView();
                              case ImagePhase::empty: break;
                          }
                          return ProgressView();
                      })
        .frame({.height = 84, .maxWidth = infinity})
        .clipShape(RoundedRectangle(VLRadius::control))
        .compactHeight({.hidden = true})  // where the window is short the meaning stands first under the word
        .accessibilityIdentifier("card-picture");
}

View CardBack::meaningSection() const {
    // The Hán-Việt line needs a present, non-empty value.
    const bool hanViet = card.hanViet && !card.hanViet->empty();
    // Where the window is short the meaning stands under the word without its caption.
    return VStack({.spacing = VLSpacing::xs}, {
        caption("Ý NGHĨA").compactHeight({.hidden = true}),
        Text(card.meaning)
            .font(VLType::lead)
            .foregroundStyle(VLColor::ink)
            .multilineTextAlignment(TextAlignment::center)
            .accessibilityIdentifier("card-meaning"),
        When(hanViet, Text("Hán-Việt: " + card.hanViet.value_or("")).font(VLType::note).foregroundStyle(VLColor::inkSubtle)),
    });
}

View CardBack::pitchStrip(const PitchAccentInfo& info) const {
    return panel(VStack({.spacing = VLSpacing::xs}, {
                     HStack({
                         caption("TRỌNG ÂM"),
                         Spacer(),
                         Text(pitchLabel(info)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                     }),
                     View(PitchGraphView{.info = info, .height = 72}),
                     Text(info.descriptionVi)
                         .font(VLType::micro)
                         .foregroundStyle(VLColor::inkSubtle)
                         .multilineTextAlignment(TextAlignment::center),
                 }))
        .accessibilityIdentifier("card-pitch");
}

View CardBack::exampleSection() const {
    // The example text is copied so the button's action keeps its own string.
    const std::string example = card.exampleJa.value_or("");
    return panel(VStack({.spacing = VLSpacing::xs}, {
        HStack({
            caption("CÂU VÍ DỤ"),
            Spacer(),
            Button(Label("Nghe câu", "speaker.wave.2").font(VLType::micro).foregroundStyle(VLColor::action),
                   [example, speech = environmentIf<JapaneseTTS>()] {
                       // The speech service is taken from the environment when the view is built.
                       // Without one the button still shows but does nothing.
                       if (speech) speech->speak(example, JapaneseTTS::kStandardRate);
                   })
                .buttonStyle(BuiltinButtonStyle::plain)
                .accessibilityIdentifier("card-tts-example"),
        }),
        Text(example).font(VLType::body).foregroundStyle(VLColor::ink),
        When(card.exampleVi.has_value(),
             Text(card.exampleVi.value_or("")).font(VLType::caption).foregroundStyle(VLColor::inkSubtle)),
    }));
}

View CardBack::mnemonicSection() const {
    return panel(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                     caption("GHI NHỚ"),
                     Text(vlMarkdown(card.mnemonic.value_or("")))
                         .font(VLType::caption)
                         .foregroundStyle(VLColor::ink)
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                 }))
        .accessibilityIdentifier("card-mnemonic");
}

View CardBack::conjugationSection(const NativeCore::ConjugationResult& result) const {
    // One cell per form, in the order the conjugator returns them. Each cell is identified by its
    // form name.
    std::vector<View> cells;
    for (const auto& form : result.forms)
        cells.push_back(VStack({.alignment = HAlign::leading, .spacing = 1}, {
                            Text(form.expression).font(VLType::note.weight(Weight::medium)).foregroundStyle(VLColor::ink),
                            Text(conjLabel(form.name)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                        })
                            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                            .id(form.name));
    // The header shows the conjugator's verb group, and the cells fill a two-column grid.
    return panel(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                     HStack({
                         caption("CHIA ĐỘNG TỪ"),
                         Spacer(),
                         Text(result.group).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                     }),
                     LazyVGrid({GridItem{}, GridItem{}}, 4, std::move(cells)),
                 }))
        .accessibilityIdentifier("card-conjugation");
}

View CardBack::actionRow(State& s, AppModel& app) const {
    const auto [kind, key] = saveTarget(card.itemKey);
    // The saved state is read at render time. It picks the label, icon and tone, so the button
    // shows the store as of this render.
    const bool saved = app.savedItems().isSaved(kind, key);
    const Color& tone = saved ? VLColor::ochre : VLColor::action;
    // The save action holds a pointer to the model's store and copies of the kind, key and card,
    // so toggling uses this render's card fields.
    SavedItemsStore* items = &app.savedItems();
    // The explain action sets the flag through a reference to the State. The sheet is bound to
    // that flag and builds ExplainSheet only while the flag is set.
    return HStack({.spacing = VLSpacing::md}, {
        capsuleButton(Label(saved ? "Đã lưu" : "Lưu", saved ? "bookmark.fill" : "bookmark"), tone,
                      [items, kind = kind, key = key, c = card] { items->toggle(kind, key, c.expression, c.reading, c.meaning, c.level); })
            .accessibilityIdentifier("card-save"),
        capsuleButton(Label("Giải thích AI", "sparkles"), VLColor::action, [&s] { s.showExplain = true; })
            .accessibilityIdentifier("card-explain-ai")
            .sheet(bind(s.showExplain), s.showExplain ? View(ExplainSheet{.card = card}) : EmptyView()),
    });
}

}  // namespace velmarin
