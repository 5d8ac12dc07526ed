/*
 * Builds a study card's face as one vertical stack: a header of number, kind and level chips and
 * the seal, then the reading line, the expression and a listen button, and last either the turn
 * hint or, once revealed, the card's back in a scroll view. Where the height is compact the same
 * stack is restyled with tighter spacing, 12 points of padding and no minimum height. The listen
 * button speaks through the environment's speech service when one is present.
 */
#include "shell/components/CardFace.h"

#include "shell/components/CardBack.h"
#include "shell/components/VLChip.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

// Each named CardKind returns its label; the empty string after the switch is reached only by a
// value outside the named cases.
std::string CardFace::kindText(CardKind kind) {
    switch (kind) {
        case CardKind::vocab: return "Từ vựng";
        case CardKind::kanji: return "Kanji";
        case CardKind::grammar: return "Ngữ pháp";
    }
    return {};
}

// Example: reading "ねこ" under expression "ねこ" gives one space; reading "ねこ" under "猫" gives "ねこ";
// an empty reading under "猫" gives the empty string.
std::string CardFace::readingLine(const Card& card) { return card.reading == card.expression ? " " : card.reading; }

// An empty reading falls back to the expression, so a card with no reading still hands the speech
// service its expression.
std::string CardFace::spokenText(const Card& card) { return card.reading.empty() ? card.expression : card.reading; }

View CardFace::body() const {
    // Revealed, the rows stand 8 points apart instead of 24, which leaves more of the card's
    // height to the scrolling back.
    View ending = revealed ? ScrollView({View(CardBack{.card = card})}).accessibilityIdentifier("card-back")
                           : Text("Chạm để lật").font(VLType::caption).foregroundStyle(VLColor::inkSubtle);
    // Where the window is short the card drops its minimum height, its number and tags, and keeps its
    // insets small, so the back's meaning stands under the word in view rather than below the rating strip.
    return VStack({.spacing = revealed ? 8.0 : 24.0}, {
               header().compactHeight({.hidden = true}),
               Spacer(0),
               Text(readingLine(card)).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle),
               Text(card.expression)
                   .font(card.kind == CardKind::kanji ? VLType::glyph : VLType::display)
                   .foregroundStyle(VLColor::ink)
                   .minimumScaleFactor(0.5)
                   .accessibilityIdentifier("card-expression"),
               listenButton(),
               std::move(ending),
               Spacer(0),
           })
        .compactHeight({.spacing = VLSpacing::xs})
        .padding(24)
        .compactHeight({.padding = 12})
        .frame({.maxWidth = infinity, .minHeight = 380})
        .compactHeight({.minHeight = 0})
        .modifier(vlPaperCard(VLRadius::card));
}

View CardFace::header() const {
    View seal = View(VLHanko{.glyph = kStudySealGlyph, .size = 22});
    // The seal joins the matched-geometry effect only when a namespace was handed in; without one
    // it is laid out on its own.
    if (sealNS) seal.matchedGeometryEffect(kSealGeometryId, *sealNS);
    return HStack({
        When(index.has_value(), Text("THẺ #" + std::to_string(index.value_or(0)))
                                    .font(VLType::micro.weight(Weight::bold))
                                    .foregroundStyle(VLColor::inkSubtle)
                                    .accessibilityIdentifier("card-number")),
        Spacer(),
        chip(kindText(card.kind)),
        When(!card.level.empty(), chip(card.level)),  // a card of no level has no empty tag
        std::move(seal),
    });
}

// The kind chip and the level chip share this tag look with 3 points of vertical inset.
View CardFace::chip(const std::string& text) {
    return vlChip(Text(text).font(VLType::microMedium), {.look = VLChipStyle::Look::tag, .vertical = 3});
}

View CardFace::listenButton() const {
    return Button(Label("Nghe từ", "speaker.wave.2.fill")
                      .font(VLType::microMedium)
                      .foregroundStyle(VLColor::action)
                      .padding(Edges::horizontal, 8)
                      .padding(Edges::vertical, 4)
                      .overlay(StrokeBorder(Capsule(), VLColor::action.opacity(0.3), 1)),
                  [text = spokenText(card), speech = environmentIf<JapaneseTTS>()] {
                      // Without a speech service in the environment a tap does nothing.
                      if (speech) speech->speak(text, JapaneseTTS::kStandardRate);
                  })
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityLabel("Nghe từ " + card.expression)  // the visible name first, as speech control expects
        .accessibilityIdentifier("card-tts-word");
}

}  // namespace velmarin
