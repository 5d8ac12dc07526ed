#include "ui/PageDiff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace velmarin::ui {

namespace {

template <std::size_t N>
bool among(std::string_view tag, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), tag) != names.end();
}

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
// Form controls: their state is in properties, so a change replaces them whole and the client's morph
// keeps what the learner is typing.
constexpr std::array<std::string_view, 4> kAtomic{"input", "textarea", "select", "option"};
// The elements whose state (focus, value being typed, selection, an input method's composition) a new
// element would drop.
constexpr std::array<std::string_view, 3> kControls{"input", "textarea", "select"};

constexpr std::uint64_t kOffset = 1469598103934665603ull;
constexpr std::uint64_t kPrime = 1099511628211ull;

std::uint64_t hashBytes(std::string_view bytes, std::uint64_t h = kOffset) {
    for (unsigned char c : bytes) h = (h ^ c) * kPrime;
    return h;
}
std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * kPrime;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Attribute {
    std::string_view name;
    std::string_view value;  // as markup
};

std::vector<Attribute> attributesOf(std::string_view text) {
    std::vector<Attribute> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == '/')) ++i;
        const std::size_t nameStart = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != '=' && text[i] != '/') ++i;
        if (i == nameStart) break;
        Attribute attribute{text.substr(nameStart, i - nameStart), {}};
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                const std::size_t end = text.find(quote, i);
                const std::size_t stop = end == std::string_view::npos ? text.size() : end;
                attribute.value = text.substr(i, stop - i);
                i = stop + 1;
            } else {
                const std::size_t start = i;
                while (i < text.size() && !isSpace(text[i])) ++i;
                attribute.value = text.substr(start, i - start);
            }
        }
        // The browser keeps the first of two attributes with one name.
        if (std::none_of(out.begin(), out.end(), [&](const Attribute& x) { return x.name == attribute.name; }))
            out.push_back(attribute);
    }
    return out;
}

// The identity a child is matched by among its siblings: the node's key, an explicit id.
std::string_view identityOf(const PageTree::Node& node) {
    if (node.text) return {};
    std::string_view found;
    int rank = 4;
    for (const Attribute& a : attributesOf(node.attributes)) {
        const int r = a.name == "data-k" ? 0 : a.name == "data-id" ? 1 : a.name == "id" ? 2 : 4;
        if (r < rank) {
            rank = r;
            found = a.value;
        }
    }
    return found;
}

}  // namespace

class PageParser {
public:
    explicit PageParser(PageTree& tree) : tree_(tree), s_(tree.html_) {}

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
    bool foreign() const { return !open_.empty() && tree_.nodes_[open_.back()].foreign; }

    std::uint32_t add(PageTree::Node node) {
        const auto index = static_cast<std::uint32_t>(tree_.nodes_.size());
        tree_.nodes_.push_back(std::move(node));
        if (!open_.empty()) at(open_.back()).children.push_back(index);
        return index;
    }

    // Ends the top element at `end` (its source's end), from its children's hashes.
    void close(std::size_t end) {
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

    bool inScope(std::string_view tag, bool buttonScope) const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            const PageTree::Node& node = tree_.nodes_[*it];
            if (node.tag == tag) return true;
            if (among(node.tag, kScopeBoundary) || node.tag == "svg" || (buttonScope && node.tag == "button")) return false;
        }
        return false;
    }
    void closeThrough(std::string_view tag) {
        while (!open_.empty()) {
            const bool last = at(open_.back()).tag == tag;
            close(pos_);
            if (last) return;
        }
    }

    bool text() {
        std::size_t end = pos_ + 1;
        while (end < s_.size()) {
            if (s_[end] == '<' && end + 1 < s_.size() &&
                (s_[end + 1] == '/' || s_[end + 1] == '!' || s_[end + 1] == '?' || isAlpha(s_[end + 1])))
                break;
            ++end;
        }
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
        const bool selfClosing = s_[j - 1] == '/';
        const std::string_view attributes = s_.substr(i, j - i - (selfClosing ? 1 : 0));
        pos_ = j + 1;

        const bool inForeign = foreign();
        if (inForeign && among(tag, kBreaksForeign)) return false;
        if (open_.empty() && start != 0) return false;
        if (!inForeign) {
            if (tag == "a" && inScope("a", false)) return false;  // the browser's adoption of nested links
            if (tag == "button" && inScope("button", false)) {
                pos_ = start;
                closeThrough("button");
                pos_ = j + 1;
            }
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
        if ((!inForeign && among(tag, kVoid)) || (inForeign && selfClosing)) {
            close(pos_);
            return true;
        }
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
        close(end + 1);
        pos_ = end + 1;
        return true;
    }
};

std::shared_ptr<const PageTree> PageTree::parse(std::string html) {
    auto tree = std::make_shared<PageTree>();
    tree->html_ = std::move(html);
    tree->nodes_.reserve(tree->html_.size() / 40 + 8);
    PageParser parser(*tree);
    if (!parser.run()) return nullptr;
    return tree;
}

bool PageTree::sameSubtree(const PageTree& other, std::uint32_t mine, std::uint32_t theirs) const {
    const Node& a = nodes_[mine];
    const Node& b = other.nodes_[theirs];
    return a.hash == b.hash && a.source.size() == b.source.size() &&
           std::memcmp(a.source.data(), b.source.data(), a.source.size()) == 0;
}

void appendJsonString(std::string& out, std::string_view text) {
    // The JSON library escapes. A byte that is not UTF-8 is written as U+FFFD, as the page's decoder
    // would read it anyway.
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

constexpr char kPathStart = '\x01';
constexpr char kPathEnd = '\x02';

// Each marked path as a JSON array; one that shares k ≥ 2 leading indexes with the path of the
// operation before it is written [-k, the rest...]: the rows of a list share all but their last few.
std::string sharedPrefixes(std::string_view marked) {
    std::string out;
    out.reserve(marked.size());
    std::vector<std::string_view> previous;
    std::vector<std::string_view> path;
    std::size_t at = 0;
    while (at < marked.size()) {
        const std::size_t start = marked.find(kPathStart, at);
        if (start == std::string_view::npos) break;
        const std::size_t end = marked.find(kPathEnd, start);
        out.append(marked.substr(at, start - at));
        path.clear();
        for (std::size_t i = start + 1; i < end;) {
            const std::size_t comma = std::min(marked.find(',', i), end);
            path.push_back(marked.substr(i, comma - i));
            i = comma + 1;
        }
        std::size_t shared = 0;
        while (shared < path.size() && shared < previous.size() && path[shared] == previous[shared]) ++shared;
        out += '[';
        std::size_t from = 0;
        if (shared >= 2) {
            out += '-' + std::to_string(shared);
            from = shared;
        }
        for (std::size_t i = from; i < path.size(); ++i) {
            if (i > 0) out += ',';
            out.append(path[i]);
        }
        out += ']';
        previous.swap(path);
        at = end + 1;
    }
    out.append(marked.substr(at));
    return out;
}

class Differ {
public:
    Differ(const PageTree& from, const PageTree& to) : a_(from), b_(to) {}

    std::string root() { return elementOps(a_.root(), b_.root()); }

private:
    const PageTree& a_;
    const PageTree& b_;
    std::vector<std::uint32_t> path_;
    // The keys (data-k, as markup) of the new page's elements around the one being compared, innermost last.
    std::vector<std::string_view> keys_;

    // The path goes between two control bytes, which no JSON text holds unescaped: once the operations'
    // order is settled, sharedPrefixes() writes it as an array, shortened by the path before.
    void opStart(std::string& out, std::string_view code) const {
        out += ",[";
        out += kPathStart;
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (i) out += ',';
            out += std::to_string(path_[i]);
        }
        out += kPathEnd;
        out += ",\"";
        out += code;
        out += '"';
    }

    bool compatible(std::uint32_t o, std::uint32_t n) const {
        const auto& x = a_.node(o);
        const auto& y = b_.node(n);
        return x.text == y.text && x.tag == y.tag;
    }

    std::string replaceOp(std::uint32_t n) const {
        std::string out;
        opStart(out, "r");
        out += ',';
        appendJsonString(out, b_.node(n).tag);
        out += ',';
        appendJsonString(out, b_.node(n).source);
        out += ']';
        return out;
    }

    // The shortest operations for a pair of the same kind and tag that differ.
    std::string pairOps(std::uint32_t o, std::uint32_t n) {
        const auto& to = b_.node(n);
        if (to.text) {
            std::string out;
            opStart(out, "t");
            out += ',';
            appendJsonString(out, to.source);
            out += ']';
            return out;
        }
        if (!to.foreign && among(to.tag, kAtomic)) return replaceOp(n);
        std::string ops = elementOps(o, n);
        // The client would morph a replacement by its own order of children, which may give a field a new
        // element where the operations keep it.
        if (!a_.node(o).control.empty() && !to.control.empty()) return ops;
        if (ops.size() < to.source.size()) return ops;  // the replacement is at least the source's size
        std::string whole = replaceOp(n);
        return ops.size() <= whole.size() ? ops : whole;
    }

    std::string elementOps(std::uint32_t o, std::uint32_t n) {
        std::string out;
        const auto& from = a_.node(o);
        const auto& to = b_.node(n);
        if (from.attributes != to.attributes) attributeOp(out, from, to);
        std::string_view key;
        for (const Attribute& a : attributesOf(to.attributes))
            if (a.name == "data-k") key = a.value;
        if (!key.empty()) keys_.push_back(key);
        childrenOps(out, o, n);
        if (!key.empty()) keys_.pop_back();
        return out;
    }

    void attributeOp(std::string& out, const PageTree::Node& from, const PageTree::Node& to) const {
        const auto before = attributesOf(from.attributes);
        const auto after = attributesOf(to.attributes);
        std::string set;
        std::string removed;
        for (const Attribute& now : after) {
            auto was = std::find_if(before.begin(), before.end(), [&](const Attribute& x) { return x.name == now.name; });
            if (was != before.end() && was->value == now.value) continue;
            set += ',';
            appendJsonString(set, now.name);
            set += ',';
            // A key under a keyed element, which a row showing another item changes in every button, is
            // written from that element's key on: "~/rest". Keys begin with the root's "0", never "~".
            const std::string_view around = keys_.empty() ? std::string_view() : keys_.back();
            if (now.name == "data-k" && !around.empty() && now.value.size() > around.size() &&
                now.value.substr(0, around.size()) == around && now.value[around.size()] == '/')
                appendJsonString(set, "~" + std::string(now.value.substr(around.size())));
            else
                appendJsonString(set, now.value);
        }
        for (const Attribute& was : before) {
            if (std::any_of(after.begin(), after.end(), [&](const Attribute& x) { return x.name == was.name; })) continue;
            removed += ',';
            appendJsonString(removed, was.name);
        }
        if (set.empty() && removed.empty()) return;  // spacing between attributes only
        opStart(out, "a");
        out += ',';
        appendJsonString(out, to.tag);
        out += ",[" + (set.empty() ? std::string() : set.substr(1)) + "],[" +
               (removed.empty() ? std::string() : removed.substr(1)) + "]]";
    }

    void childrenOps(std::string& out, std::uint32_t o, std::uint32_t n) {
        const auto& before = a_.node(o).children;
        const auto& after = b_.node(n).children;
        std::vector<std::int64_t> match(after.size(), -1);
        bool positional = before.size() == after.size();
        for (std::size_t i = 0; positional && i < after.size(); ++i)
            positional = compatible(before[i], after[i]) && identityOf(a_.node(before[i])) == identityOf(b_.node(after[i])) &&
                         a_.node(before[i]).control == b_.node(after[i]).control;
        if (positional) {
            for (std::size_t i = 0; i < after.size(); ++i) match[i] = static_cast<std::int64_t>(i);
        } else {
            matchByIdentityThenOrder(before, after, match);
        }

        // Each kept child's own operations, at its new place.
        std::string kids;
        std::vector<std::string> entries(after.size());
        bool reshaped = before.size() != after.size();
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (match[j] < 0) {
                reshaped = true;
                // A new text as [text], a new element as its HTML.
                const auto& fresh = b_.node(after[j]);
                if (fresh.text) entries[j] += '[';
                appendJsonString(entries[j], fresh.source);
                if (fresh.text) entries[j] += ']';
                continue;
            }
            if (match[j] != static_cast<std::int64_t>(j)) reshaped = true;
            entries[j] = std::to_string(match[j]);
            const std::uint32_t old = before[static_cast<std::size_t>(match[j])];
            if (a_.sameSubtree(b_, old, after[j])) continue;
            path_.push_back(static_cast<std::uint32_t>(j));
            kids += pairOps(old, after[j]);
            path_.pop_back();
        }
        if (reshaped) {
            opStart(out, "c");
            out += ',';
            appendJsonString(out, b_.node(n).tag);
            out += ',' + std::to_string(before.size()) + ",[";
            for (std::size_t j = 0; j < entries.size(); ++j) {
                if (j) out += ',';
                out += entries[j];
            }
            out += "]]";
        }
        out += kids;
    }

    // Children with the same identity first, then those holding the same form control (the stacks around a
    // field carry no identity of their own); the rest, in order, with an old child of the same tag.
    void matchByIdentityThenOrder(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                                  std::vector<std::int64_t>& match) const {
        std::vector<bool> used(before.size(), false);
        const auto matchBy = [&](auto identity) {
            std::unordered_map<std::string_view, std::size_t> byIdentity;
            for (std::size_t i = 0; i < before.size(); ++i) {
                const std::string_view id = identity(a_.node(before[i]));
                if (!id.empty() && !used[i]) byIdentity.emplace(id, i);
            }
            for (std::size_t j = 0; j < after.size(); ++j) {
                if (match[j] >= 0) continue;
                const std::string_view id = identity(b_.node(after[j]));
                if (id.empty()) continue;
                auto found = byIdentity.find(id);
                if (found == byIdentity.end() || used[found->second] || !compatible(before[found->second], after[j])) continue;
                used[found->second] = true;
                match[j] = static_cast<std::int64_t>(found->second);
            }
        };
        matchBy(identityOf);
        matchBy([](const PageTree::Node& node) { return node.control; });
        std::size_t cursor = 0;
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (match[j] >= 0) continue;
            for (std::size_t i = cursor; i < before.size(); ++i) {
                if (used[i] || !compatible(before[i], after[j])) continue;
                used[i] = true;
                match[j] = static_cast<std::int64_t>(i);
                cursor = i + 1;
                break;
            }
        }
    }
};

}  // namespace

std::optional<std::string> pageDiff(const PageTree& from, const PageTree& to, std::size_t limit) {
    std::string ops;
    if (!from.sameSubtree(to, from.root(), to.root())) {
        if (from.node(from.root()).tag != to.node(to.root()).tag) return std::nullopt;
        ops = Differ(from, to).root();
    }
    std::string out = "[" + (ops.empty() ? std::string() : sharedPrefixes(std::string_view(ops).substr(1))) + "]";
    if (out.size() >= limit) return std::nullopt;
    return out;
}

}  // namespace velmarin::ui
