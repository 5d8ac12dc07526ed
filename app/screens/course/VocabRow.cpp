/*
 * Draws one vocabulary item in one of two layouts, chosen by `expanded`. compactView wraps
 * compactContent in a lesson card whose chevron button and whole-card tap both call onOpen.
 * expandedView stacks focusBar over a revealed CardFace of the item's card, with the lesson level
 * written into it. Listen buttons get closures from `speaking` that hold the JapaneseTTS found in
 * the environment when the row is drawn. The row keeps no state of its own: each tap goes back to
 * the owner through a callback, and the owner rebuilds the row.
 */
#include "screens/course/VocabRow.h"

#include "screens/course/LessonCard.h"
#include "shell/components/CardFace.h"
#include "shell/components/VLMarkdown.h"
#include "shell/design/VLTheme.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

using namespace ui;

namespace {
// Fire-and-forget, as every listen control of the course; the synthesiser is the one the row was drawn with.
std::function<void()> speaking(JapaneseTTS* tts, std::string text) {
    // The text is moved into the closure, and the pointer is captured rather than looked up again
    // on tap. A null synthesiser makes the tap do nothing.
    return [tts, text = std::move(text)] {
        if (tts) tts->speak(text, JapaneseTTS::kStandardRate);
    };
}
}  // namespace

View VocabRow::body() const {
    // Only one form exists at a time; each branch carries its own transition, so switching
    // `expanded` fades one out and brings the other in.
    return Either(expanded, expandedView(), compactView());
}

View VocabRow::compactView() const {
    // The chevron sits at the bottom trailing corner. Its 40 by 40 frame with a rectangle content
    // shape makes the 22-point symbol easier to hit, and both it and the card-wide tap lead to
    // onOpen.
    return lessonCard(compactContent())
        .overlay(Button(Image("chevron.down.circle.fill").font(Font::system(22)).foregroundStyle(VLColor::action)
                            .frame(40, 40).contentShape(Rectangle()),
                        onOpen)
                     .buttonStyle(BuiltinButtonStyle::plain)
                     .accessibilityLabel(item.expr + ", " + item.meaning)
                     .accessibilityHint("Chạm để xem chi tiết")
                     .accessibilityIdentifier("vocab-open-" + item.id),
                 Alignment{HAlign::trailing, VAlign::bottom})
        .contentShape(Rectangle())
        .onTapGesture(onOpen)
        .transition(Transition::opacity())
        .accessibilityIdentifier("vocab-row-" + item.id);
}

View VocabRow::compactContent() const {
    // A mnemonic that is present but empty counts as none, so no bulb line is drawn for it.
    const bool hasMnemonic = item.mnemonic && !item.mnemonic->empty();
    // May be null; it is passed as is to every `speaking` closure below.
    JapaneseTTS* tts = environmentIf<JapaneseTTS>();
    // Any phase other than success, loading or failed alike, shows a faint filled square at the
    // same 64 by 64 size, so the layout does not jump when the image arrives.
    View picture = imageURL ? AsyncImage(*imageURL,
                                         [address = *imageURL](ImagePhase phase) {
                                             if (phase != ImagePhase::success)
                                                 return Fill(Rectangle(), VLColor::inkSubtle.opacity(0.1));
                                             return ImageFile(address).scaledToFill();
                                         })
                                  .frame(64, 64)
                                  .clipShape(RoundedRectangle(VLRadius::control))
                                  .accessibilityHidden(true)
                                  .accessibilityIdentifier("vocab-picture-" + item.id)
                            : EmptyView();
    // Top-aligned, so the picture and the listen button stay level with the first line however
    // many optional lines the middle column gets. Spacer(0) pushes the listen button to the
    // trailing edge without forcing a minimum gap.
    return HStack({.alignment = VAlign::top, .spacing = VLSpacing::md}, {
        When(imageURL.has_value(), std::move(picture)),
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
            When(item.reading != item.expr, Text(item.reading).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)
                                                .accessibilityIdentifier("vocab-reading-" + item.id)),
            Text(item.expr).font(VLType::headline).foregroundStyle(VLColor::ink).accessibilityIdentifier("vocab-expr-" + item.id),
            Text(item.meaning).font(VLType::note).foregroundStyle(VLColor::ink),
            When(!item.hv.empty(), Text("Hán-Việt: " + item.hv).font(VLType::caption).foregroundStyle(VLColor::seal)
                                       .accessibilityIdentifier("vocab-hv-" + item.id)),
            When(!item.exJa.empty(),
                 HStack({.alignment = VAlign::firstTextBaseline, .spacing = VLSpacing::sm}, {
                     VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
                         Text(item.exJa).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                         Text(item.exVi).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
                     }),
                     Spacer(0),
                     Button(Image("speaker.wave.2").font(VLType::micro).foregroundStyle(VLColor::action)
                                .frame(32, 32).contentShape(Rectangle()),
                            speaking(tts, item.exJa))
                         .buttonStyle(BuiltinButtonStyle::plain)
                         .accessibilityLabel("Nghe ví dụ: " + item.exJa)
                         .accessibilityIdentifier("vocab-listen-example-" + item.id),
                 })
                     .accessibilityIdentifier("vocab-example-" + item.id)),
            When(hasMnemonic, HStack({.alignment = VAlign::firstTextBaseline, .spacing = VLSpacing::xs}, {
                                  Image("lightbulb"),
                                  Text(vlMarkdown(item.mnemonic.value_or(""))),
                              })
                                  .font(VLType::micro)
                                  .foregroundStyle(VLColor::ochre)
                                  .accessibilityIdentifier("vocab-mnemonic-" + item.id)),
        }),
        Spacer(0),
        Button(Image("speaker.wave.2").foregroundStyle(VLColor::action).frame({.minWidth = 44, .minHeight = 44})
                   .contentShape(Rectangle()),
               speaking(tts, item.expr))
            .buttonStyle(BuiltinButtonStyle::plain)
            .accessibilityLabel("Nghe " + item.expr)
            .accessibilityIdentifier("vocab-listen-" + item.id),
    });
}

View VocabRow::expandedView() const {
    // The bar is indented but the card face is not, so the bar's controls line up inside the
    // card's edges.
    return VStack({.spacing = VLSpacing::xs}, {
        focusBar().padding(Edges::horizontal, VLSpacing::sm),
        CardFace{.card = cardOfLesson(), .revealed = true, .index = std::nullopt, .sealNS = std::nullopt},
    })
        .transition(Transition::opacity().combined(Transition::move(Edge::bottom)))
        .accessibilityIdentifier("vocab-focus-" + item.id);
}

Card VocabRow::cardOfLesson() const {
    // The item's card is taken as is, and its level is then set from the owner's `level`,
    // replacing whatever the item's card held.
    Card card = item.card();
    card.level = level;
    return card;
}

View VocabRow::focusBar() const {
    // One font for every symbol in the bar keeps the close, up and down glyphs the same size.
    const Font symbol = VLType::captionSemibold;
    // The position shows 1-based, so idx 2 of total 12 reads "3/12". At idx 0 hasPrevious is
    // false, and at idx 11 of 12 hasNext is false because 11 + 1 < 12 fails. Each step closure
    // holds its own copy of onJump and skips the call when that copy is empty.
    return HStack({
        Button(Image("xmark").font(symbol).foregroundStyle(VLColor::inkSubtle).frame(30, 30), onClose)
            .buttonStyle(BuiltinButtonStyle::plain)
            .accessibilityLabel("Thu gọn")
            .accessibilityIdentifier("vocab-close-" + item.id),
        Spacer(),
        Text(std::to_string(position.idx + 1) + "/" + std::to_string(position.total))
            .font(VLType::microMedium)
            .foregroundStyle(VLColor::inkSubtle)
            .accessibilityIdentifier("vocab-position-" + item.id),
        Spacer(),
        HStack({.spacing = VLSpacing::sm}, {
            Button(Image("chevron.up").font(symbol), [jump = onJump] { if (jump) jump(-1); })
                .accessibilityLabel("Từ trước")
                .disabled(!hasPrevious(position))
                .accessibilityIdentifier("vocab-previous-" + item.id),
            Button(Image("chevron.down").font(symbol), [jump = onJump] { if (jump) jump(+1); })
                .accessibilityLabel("Từ tiếp theo")
                .disabled(!hasNext(position))
                .accessibilityIdentifier("vocab-next-" + item.id),
        })
            .foregroundStyle(VLColor::action)
            .buttonStyle(BuiltinButtonStyle::plain),
    });
}

}  // namespace velmarin
