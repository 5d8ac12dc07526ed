/*
 * Parses inline markdown by recursive descent over one string view. parse() scans a range and, at
 * each escape, code span, link or emphasis run that has a valid partner, flushes the plain text
 * before it, emits or recurses into the inner range with an extended Style, and resumes after the
 * closer. A delimiter with no partner is stepped over and later flushed as ordinary text. emit()
 * joins each piece onto the previous span when all fields but the text match.
 */
#include "shell/components/VLMarkdown.h"

#include <cctype>

#include <optional>
#include <string>

namespace velmarin {

namespace {

struct Style {
    bool italic = false, bold = false, strike = false;
    std::optional<std::string> link;
};

// Only these four ASCII characters count as white space here.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Every byte of a multibyte UTF-8 character is 0x80 or above, so non-ASCII letters count as word
// characters for the underscore rule.
bool isWordCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80;
}
bool isPunctuation(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }

class InlineParser {
public:
    explicit InlineParser(std::string_view text) : text_(text) {}

    std::vector<ui::TextSpan> run() {
        parse(0, text_.size(), {});
        return std::move(spans_);
    }

private:
    // The probe is the last span given the new text, so pieces merge only when bold, italic,
    // strikethrough, monospaced and link all match. Code therefore merges only with adjacent code.
    void emit(std::string_view piece, const Style& style, bool code = false) {
        if (piece.empty()) return;
        ui::TextSpan span{.text = std::string(piece), .bold = style.bold, .italic = style.italic,
                          .strikethrough = style.strike, .monospaced = code, .link = style.link};
        if (!spans_.empty()) {
            ui::TextSpan& last = spans_.back();
            ui::TextSpan probe = last;
            probe.text = span.text;
            if (probe == span) {
                last.text += span.text;
                return;
            }
        }
        spans_.push_back(std::move(span));
    }

    // Length of the run of `c` starting at `at`, within [at, end).
    std::size_t runLength(std::size_t at, std::size_t end, char c) const {
        std::size_t n = 0;
        while (at + n < end && text_[at + n] == c) ++n;
        return n;
    }

    // A delimiter run opens when the character after it is not white space; an underscore run also
    // needs no letter right before it (snake_case words are not emphasis).
    bool canOpen(std::size_t at, std::size_t length, std::size_t end, char c) const {
        const std::size_t after = at + length;
        if (after >= end || isSpace(text_[after])) return false;
        if (c == '_' && at > 0 && isWordCharacter(text_[at - 1])) return false;
        return true;
    }
    bool canClose(std::size_t at, std::size_t length, std::size_t begin, std::size_t end, char c) const {
        // `begin` is the search start just past the opener, so a closer cannot sit directly
        // against it.
        if (at <= begin || isSpace(text_[at - 1])) return false;
        if (c == '_' && at + length < end && isWordCharacter(text_[at + length])) return false;
        return true;
    }

    // The first run of exactly `length` delimiters that can close, searched from `from`.
    std::optional<std::size_t> findCloser(std::size_t from, std::size_t end, char c, std::size_t length) const {
        for (std::size_t i = from; i < end;) {
            // An escaped character is skipped, so an escaped delimiter never closes a run.
            if (text_[i] == '\\' && i + 1 < end) { i += 2; continue; }
            if (text_[i] == '`') {  // a code span hides delimiters
                const std::size_t ticks = runLength(i, end, '`');
                if (auto close = findTicks(i + ticks, end, ticks)) { i = *close + ticks; continue; }
                // An unclosed backtick run is stepped over, and the text after it is still
                // searched.
                i += ticks;
                continue;
            }
            if (text_[i] == c) {
                const std::size_t run = runLength(i, end, c);
                // Runs of another length are skipped whole: a `**` opener is not closed by the
                // first two stars of a `***` run.
                if (run == length && canClose(i, run, from, end, c)) return i;
                i += run;
                continue;
            }
            ++i;
        }
        return std::nullopt;
    }

    std::optional<std::size_t> findTicks(std::size_t from, std::size_t end, std::size_t length) const {
        for (std::size_t i = from; i < end;) {
            if (text_[i] != '`') { ++i; continue; }
            const std::size_t run = runLength(i, end, '`');
            // Matching is by exact length, so a double-backtick span can contain a single
            // backtick.
            if (run == length) return i;
            i += run;
        }
        return std::nullopt;
    }

    // `[label](target)`: the closing bracket (brackets nest) and the parenthesised target without
    // spaces; answers the positions of "]" and ")".
    std::optional<std::pair<std::size_t, std::size_t>> findLink(std::size_t open, std::size_t end) const {
        int depth = 0;
        for (std::size_t i = open; i < end; ++i) {
            if (text_[i] == '\\') { ++i; continue; }
            if (text_[i] == '[') ++depth;
            if (text_[i] != ']' || --depth != 0) continue;
            // Only the bracket that returns the depth to zero is tried. If `(` does not follow it
            // at once, the whole bracket is plain text.
            if (i + 1 >= end || text_[i + 1] != '(') return std::nullopt;
            for (std::size_t j = i + 2; j < end; ++j) {
                if (text_[j] == ')') return std::pair{i, j};
                // A space or an inner `(` ends the target, so `[a](b c)` stays plain text.
                if (isSpace(text_[j]) || text_[j] == '(') return std::nullopt;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    void parse(std::size_t begin, std::size_t end, const Style& style) {
        std::size_t plain = begin;  // start of text not yet emitted
        // Pending plain text is emitted in the range's own style before each construct, which
        // keeps the spans in text order.
        auto flush = [&](std::size_t upTo) { emit(text_.substr(plain, upTo - plain), style); };
        for (std::size_t i = begin; i < end;) {
            const char c = text_[i];
            // Only ASCII punctuation can be escaped. A backslash before a letter, or as the last
            // character, stays as text.
            if (c == '\\' && i + 1 < end && isPunctuation(text_[i + 1])) {
                flush(i);
                emit(text_.substr(i + 1, 1), style);
                i += 2;
                plain = i;
                continue;
            }
            if (c == '`') {
                const std::size_t ticks = runLength(i, end, '`');
                if (auto close = findTicks(i + ticks, end, ticks)) {
                    flush(i);
                    std::string_view code = text_.substr(i + ticks, *close - i - ticks);
                    // One space is stripped from each end only when both are present and the
                    // content is not all spaces. For example, "`` `x` ``" yields the code "`x`".
                    if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ' &&
                        code.find_first_not_of(' ') != std::string_view::npos)
                        code = code.substr(1, code.size() - 2);
                    emit(code, style, true);
                    i = *close + ticks;
                    plain = i;
                } else {
                    i += ticks;
                }
                continue;
            }
            if (c == '[') {
                if (auto link = findLink(i, end)) {
                    flush(i);
                    const auto [closeBracket, closeParen] = *link;
                    Style inner = style;
                    const std::string target(text_.substr(closeBracket + 2, closeParen - closeBracket - 2));
                    // A non-web target is still consumed with its parentheses. The label is parsed
                    // with the outer style and no new link.
                    if (ui::TextSpan::isWebAddress(target)) inner.link = target;
                    parse(i + 1, closeBracket, inner);
                    i = closeParen + 1;
                    plain = i;
                    continue;
                }
                ++i;
                continue;
            }
            if (c == '*' || c == '_' || c == '~') {
                const std::size_t run = runLength(i, end, c);
                // Tildes act only as a pair. Stars and underscores act in runs of one to three, so
                // a run of four stays plain.
                if (c == '~' ? run == 2 : run <= 3) {
                    if (canOpen(i, run, end, c)) {
                        if (auto close = findCloser(i + run, end, c, run)) {
                            flush(i);
                            Style inner = style;
                            if (c == '~') inner.strike = true;
                            // A run of 1 gives italic, 2 gives bold, and 3 gives both.
                            if (c != '~' && run != 2) inner.italic = true;
                            if (c != '~' && run >= 2) inner.bold = true;
                            parse(i + run, *close, inner);
                            i = *close + run;
                            plain = i;
                            continue;
                        }
                    }
                }
                // A run that cannot open, or has no closer, is jumped over whole. Its characters
                // reach the output through the next flush.
                i += run;
                continue;
            }
            ++i;
        }
        flush(end);
    }

    // Borrowed, not owned: the caller's text must outlive the parser.
    std::string_view text_;
    std::vector<ui::TextSpan> spans_;
};

}  // namespace

std::vector<ui::TextSpan> vlMarkdown(std::string_view text) { return InlineParser(text).run(); }

}  // namespace velmarin
