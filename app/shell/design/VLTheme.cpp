#include "shell/design/VLTheme.h"

namespace velmarin {

ui::Color colorLightDark(const ui::Color& light, const ui::Color& dark) { return ui::Color::adaptive(light, dark); }

namespace VLColor {
namespace {
ui::Color token(const char* name, ui::Color color) { return color.named(std::string("vl-") + name); }
}  // namespace

// Defined in this order in one file: the adaptive tokens read the fixed ones, which are built first.
const ui::Color seal = token("seal", ui::Color::rgb(0.69, 0.204, 0.122));
const ui::Color night = token("night", ui::Color::rgb(0.059, 0.102, 0.188));
const ui::Color navy = token("navy", ui::Color::rgb(0.071, 0.161, 0.29));
const ui::Color washi = token("washi", ui::Color::rgb(0.949, 0.929, 0.878));
const ui::Color washiBright = token("washiBright", ui::Color::rgb(0.996, 0.976, 0.925));
const ui::Color paper = token("paper", ui::Color::rgb(0.984, 0.957, 0.894));
const ui::Color sumi = token("sumi", ui::Color::rgb(0.114, 0.102, 0.086));
const ui::Color sakura = token("sakura", ui::Color::rgb(0.851, 0.42, 0.42));
const ui::Color ochre = token("ochre", ui::Color::rgb(0.769, 0.545, 0.196));
const ui::Color matcha = token("matcha", ui::Color::rgb(0.243, 0.482, 0.329));
const ui::Color gold = token("gold", ui::Color::rgb(0.961, 0.737, 0.494));
const ui::Color teal = token("teal", ui::Color::rgb(0.235, 0.867, 0.78));

const ui::Color edge = token("edge", colorLightDark(sumi.opacity(0.08), washi.opacity(0.12)));
const ui::Color paperShadow =
    token("paperShadow", colorLightDark(ui::Color::rgb(0.729, 0.675, 0.58).opacity(0.28), ui::Color::black().opacity(0.45)));
const ui::Color canvas = token("canvas", colorLightDark(washiBright, night));
const ui::Color surface = token("surface", colorLightDark(paper, ui::Color::rgb(0.1, 0.15, 0.26)));
const ui::Color ink = token("ink", colorLightDark(sumi, washi));
const ui::Color inkSubtle = token("inkSubtle", colorLightDark(sumi.opacity(0.62), washi.opacity(0.62)));
const ui::Color action = token("action", colorLightDark(navy, ui::Color::rgb(0.58, 0.72, 0.92)));

namespace {
// The accents as text: a shade per scheme that reads at 4.5:1 or better on the canvas, the surface, the
// glass card and a row tinted with the accent, where the accent itself would not (seal on the night
// canvas reads 2.8:1, ochre on paper 2.7:1). Fills keep the accent.
const std::vector<std::pair<std::string, ui::Color>>& textShades() {
    using ui::Color;
    static const std::vector<std::pair<std::string, ui::Color>> shades = {
        {"vl-seal-text", colorLightDark(Color::rgb(0.6, 0.17, 0.1), Color::rgb(0.97, 0.5, 0.43))},
        {"vl-ochre-text", colorLightDark(Color::rgb(0.52, 0.34, 0.06), Color::rgb(0.86, 0.64, 0.3))},
        {"vl-sakura-text", colorLightDark(Color::rgb(0.66, 0.2, 0.22), Color::rgb(0.93, 0.55, 0.55))},
        {"vl-matcha-text", colorLightDark(Color::rgb(0.17, 0.4, 0.25), Color::rgb(0.45, 0.74, 0.56))},
        {"vl-gold-text", colorLightDark(Color::rgb(0.5, 0.33, 0.07), Color::rgb(0.961, 0.737, 0.494))},
        {"vl-teal-text", colorLightDark(Color::rgb(0.04, 0.42, 0.38), Color::rgb(0.235, 0.867, 0.78))},
    };
    return shades;
}
}  // namespace

const std::vector<std::pair<std::string, ui::Color>>& all() {
    static const std::vector<std::pair<std::string, ui::Color>> tokens = [] {
        std::vector<std::pair<std::string, ui::Color>> list;
        for (const ui::Color* c : {&seal, &night, &navy, &washi, &washiBright, &paper, &sumi, &sakura, &ochre, &matcha,
                                   &gold, &teal, &edge, &paperShadow, &canvas, &surface, &ink, &inkSubtle, &action})
            list.emplace_back(c->token(), *c);
        for (const auto& shade : textShades()) list.push_back(shade);
        return list;
    }();
    return tokens;
}
}  // namespace VLColor

namespace VLType {
using ui::FontDesign;
using ui::Weight;
const ui::Font micro = ui::Font::system(11, Weight::medium);
const ui::Font caption = ui::Font::system(13);
const ui::Font note = ui::Font::system(14);
const ui::Font body = ui::Font::system(16);
const ui::Font lead = ui::Font::system(18, Weight::medium);
const ui::Font title = ui::Font::system(22, Weight::semibold);
const ui::Font headline = ui::Font::system(28, Weight::bold);
const ui::Font display = ui::Font::system(36, Weight::bold);
const ui::Font glyph = ui::Font::system(64, Weight::medium, FontDesign::serif);
const ui::Font furigana = ui::Font::system(11, Weight::regular, FontDesign::serif);
// After the styles they emphasise, which are built first in this file.
const ui::Font microMedium = micro.weight(Weight::medium);
const ui::Font microSemibold = micro.weight(Weight::semibold);
const ui::Font captionSemibold = caption.weight(Weight::semibold);
const ui::Font bodySemibold = body.weight(Weight::semibold);
}  // namespace VLType

ui::View VLTactileButtonStyle::makeBody(ui::View label, bool isPressed) const {
    return label.scaleEffect(isPressed ? 0.95 : 1)
        .opacity(isPressed ? 0.85 : 1)
        .animation(ui::Animation::spring(0.15, 0.85, 0), isPressed);
}

ViewModifier vlPaperCard(double radius) {
    return [radius](ui::View content) {
        return content.background(ui::Fill(ui::RoundedRectangle(radius), VLColor::surface))
            .overlay(ui::StrokeBorder(ui::RoundedRectangle(radius), VLColor::edge, 1))
            .shadow(VLColor::paperShadow, 12, 0, 4);
    };
}

// The tab bar floats over the content on a phone, so the content ends 60 points above it there. The
// page's frame puts the tab bar beside the content, never over it: nothing to clear, in any width.
ViewModifier vlTabBarClearance() {
    return [](ui::View content) { return content; };
}

ViewModifier vlGlassCard(VLGlass glass, double radius) {
    return [interactive = glass == VLGlass::interactive, radius](ui::View content) {
        // The platform's material is light on paper and dark at night: secondary text reads on both.
        auto glass = ui::Glass::regular().interactive(interactive).tint(
            colorLightDark(VLColor::washi.opacity(0.35), ui::Color::rgb(0.1, 0.15, 0.26).opacity(0.62)));
        return content.glassEffect(glass, ui::RoundedRectangle(radius));
    };
}

ViewModifier vlGlassButton() {
    return [](ui::View content) { return content.buttonStyle(ui::BuiltinButtonStyle::glass); };
}

namespace VLPrimary {
// After the colours they pair, which are built first in this file.
const VLPrimaryTint seal{VLColor::seal, ui::Color::white()};
const VLPrimaryTint action{VLColor::action, VLColor::canvas};
const VLPrimaryTint sakura{VLColor::sakura, VLColor::sumi};
}  // namespace VLPrimary

// The title's colour is set on the button itself, over the platform's white; a tint applied outside
// would change the fill without its title, so the fill is given here only.
ViewModifier vlPrimaryButton(const VLPrimaryTint& tint) {
    return [tint](ui::View content) {
        return content.buttonStyle(ui::BuiltinButtonStyle::glassProminent).tint(tint.fill).foregroundStyle(tint.title);
    };
}

ui::View VLHanko::body() const {
    using namespace ui;
    return Text(glyph)
        .font(Font::system(size * 0.62, Weight::semibold, FontDesign::serif))
        .foregroundStyle(VLColor::washi)
        .frame(size, size)
        .background(Fill(RoundedRectangle(size * 0.22), VLColor::seal))
        .accessibilityHidden(true);
}

}  // namespace velmarin
