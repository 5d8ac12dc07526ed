#pragma once
// Style: the value types views are drawn with: colours that follow light and dark appearance, fonts,
// alignments, shapes and paths, animations, transitions and haptic feedback kinds.
// All are plain immutable values. Thread safety: values; share freely once built.

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmarin::ui {

constexpr double infinity = std::numeric_limits<double>::infinity();

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

enum class ColorScheme { light, dark };
enum class SizeClass { compact, regular };
enum class ScenePhase { active, inactive, background };

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A colour with a light and a dark value (equal for fixed colours). A design token carries its name,
// which the page turns into a CSS variable so the browser itself follows prefers-color-scheme.
class Color {
public:
    constexpr Color() = default;  // clear
    static Color rgb(double r, double g, double b, double opacity = 1);
    // The platform's dynamic colour: the dark value under a dark appearance, the light one otherwise.
    static Color adaptive(const Color& light, const Color& dark);
    Color named(std::string token) const;  // e.g. "vl-ink"
    // Multiplies the alpha of both values; a named colour keeps its name and remembers the factor.
    Color opacity(double factor) const;

    Rgba resolve(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark_ : light_; }
    const Rgba& light() const { return light_; }
    const Rgba& dark() const { return dark_; }
    bool isAdaptive() const { return !(light_ == dark_); }
    const std::string& token() const { return token_; }
    double tokenOpacity() const { return tokenOpacity_; }
    friend bool operator==(const Color&, const Color&) = default;

    static Color white() { return rgb(1, 1, 1); }
    static Color black() { return rgb(0, 0, 0); }
    static Color clear() { return {}; }
    // The platform's secondary hierarchical foreground: 60 % of the foreground it is drawn in (the label
    // colour in either appearance; white on a dark surface that sets white). The page takes it from the
    // inherited text colour; resolve() gives the label colour's.
    static Color secondary();
    static constexpr const char* kSecondaryToken = "secondary-hierarchical";

private:
    Rgba light_, dark_;
    std::string token_;
    double tokenOpacity_ = 1;
};

enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, serif, rounded, monospaced };
// The platform's text styles that views name instead of a size (at the default text size).
enum class TextStyle { headline, subheadline, caption, caption2 };

// The system font at a size; weight absent means the platform's regular.
class Font {
public:
    static Font system(double size, std::optional<Weight> weight = std::nullopt,
                       FontDesign design = FontDesign::standard);
    // headline 17 semibold, subheadline 15, caption 12, caption2 11; a weight given later replaces the style's.
    static Font style(TextStyle style);
    static Font headline() { return style(TextStyle::headline); }
    static Font subheadline() { return style(TextStyle::subheadline); }
    static Font caption() { return style(TextStyle::caption); }
    static Font caption2() { return style(TextStyle::caption2); }
    std::optional<TextStyle> textStyle() const { return textStyle_; }
    double size() const { return size_; }
    std::optional<Weight> weight() const { return weight_; }
    FontDesign design() const { return design_; }
    bool monospacedDigits() const { return monospacedDigits_; }
    Font weight(Weight weight) const;
    Font bold() const { return weight(Weight::bold); }
    Font monospacedDigit() const;
    friend bool operator==(const Font&, const Font&) = default;

private:
    static Font withStyle(Font font, TextStyle style);
    double size_ = 17;
    std::optional<Weight> weight_;
    FontDesign design_ = FontDesign::standard;
    bool monospacedDigits_ = false;
    std::optional<TextStyle> textStyle_;
};

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom, firstTextBaseline, lastTextBaseline };
enum class TextAlignment { leading, center, trailing };
enum class Axis { horizontal, vertical };
enum class Axes { horizontal, vertical, both };

struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
    static constexpr Alignment trailing() { return {HAlign::trailing, VAlign::center}; }
    static constexpr Alignment top() { return {HAlign::center, VAlign::top}; }
    static constexpr Alignment bottom() { return {HAlign::center, VAlign::bottom}; }
    static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
    friend bool operator==(const Alignment&, const Alignment&) = default;
};

enum class Edge { top, leading, bottom, trailing };
// A set of edges for padding: Edges::all, Edges::horizontal, or single edges combined with |.
enum class Edges : unsigned { top = 1, leading = 2, bottom = 4, trailing = 8, horizontal = 10, vertical = 5, all = 15 };
constexpr Edges operator|(Edges a, Edges b) { return Edges(unsigned(a) | unsigned(b)); }
constexpr bool contains(Edges set, Edges edge) { return (unsigned(set) & unsigned(edge)) != 0; }

// A path in the view's own points, y downwards; rendered as SVG.
class Path {
public:
    struct Command {
        char verb;  // M, L, Q, C, Z
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
    };
    Path& moveTo(double x, double y);
    Path& lineTo(double x, double y);
    Path& quadCurveTo(double x, double y, double cx, double cy);
    Path& curveTo(double x, double y, double c1x, double c1y, double c2x, double c2y);
    Path& closeSubpath();
    const std::vector<Command>& commands() const { return commands_; }
    std::string svg() const;  // the "d" attribute
    // The same path with every point multiplied by the factors (an affine scale about the origin).
    Path scaled(double sx, double sy) const;
    // Draws the path in a space of the given size stretched to fill the frame, strokes keeping their
    // width: a graph laid out in fractions of a width only the page knows.
    Path& stretchedFrom(Size space);
    const std::optional<Size>& stretchSpace() const { return stretchSpace_; }

private:
    std::vector<Command> commands_;
    std::optional<Size> stretchSpace_;
};

enum class ShapeKind { rectangle, roundedRectangle, capsule, circle, path };

// Rectangle, RoundedRectangle (continuous corners by default), Capsule, Circle or a Path, optionally
// trimmed to a part of its outline.
struct Shape {
    ShapeKind kind = ShapeKind::rectangle;
    double cornerRadius = 0;
    bool continuous = true;
    double trimFrom = 0, trimTo = 1;
    std::shared_ptr<const Path> path{};

    Shape trim(double from, double to) const;
    // A rounded rectangle of infinite radius draws as a capsule.
    bool isCapsule() const {
        return kind == ShapeKind::capsule || (kind == ShapeKind::roundedRectangle && std::isinf(cornerRadius));
    }
};

Shape Rectangle();
Shape RoundedRectangle(double cornerRadius, bool continuous = true);
Shape Capsule();
Shape Circle();
Shape PathShape(Path path);

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash{};
};

// A timing curve: a spring (response, damping fraction, blend), an easing or linear, with a delay and
// repetition. Equality lets tests compare with the design's named animations.
struct Animation {
    enum class Curve { spring, easeInOut, easeIn, easeOut, linear, ease };
    Curve curve = Curve::easeInOut;
    double duration = 0.35;  // seconds; a spring's response
    double dampingFraction = 1;
    double blendDuration = 0;
    double delaySeconds = 0;
    bool repeatsForever = false;
    bool autoreverses = true;

    static Animation spring(double response, double dampingFraction, double blendDuration = 0);
    static Animation easeInOut(double duration = 0.35);
    static Animation easeIn(double duration = 0.35);
    static Animation easeOut(double duration = 0.35);
    static Animation linear(double duration = 0.35);
    // The web's default "ease": cubic-bezier(0.25, 0.1, 0.25, 1).
    static Animation ease(double duration = 0.35);
    Animation delay(double seconds) const;
    Animation repeatForever(bool autoreverses = true) const;
    friend bool operator==(const Animation&, const Animation&) = default;
};

// Insertion and removal effects: a move from an edge, opacity, scale, or an asymmetric pair.
struct Transition {
    struct Effect {
        bool opacity = false;
        std::optional<Edge> move{};
        std::optional<double> scale{};
        friend bool operator==(const Effect&, const Effect&) = default;
    };
    Effect insertion, removal;

    static Transition opacity();
    static Transition move(Edge edge);
    static Transition scale(double from = 0);
    static Transition asymmetric(const Transition& insertion, const Transition& removal);
    Transition combined(const Transition& other) const;
    friend bool operator==(const Transition&, const Transition&) = default;
};

// Haptic feedback kinds of the sensoryFeedback modifier.
struct Feedback {
    enum class Kind { impact, selection, success, warning, error };
    enum class ImpactWeight { light, medium, heavy };
    enum class Flexibility { rigid, solid, soft };
    Kind kind = Kind::selection;
    std::optional<ImpactWeight> weight{};
    std::optional<Flexibility> flexibility{};
    double intensity = 1;

    static Feedback impact(ImpactWeight weight, double intensity = 1);
    static Feedback impact(Flexibility flexibility, double intensity = 1);
    static Feedback selection() { return {}; }
    static Feedback success() { return {Kind::success}; }
    static Feedback warning() { return {Kind::warning}; }
    static Feedback error() { return {Kind::error}; }
    friend bool operator==(const Feedback&, const Feedback&) = default;
};

// The platform's glass material: regular, optionally tinted and interactive.
struct Glass {
    std::optional<Color> tintColor{};
    bool isInteractive = false;
    static Glass regular() { return {}; }
    Glass tint(Color color) const { Glass g = *this; g.tintColor = std::move(color); return g; }
    Glass interactive(bool on = true) const { Glass g = *this; g.isInteractive = on; return g; }
    friend bool operator==(const Glass&, const Glass&) = default;
};

}  // namespace velmarin::ui
