#pragma once
// vlChip: the screens' one capsule chip. The screen gives the label in its font; the chip colours it,
// pads it and draws the capsule by its look:
//   filter  outlined, on the seal when selected (the saved list's kinds)
//   choice  a soft fill, on the seal when selected (the rapid review's tempos)
//   entry   glass, never selected (the study screen's shortcuts)
//   tag     an ochre outline, never selected (a card's level)
//   plain   a surface fill, never selected (a battle verb's group)
// The insets stay the screen's: each chip row has a height of its own. Main actor only.

#include "shell/design/VLTheme.h"
#include "ui/Views.h"

namespace velmarin {

struct VLChipStyle {
    enum class Look { filter, choice, entry, tag, plain };
    Look look = Look::filter;
    bool selected = false;
    double horizontal = VLSpacing::sm;  // the label's inset from the capsule's ends
    double vertical = VLSpacing::xs;
    double minWidth = 0;  // a narrower label is centred in this width
};

ui::View vlChip(ui::View label, const VLChipStyle& style);

}  // namespace velmarin
