#pragma once
// VLTheme: the design tokens every screen draws with (colours, fonts, spacings, corner radii), the
// light/dark colour initialiser, and the shared surface treatments: the paper card, the tab-bar
// clearance, the tactile button style, the glass functions and the seal square (VLHanko).
// Invariants: tokens are built once, before main, and never change; an adaptive colour resolves to its
// dark value only under a dark appearance (light and unspecified both read light).
// Thread safety: tokens are immutable, readable from any thread; views are main actor only.

#include <string>
#include <utility>
#include <vector>

#include "ui/Views.h"

namespace velmarin {

// The platform colour's light/dark initialiser.
ui::Color colorLightDark(const ui::Color& light, const ui::Color& dark);

namespace VLColor {
// Fixed colours.
extern const ui::Color seal, night, navy, washi, washiBright, paper, sumi, sakura, ochre, matcha, gold, teal;
// Adaptive colours.
extern const ui::Color edge, paperShadow, canvas, surface, ink, inkSubtle, action;
// Every token with its CSS variable name, for the page's stylesheet, and the accents' text shades
// ("<token>-text", each a light and a dark value), with which the page draws an accent as text.
const std::vector<std::pair<std::string, ui::Color>>& all();
}  // namespace VLColor

namespace VLType {
extern const ui::Font micro, caption, note, body, lead, title, headline, display, glyph, furigana;
// The emphasised styles the screens share: a chip's, a panel header's, a button's title.
extern const ui::Font microMedium, microSemibold, captionSemibold, bodySemibold;
}

namespace VLSpacing {
constexpr double xxs = 2;  // a label and its caption
constexpr double xs = 4, sm = 8, md = 16, lg = 24, xl = 32;
}

namespace VLRadius {
constexpr double bar = 3;    // a chart's bars
constexpr double stamp = 8;  // the seal stamped on a finished session
constexpr double control = 12, card = 16, modal = 24;
constexpr double badge = ui::infinity;  // fully rounded ends, whatever the height
}

// The pressed state of the screens' plain buttons: 95 % size, 85 % opacity, a short spring; it does
// not consult reduce motion.
class VLTactileButtonStyle final : public ui::ButtonStyle {
public:
    ui::View makeBody(ui::View label, bool isPressed) const override;
};

// The shared surface treatments, applied with View::modifier: `card.modifier(vlPaperCard(VLRadius::card))`.
using ViewModifier = std::function<ui::View(ui::View)>;
ViewModifier vlPaperCard(double radius);
ViewModifier vlTabBarClearance();
// Whether a glass card answers a touch (the platform's interactive glass) or only shows.
enum class VLGlass { still, interactive };
ViewModifier vlGlassCard(VLGlass glass, double radius);
ViewModifier vlGlassButton();

// A primary button's fill and the colour its title takes on it, paired to read at 4.5:1 in both
// schemes: the platform draws a prominent button's title white whatever its tint, which reads on the
// seal but not on a fill that is light (sakura, the action colour at night).
struct VLPrimaryTint {
    ui::Color fill;
    ui::Color title;
};
namespace VLPrimary {
extern const VLPrimaryTint seal;    // white on the seal: the screens' primary action
extern const VLPrimaryTint action;  // the canvas on the action colour: navy by day, light blue at night
extern const VLPrimaryTint sakura;  // sumi on sakura: going back over what was missed
}  // namespace VLPrimary
ViewModifier vlPrimaryButton(const VLPrimaryTint& tint = VLPrimary::seal);

// A small square seal stamped with one character; decorative, hidden from accessibility.
struct VLHanko {
    std::string glyph{};
    double size = 22;
    ui::View body() const;
};

}  // namespace velmarin
