/*
 * Reads an HTML fragment rooted at a <div> into PageTree's flat node list, and refuses any input
 * the browser would build differently: comments, nested links, HTML tags inside svg, end tags that
 * skip open elements, or anything after the root. PageParser walks the string once, keeping a
 * stack of open node indices; each node's source is a view into the tree's own copy of the html.
 * When an element closes, it gets a hash built from its tag, attributes, children and length, plus
 * the identity of the first control inside it. sameSubtree uses those hashes and source bytes to
 * match subtrees across two trees.
 */
#include <cstring>

#include "ui/PageDiff.h"
#include "ui/PageMarkup.h"

// A page read the way the browser builds its document from it, or refused where the browser would
// read it otherwise.

namespace velmarin::ui {

namespace {

using pagediff::among;
using pagediff::identityOf;
using pagediff::isSpace;

// Elements with no content: outside svg they close as soon as they open, and their end tags are
// skipped.
constexpr std::array<std::string_view, 14> kVoid{"area", "base", "br", "col", "embed", "hr", "img", "input",
                                                 "link", "meta", "source", "track", "wbr", "param"};
// Start tags that close an open <p> in button scope.
constexpr std::array<std::string_view, 36> kClosesParagraph{
    "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl", "fieldset",
    "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr",
    "main", "menu", "nav", "ol", "p", "pre", "section", "summary", "table", "ul", "listing", "search"};
// Open elements a closing tag of an ancestor closes without a word.
constexpr std::array<std::string_view, 10> kImpliedEnd{"p", "option", "optgroup", "li", "dd", "dt", "rb", "rp", "rt", "rtc"};
// Elements whose content the browser reads as text up to their closing tag.
constexpr std::array<std::string_view, 8> kRawText{"textarea", "title", "style", "script", "xmp", "iframe", "noembed", "noframes"};
// HTML start tags that end SVG content in the browser's reading (the page would be read otherwise).
constexpr std::array<std::string_view, 38> kBreaksForeign{
    "b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em", "embed", "h1",
    "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol",
    "p", "pre", "ruby", "s", "small", "span", "strong", "sub", "ul"};
// Scope boundaries for "is there an open X in scope".
constexpr std::array<std::string_view, 12> kScopeBoundary{"applet", "caption", "html", "table", "td", "th", "marquee",
                                                          "object", "template", "foreignObject", "desc", "title"};
// The elements whose state (focus, value being typed, selection, an input method's composition) a new
// element would drop.
constexpr std::array<std::string_view, 3> kControls{"input", "textarea", "select"};

// The start value and multiplier that hashBytes uses; mix multiplies by the same value.
constexpr std::uint64_t kOffset = 1469598103934665603ull;
constexpr std::uint64_t kPrime = 1099511628211ull;

// Xors each byte in, then multiplies; passing a previous result as h chains fields, as close()
// does with tag then attributes.
std::uint64_t hashBytes(std::string_view bytes, std::uint64_t h = kOffset) {
    for (unsigned char c : bytes) h = (h ^ c) * kPrime;
    return h;
}
// Folds one value into a running hash; the result depends on order, so the same children in a
// different order hash differently.
std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * kPrime;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// The parser state is the read position pos_ and the stack open_ of indices into tree_.nodes_,
// innermost last.
class PageParser {
public:
    explicit PageParser(PageTree& tree) : tree_(tree), s_(tree.html_) {}

    // The page must start with "<div" at offset 0 and end exactly at that element's close:
    // "<div>a</div>x" fails on the trailing x, and "<div>a" fails because the root never closes. A
    // '<' not followed by '/', '!', '?' or a letter is read as text.
    bool run() {
        if (s_.rfind("<div", 0) != 0) return false;
        while (pos_ < s_.size()) {
            if (rootClosed_) return false;  // nothing may follow the root
            if (s_[pos_] == '<' && pos_ + 1 < s_.size()) {
                const char next = s_[pos_ + 1];
                if (next == '/') {
                    if (!endTag()) return false;
                    continue;
                }
                if (next == '!' || next == '?') return false;  // comments and the like: not ours
                if (isAlpha(next)) {
                    if (!startTag()) return false;
                    continue;
                }
            }
            if (!text()) return false;
        }
        return rootClosed_;
    }

private:
    PageTree& tree_;
    std::string_view s_;
    std::size_t pos_ = 0;
    std::vector<std::uint32_t> open_;
    bool rootClosed_ = false;

    PageTree::Node& at(std::uint32_t index) { return tree_.nodes_[index]; }
    // True inside svg content, where tags follow svg's rules instead of HTML's.
    bool foreign() const { return !open_.empty() && tree_.nodes_[open_.back()].foreign; }

    // The new node becomes the last child of the innermost open element; the returned index is its
    // place in nodes_.
    std::uint32_t add(PageTree::Node node) {
        const auto index = static_cast<std::uint32_t>(tree_.nodes_.size());
        tree_.nodes_.push_back(std::move(node));
        if (!open_.empty()) at(open_.back()).children.push_back(index);
        return index;
    }

    // Ends the top element at `end` (its source's end), from its children's hashes.
    void close(std::size_t end) {
        // The source is widened from the open tag's start to end. A control takes its own
        // identity; any other element takes the first non-empty control of its children, so an
        // ancestor knows which control lies beneath it.
        const std::uint32_t index = open_.back();
        open_.pop_back();
        PageTree::Node& node = at(index);
        const std::size_t start = static_cast<std::size_t>(node.source.data() - s_.data());
        node.source = s_.substr(start, end - start);
        std::uint64_t h = hashBytes(node.tag);
        h = hashBytes(node.attributes, h);
        for (std::uint32_t child : node.children) h = mix(h, at(child).hash);
        node.hash = mix(h, node.source.size());
        if (!node.foreign && among(node.tag, kControls)) {
            node.control = identityOf(node);
        } else {
            for (std::uint32_t child : node.children) {
                node.control = at(child).control;
                if (!node.control.empty()) break;
            }
        }
        if (open_.empty()) rootClosed_ = true;
    }

    // Searches outward from the innermost element and gives up at a scope boundary or svg; button
    // scope also stops at a button.
    bool inScope(std::string_view tag, bool buttonScope) const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            const PageTree::Node& node = tree_.nodes_[*it];
            if (node.tag == tag) return true;
            if (among(node.tag, kScopeBoundary) || node.tag == "svg" || (buttonScope && node.tag == "button")) return false;
        }
        return false;
    }
    // Closes elements, all ending at pos_, down to and including the first one named tag. Callers
    // set pos_ to the new tag's start so implied closes end before it.
    void closeThrough(std::string_view tag) {
        while (!open_.empty()) {
            const bool last = at(open_.back()).tag == tag;
            close(pos_);
            if (last) return;
        }
    }

    bool text() {
        // Starts one past pos_, so a '<' that begins no tag (as in "a < b") stays in the text.
        std::size_t end = pos_ + 1;
        while (end < s_.size()) {
            if (s_[end] == '<' && end + 1 < s_.size() &&
                (s_[end + 1] == '/' || s_[end + 1] == '!' || s_[end + 1] == '?' || isAlpha(s_[end + 1])))
                break;
            ++end;
        }
        // Text before the root opens or after it closes is refused.
        if (open_.empty()) return false;
        addText(s_.substr(pos_, end - pos_));
        pos_ = end;
        return true;
    }
    void addText(std::string_view source) {
        PageTree::Node node;
        node.text = true;
        node.foreign = foreign();
        node.source = source;
        node.hash = mix(hashBytes(source), 1);
        add(std::move(node));
    }

    bool startTag() {
        const std::size_t start = pos_;
        std::size_t i = pos_ + 1;
        while (i < s_.size() && !isSpace(s_[i]) && s_[i] != '/' && s_[i] != '>') ++i;
        const std::string_view tag = s_.substr(pos_ + 1, i - pos_ - 1);
        // The tag's end: the first '>' outside a quoted value.
        std::size_t j = i;
        // A '>' inside a quoted value does not end the tag; an unclosed quote refuses the page.
        while (j < s_.size() && s_[j] != '>') {
            if (s_[j] == '=') {
                ++j;
                while (j < s_.size() && isSpace(s_[j])) ++j;
                if (j < s_.size() && (s_[j] == '"' || s_[j] == '\'')) {
                    const std::size_t closing = s_.find(s_[j], j + 1);
                    if (closing == std::string_view::npos) return false;
                    j = closing + 1;
                }
                continue;
            }
            ++j;
        }
        if (j >= s_.size()) return false;
        // A '/' right before '>' marks self-closing, and it is left out of the attributes.
        const bool selfClosing = s_[j - 1] == '/';
        const std::string_view attributes = s_.substr(i, j - i - (selfClosing ? 1 : 0));
        pos_ = j + 1;

        const bool inForeign = foreign();
        if (inForeign && among(tag, kBreaksForeign)) return false;
        // The only start tag allowed with nothing open is the root at offset 0.
        if (open_.empty() && start != 0) return false;
        if (!inForeign) {
            if (tag == "a" && inScope("a", false)) return false;  // the browser's adoption of nested links
            if (tag == "button" && inScope("button", false)) {
                // pos_ steps back so that elements closed here end at this tag's '<', then it
                // moves past the tag again.
                pos_ = start;
                closeThrough("button");
                pos_ = j + 1;
            }
            // For example "<p>a<div>" closes the p before the div opens, as the browser does.
            if (among(tag, kClosesParagraph) && inScope("p", true)) {
                pos_ = start;
                closeThrough("p");
                pos_ = j + 1;
            }
            if (tag == "option" && !open_.empty() && at(open_.back()).tag == "option") {
                pos_ = start;
                closeThrough("option");
                pos_ = j + 1;
            }
        }
        PageTree::Node node;
        node.tag = tag;
        node.attributes = attributes;
        node.foreign = inForeign || tag == "svg";
        node.source = s_.substr(start, pos_ - start);  // the open tag; the whole element once closed
        const std::uint32_t index = add(std::move(node));
        open_.push_back(index);
        // Outside svg, a self-closing slash on a non-void element is ignored and the element stays
        // open.
        if ((!inForeign && among(tag, kVoid)) || (inForeign && selfClosing)) {
            close(pos_);
            return true;
        }
        // Raw-text content, up to the first "</tag" (case-sensitive), becomes one text node;
        // endTag then handles the closing tag on the next pass of run().
        if (!inForeign && among(tag, kRawText)) {
            const std::string closing = "</" + std::string(tag);
            const std::size_t end = s_.find(closing, pos_);
            if (end == std::string_view::npos) return false;
            if (end > pos_) addText(s_.substr(pos_, end - pos_));
            pos_ = end;
        }
        return true;
    }

    bool endTag() {
        std::size_t i = pos_ + 2;
        while (i < s_.size() && !isSpace(s_[i]) && s_[i] != '>') ++i;
        const std::string_view tag = s_.substr(pos_ + 2, i - pos_ - 2);
        const std::size_t end = s_.find('>', i);
        if (end == std::string_view::npos || open_.empty()) return false;
        // The closing tag of a void element closes nothing: the browser drops it (but reads </br> as <br>).
        if (tag != "br" && among(tag, kVoid) && (open_.empty() || !at(open_.back()).foreign)) {
            pos_ = end + 1;
            return true;
        }
        // What the closing tag closes must be open, with only elements of implied end above it.
        auto it = open_.rbegin();
        for (; it != open_.rend(); ++it) {
            const std::string_view openTag = tree_.nodes_[*it].tag;
            if (openTag == tag) break;
            if (!among(openTag, kImpliedEnd)) return false;
        }
        if (it == open_.rend()) return false;
        while (at(open_.back()).tag != tag) close(pos_);
        // The named element ends after its '>', while implied closes end at the closing tag's '<'.
        close(end + 1);
        pos_ = end + 1;
        return true;
    }
};

std::shared_ptr<const PageTree> PageTree::parse(std::string html) {
    auto tree = std::make_shared<PageTree>();
    // html_ must be in place before the parser is built, because every view in the nodes points
    // into it; the reserve guesses one node per 40 bytes. A refused page gives nullptr.
    tree->html_ = std::move(html);
    tree->nodes_.reserve(tree->html_.size() / 40 + 8);
    PageParser parser(*tree);
    if (!parser.run()) return nullptr;
    return tree;
}

bool PageTree::sameSubtree(const PageTree& other, std::uint32_t mine, std::uint32_t theirs) const {
    const Node& a = nodes_[mine];
    const Node& b = other.nodes_[theirs];
    // Matching hashes and sizes are checked first as a cheap filter; memcmp then confirms the
    // bytes, so a hash collision alone never counts as a match.
    return a.hash == b.hash && a.source.size() == b.source.size() &&
           std::memcmp(a.source.data(), b.source.data(), a.source.size()) == 0;
}

}  // namespace velmarin::ui
