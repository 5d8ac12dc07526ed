/*
 * Reads SVG path data in one pass, with three parts. Scanner splits the text into command letters,
 * numbers and arc flags by the SVG number grammar. PathReader keeps the pen (current point,
 * subpath start, last command and last control points) and turns each operand group into ui::Path
 * calls. appendArc converts an arc from its endpoint form into cubic curves. read() goes command
 * by command, the first failing command ends the reading, and good_ marks where the last whole
 * group ended. Each readPathData call builds its own reader, so no state is shared between calls.
 */
#include "strokeorder/PathData.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>

namespace velmarin {

namespace {

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::size_t offset() const { return pos_; }
    // White space is skipped first, so trailing spaces count as the end.
    bool atEnd() { skipSpace(); return pos_ >= text_.size(); }

    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    }
    // White space, at most one comma, white space: what may stand between two operands.
    void skipSeparator() {
        skipSpace();
        // Only one comma is taken, so "1,,2" fails at the second comma.
        if (pos_ < text_.size() && text_[pos_] == ',') {
            ++pos_;
            skipSpace();
        }
    }
    // Any letter std::isalpha accepts is taken here; whether it is a known command is checked by
    // the reader.
    std::optional<char> command() {
        skipSpace();
        if (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) return text_[pos_++];
        return std::nullopt;
    }
    // Whether a number (rather than a command letter or the end) comes next.
    bool numberAhead() {
        skipSpace();
        if (pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        return c == '+' || c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c));
    }
    std::optional<double> number() {
        skipSeparator();
        // For "0.5.5" the scan takes 0, the point and 5, then stops at the second point, which
        // leaves ".5" for the next call. For "10-3" it stops at the minus, which starts the next
        // number.
        const std::size_t start = pos_;
        std::size_t p = pos_;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
        std::size_t digits = 0;
        while (p < text_.size() && isDigit(text_[p])) ++p, ++digits;
        if (p < text_.size() && text_[p] == '.') {
            ++p;
            while (p < text_.size() && isDigit(text_[p])) ++p, ++digits;
        }
        // A lone sign or point is no number. pos_ has not moved, so the caller fails at it.
        if (digits == 0) return std::nullopt;
        // The exponent is taken only when a digit follows the e and its optional sign, so "1e"
        // reads 1 and leaves the e unread.
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
            if (q < text_.size() && isDigit(text_[q])) {
                while (q < text_.size() && isDigit(text_[q])) ++q;
                p = q;
            }
        }
        pos_ = p;
        // strtod sees only the scanned characters, so it cannot read past what the grammar
        // allowed. An overflowing value such as 1e999 is rejected as not finite.
        const double value = std::strtod(std::string(text_.substr(start, p - start)).c_str(), nullptr);
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    }
    std::optional<bool> flag() {
        skipSeparator();
        // A flag is exactly one character, so "11" is two flags and a flag needs no separator
        // after it.
        if (pos_ < text_.size() && (text_[pos_] == '0' || text_[pos_] == '1')) return text_[pos_++] == '1';
        return std::nullopt;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text_;
    std::size_t pos_ = 0;
};

struct Pt {
    double x = 0, y = 0;
};

// The endpoint arc of the SVG drawing rules, as cubic curves of at most 90° each.
void appendArc(ui::Path& path, Pt from, double rx, double ry, double rotationDeg, bool large, bool sweep, Pt to) {
    if (from.x == to.x && from.y == to.y) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to.x, to.y);
        return;
    }
    const double phi = rotationDeg * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's unrotated frame as (x1, y1).
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // lambda above 1 means the radii cannot reach both ends, so both grow by sqrt(lambda) until
    // the ellipse just fits. For example, rx=ry=1 from (0,0) to (4,0) gives x1=-2 and lambda 4, so
    // the radius becomes 2.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After that scaling num can round slightly below zero. Clamping it puts the centre on the
    // chord's midpoint.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Of the two possible centres, this sign picks the one whose arc matches the large and sweep
    // flags.
    if (large == sweep) coef = -coef;
    const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
    // The centre is turned back into drawing space and moved to the chord's midpoint.
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2;
    // The signed angle from u to v, between -π and π.
    auto angle = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // delta is forced to the sweep's direction by adding or taking a full turn: negative without
    // sweep, positive with it.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // The small offset keeps an exact quarter turn at one segment despite rounding. A half turn
    // gives 2 segments and three quarters gives 3.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / segments;
    // k = 4/3·tan(step/4) sizes the control points so each cubic follows its piece of the arc. The
    // tangents come from the ellipse's derivative, so this holds for unequal radii and rotation
    // too.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Pt{cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy};
    };
    auto derivative = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Pt{cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey};
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        const Pt p1 = point(t), d1 = derivative(t), d2 = derivative(t2);
        // The last segment ends exactly at the target point, so rounding in the angle math leaves
        // no gap before the next command.
        const Pt p2 = i + 1 == segments ? to : point(t2);
        // curveTo takes the end point first, then the two control points, the same order used
        // throughout this code.
        path.curveTo(p2.x, p2.y, p1.x + k * d1.x, p1.y + k * d1.y, p2.x - k * d2.x, p2.y - k * d2.y);
        t = t2;
    }
}

// The pen's state across commands, and one operand group of each command drawn with it.
class PathReader {
public:
    explicit PathReader(std::string_view d) : scan_(d) {}

    // Draws every command until the end or the first error, which keeps what was drawn before it.
    PathDataReading read() && {
        while (!scan_.atEnd()) {
            if (!readCommand()) {
                out_.complete = false;
                // good_ is the offset after the last whole group or Z, not the offset of the bad
                // token. For "M1 2 X" it is 4.
                out_.errorOffset = good_;
                return std::move(out_);
            }
        }
        // atEnd has already skipped trailing space, so this equals the text's size.
        out_.errorOffset = scan_.offset();
        return std::move(out_);
    }

private:
    // A command letter and its operand groups: as many as follow it (after M/m, lines).
    bool readCommand() {
        const std::optional<char> letter = scan_.command();
        if (!letter) return false;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*letter)));
        const bool relative = *letter != upper;
        // Before the first M or m every command fails, Z included.
        if (!started_ && upper != 'M') return false;
        if (upper == 'Z') {
            close();
            return true;
        }
        // drawGroup's default case is the arc, so every other letter must be stopped here.
        if (std::string_view("MLHVCSQTA").find(upper) == std::string_view::npos) return false;
        bool first = true;
        do {
            // The base is taken again for each group, so each relative group starts where the
            // previous one ended: "l1 1 1 1" from (0,0) ends at (2,2). A relative first m
            // therefore starts from (0,0).
            if (!drawGroup(upper, relative ? current_ : Pt{}, first)) return false;
            good_ = scan_.offset();
            first = false;
            // Allows one comma between groups; numberAhead then decides whether another group
            // follows.
            scan_.skipSeparator();
        } while (scan_.numberAhead());
        return true;
    }

    bool drawGroup(char command, Pt base, bool first) {
        switch (command) {
            // The groups after the first one of an M are lines, and for m they are relative lines.
            case 'M': return first ? moveTo(base) : lineTo(base);
            case 'L': return lineTo(base);
            case 'H': case 'V': return axisLineTo(command == 'H', base);
            case 'C': case 'S': return cubicTo(command == 'S', base);
            case 'Q': case 'T': return quadTo(command == 'T', base);
            default: return arcTo(base);
        }
    }

    std::optional<Pt> point(Pt base) {
        auto x = scan_.number();
        if (!x) return std::nullopt;
        auto y = scan_.number();
        if (!y) return std::nullopt;
        return Pt{base.x + *x, base.y + *y};
    }

    void close() {
        out_.path.closeSubpath();
        // The pen returns to the subpath's start. Setting previous_ to 'Z' makes a following S or
        // T start from the current point.
        current_ = start_;
        previous_ = 'Z';
        good_ = scan_.offset();
    }

    bool moveTo(Pt base) {
        auto p = point(base);
        if (!p) return false;
        out_.path.moveTo(p->x, p->y);
        start_ = current_ = *p;
        started_ = true;
        previous_ = 'M';
        return true;
    }

    bool lineTo(Pt base) {
        auto p = point(base);
        if (!p) return false;
        out_.path.lineTo(p->x, p->y);
        current_ = *p;
        previous_ = 'L';
        return true;
    }

    // H and V: one coordinate changes, the other stays; a relative one adds to the current point.
    bool axisLineTo(bool horizontal, Pt base) {
        auto v = scan_.number();
        if (!v) return false;
        Pt p = current_;
        (horizontal ? p.x : p.y) = *v + (horizontal ? base.x : base.y);
        out_.path.lineTo(p.x, p.y);
        current_ = p;
        previous_ = 'L';
        return true;
    }

    // S reflects the previous C/S's second control point, else starts at the current point.
    bool cubicTo(bool smooth, Pt base) {
        // For S only two points are read here: the second control point and the end point.
        std::optional<Pt> c1 = smooth ? reflected('C', lastCubic_) : point(base);
        if (!c1) return false;
        auto c2 = point(base);
        if (!c2) return false;
        auto p = point(base);
        if (!p) return false;
        out_.path.curveTo(p->x, p->y, c1->x, c1->y, c2->x, c2->y);
        // previous_ is 'C' after an S too, so an S after an S keeps reflecting.
        lastCubic_ = *c2;
        current_ = *p;
        previous_ = 'C';
        return true;
    }

    // T reflects the previous Q/T's control point, else uses the current point.
    bool quadTo(bool smooth, Pt base) {
        std::optional<Pt> c = smooth ? reflected('Q', lastQuad_) : point(base);
        if (!c) return false;
        auto p = point(base);
        if (!p) return false;
        out_.path.quadCurveTo(p->x, p->y, c->x, c->y);
        // For T this stores the reflected point, so a T after a T keeps reflecting.
        lastQuad_ = *c;
        current_ = *p;
        previous_ = 'Q';
        return true;
    }

    Pt reflected(char after, Pt control) const {
        if (previous_ != after) return current_;
        // Mirrors the control point through the current point: current (10,0) and control (8,2)
        // give (12,-2).
        return {2 * current_.x - control.x, 2 * current_.y - control.y};
    }

    bool arcTo(Pt base) {
        auto rx = scan_.number();
        // Each operand is read only when the one before it was read, so the first missing one
        // leaves p empty and the dereferences below only ever see values.
        auto ry = rx ? scan_.number() : std::nullopt;
        auto rotation = ry ? scan_.number() : std::nullopt;
        auto large = rotation ? scan_.flag() : std::nullopt;
        auto sweep = large ? scan_.flag() : std::nullopt;
        auto p = sweep ? point(base) : std::nullopt;
        if (!p) return false;
        // The radii and rotation are passed as read. appendArc takes their absolute values and
        // enlarges them when they are too small.
        appendArc(out_.path, current_, *rx, *ry, *rotation, *large, *sweep, *p);
        current_ = *p;
        previous_ = 'A';
        return true;
    }

    Scanner scan_;
    PathDataReading out_;
    Pt current_, start_, lastCubic_, lastQuad_;
    char previous_ = 0;  // the last command drawn, upper case
    bool started_ = false;
    std::size_t good_ = 0;  // offset after the last whole operand group
};

}  // namespace

PathDataReading readPathData(std::string_view d) { return PathReader(d).read(); }

}  // namespace velmarin
