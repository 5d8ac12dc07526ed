/*
 * Builds a chip from a label in fixed steps: foreground() picks the label colour, an optional
 * minimum width and the padding are applied, and then the look picks the capsule's fill, outline
 * or glass. Only the filter and choice looks read `selected` for their backgrounds.
 */
#include "shell/components/VLChip.h"

namespace velmarin {

using namespace ui;
using Look = VLChipStyle::Look;

namespace {
// Only filter and choice use `selected`. Entry, tag and plain have one colour each.
Color foreground(const VLChipStyle& style) {
    switch (style.look) {
        case Look::filter: return style.selected ? VLColor::washi : VLColor::inkSubtle;
        case Look::choice: return style.selected ? Color::white() : VLColor::ink;
        case Look::entry: return VLColor::ink;
        case Look::tag: case Look::plain: return VLColor::inkSubtle;
    }
    // Reached only if `look` holds a value outside the enum's five cases.
    return VLColor::ink;
}
}  // namespace

View vlChip(View label, const VLChipStyle& style) {
    const bool on = style.selected;
    label.foregroundStyle(foreground(style));
    // A zero or negative minWidth leaves the label at its own width.
    if (style.minWidth > 0) label.frame({.minWidth = style.minWidth});
    label.padding(Edges::horizontal, style.horizontal).padding(Edges::vertical, style.vertical);
    switch (style.look) {
        case Look::filter:
            return label.background(Fill(Capsule(), on ? VLColor::seal : Color::clear()))
                .overlay(StrokeBorder(Capsule(), on ? Color::clear() : VLColor::inkSubtle.opacity(0.3), 1));
        case Look::choice: return label.background(Fill(Capsule(), on ? VLColor::seal : VLColor::inkSubtle.opacity(0.18)));
        case Look::entry:
            return label.glassEffect(Glass::regular().tint(VLColor::washi.opacity(0.35)), RoundedRectangle(VLRadius::badge));
        case Look::tag: return label.overlay(StrokeBorder(Capsule(), VLColor::ochre.opacity(0.6), 1));
        case Look::plain: return label.background(Fill(Capsule(), VLColor::surface));
    }
    // Same fallback as foreground(): the label is returned padded but without a background.
    return label;
}

}  // namespace velmarin
