#include "writing/SVGPath.h"

#include <charconv>
#include <optional>
#include <string>

#include <unicode/uchar.h>

#include "system/Graphemes.h"
#include "system/Utf8.h"

namespace velmarin {

namespace {

struct Token {
    std::string text;
    bool letter = false;  // a command letter (one grapheme whose first code point is alphabetic)
};

bool isLetter(const std::string& grapheme) {
    const platform::Utf8Sequence first = platform::readUtf8(grapheme, 0);
    return first.wellFormed() && u_hasBinaryProperty(static_cast<UChar32>(first.codePoint), UCHAR_ALPHABETIC);
}

bool isSeparator(const std::string& grapheme) {
    return grapheme == "," || grapheme == " " || grapheme == "\n" || grapheme == "\t";
}

// [+-] then ASCII digits with at most one "." and at least one digit, nothing else; the point is the
// decimal separator whatever the locale. Anything else is 0.
double numberOf(const std::string& token) {
    std::string_view text(token);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else return 0;
    }
    if (digits == 0 || points > 1) return 0;
    double value = 0;
    // from_chars reads neither a leading "." nor a trailing one on every library; "0" + ".5" and "5." +
    // "0" are the same numbers.
    std::string spelled = (text.front() == '.' ? "0" : "") + std::string(text) + (text.back() == '.' ? "0" : "");
    auto [end, error] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != spelled.data() + spelled.size()) return 0;
    return negative ? -value : value;
}

std::vector<Token> tokenize(std::string_view d) {
    std::vector<Token> tokens;
    std::string pending;
    const auto endPending = [&] {
        if (!pending.empty()) tokens.push_back({std::move(pending), false});
        pending.clear();
    };
    for (std::string& grapheme : platform::splitGraphemes(d)) {
        if (isLetter(grapheme)) {
            endPending();
            tokens.push_back({std::move(grapheme), true});
        } else if (isSeparator(grapheme)) {
            endPending();
        } else {
            pending += grapheme;
        }
    }
    endPending();
    return tokens;
}

class MutablePathParser {
public:
    MutablePathParser(std::string_view d, double flipY) : tokens_(tokenize(d)), flipY_(flipY) {}

    ui::Path run() {
        std::string command;  // none yet
        while (position_ < tokens_.size()) {
            if (tokens_[position_].letter) command = tokens_[position_++].text;
            if (!carryOut(command)) break;
        }
        return std::move(path_);
    }

private:
    // One run of `command` on the operands at the read position; false when they run past the end.
    bool carryOut(std::string& command) {
        if (command.size() != 1) return skipOne();
        switch (command[0]) {
            case 'M':
            case 'm': {
                if (!has(2)) return false;
                current_ = command[0] == 'M' ? pt() : rel(current_);
                start_ = current_;
                path_.moveTo(current_.x, current_.y);
                command = command[0] == 'M' ? "L" : "l";  // further pairs draw lines
                return true;
            }
            case 'L':
            case 'l':
                if (!has(2)) return false;
                current_ = command[0] == 'L' ? pt() : rel(current_);
                path_.lineTo(current_.x, current_.y);
                return true;
            case 'H':
            case 'h':
                if (!has(1)) return false;
                current_.x = command[0] == 'H' ? number() : current_.x + number();
                path_.lineTo(current_.x, current_.y);
                return true;
            case 'V':
            case 'v':
                if (!has(1)) return false;
                current_.y = command[0] == 'V' ? flipY_ - number() : current_.y - number();
                path_.lineTo(current_.x, current_.y);
                return true;
            case 'C':
            case 'c': {
                if (!has(6)) return false;
                const StrokePoint base = current_;
                const StrokePoint c1 = command[0] == 'C' ? pt() : rel(base);
                const StrokePoint c2 = command[0] == 'C' ? pt() : rel(base);
                current_ = command[0] == 'C' ? pt() : rel(base);
                path_.curveTo(current_.x, current_.y, c1.x, c1.y, c2.x, c2.y);
                return true;
            }
            case 'Q':
            case 'q': {
                if (!has(4)) return false;
                const StrokePoint base = current_;
                const StrokePoint control = command[0] == 'Q' ? pt() : rel(base);
                current_ = command[0] == 'Q' ? pt() : rel(base);
                path_.quadCurveTo(current_.x, current_.y, control.x, control.y);
                return true;
            }
            case 'S':
            case 's': {
                // The first control is the current point itself, not the reflection of the last curve's.
                if (!has(4)) return false;
                const StrokePoint base = current_;
                const StrokePoint c2 = command[0] == 'S' ? pt() : rel(base);
                current_ = command[0] == 'S' ? pt() : rel(base);
                path_.curveTo(current_.x, current_.y, base.x, base.y, c2.x, c2.y);
                return true;
            }
            case 'Z':
            case 'z':
                path_.closeSubpath();
                current_ = start_;
                // Close takes no operands: what follows it up to the next command is skipped, so a
                // stray number cannot close the path over and over.
                command.clear();
                return true;
            default:
                return skipOne();
        }
    }

    // An unknown command, or none yet: one token is dropped, unless it is the next command letter.
    bool skipOne() {
        if (position_ < tokens_.size() && !tokens_[position_].letter) ++position_;
        return true;
    }

    bool has(std::size_t operands) const { return tokens_.size() - position_ >= operands; }
    double number() { return numberOf(tokens_[position_++].text); }

    StrokePoint pt() {
        const double x = number();
        return {x, flipY_ - number()};
    }

    StrokePoint rel(StrokePoint base) {
        const double dx = number();
        return {base.x + dx, base.y - number()};
    }

    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    StrokePoint current_{};
    StrokePoint start_{};
    double flipY_;
    ui::Path path_;
};

}  // namespace

ui::Path SVGPath::path(std::string_view d, double flipY) { return MutablePathParser(d, flipY).run(); }

std::vector<StrokePoint> SVGPath::polyline(std::string_view d, double flipY, double /*flatness*/) {
    std::vector<StrokePoint> points;
    const ui::Path built = path(d, flipY);
    for (const ui::Path::Command& element : built.commands()) {
        switch (element.verb) {
            case 'M':
            case 'L': points.push_back({element.x, element.y}); break;
            case 'Q': points.insert(points.end(), {{element.x1, element.y1}, {element.x, element.y}}); break;
            case 'C':
                points.insert(points.end(), {{element.x1, element.y1}, {element.x2, element.y2}, {element.x, element.y}});
                break;
            default: break;
        }
    }
    return points;
}

}  // namespace velmarin
