#pragma once
// PageDiff: what changed between two pages the HTML renderer wrote, as the list of operations the web
// client applies to turn the one it holds into the other, so an answer carries the changed parts only.
//
// `PageTree` reads a page the way the browser builds its document from it: void elements, SVG's
// self-closing tags, raw text in <textarea>, the implied closing of <p> and of a <button> opened inside
// another. It refuses what it would read differently from the browser (comments, nested links, a
// closing tag that does not match what is open): such a page is always sent whole.
//
// `pageDiff` walks both trees from the root, by position and identity (`data-k`, `data-id`, `id`):
// equal subtrees are skipped; an element whose tag stayed is descended into (its attributes changed in
// place, its children matched by identity first, then by the form control they hold, then in order by
// tag); every changed subtree is answered as whichever is shorter, its operations or its HTML, except
// one holding a form control in both pages, which is always descended into. Form controls themselves
// are always replaced whole, since their state lives in properties the client's morph keeps. So a
// field stays the element it was while the views around it change: its focus, selection and an input
// method's composition live in that element, and a new one would drop them.
//
// The operations, as a JSON array; a path is the child-node indexes from the page's root element, read
// after the operations before it have been applied (a reshaped parent's children by their new places).
// A path that starts with a negative −k is short for the first k indexes of the operation before's path
// followed by the rest ([-12,0,2] after [0,0,1,0,0,0,0,1,0,2,0,7,0,0,1]: [0,0,1,0,0,0,0,1,0,2,0,7,0,2]):
//   [path, "r", tag, html]               replace the element (tag: its name, checked by the client)
//   [path, "t", text]                    the text node's text (as markup: entities to decode)
//   [path, "a", tag, [name, value, ...], [name, ...]]   attributes set (values as markup), removed; a
//                                        data-k value "~/rest" is the key of the nearest element around
//                                        it that has one (as it stands after the operations before), "/rest"
//   [path, "c", tag, count, [entry, ...]]  the element's `count` children reshaped: each entry the index
//                                        of a child kept, the HTML of a new element, or [text] of a new text
// Thread safety: a `PageTree` is immutable after parsing and may be read from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin::ui {

class PageTree {
public:
    struct Node {
        bool text = false;
        bool foreign = false;  // inside an <svg>
        std::string_view tag;
        std::string_view attributes;  // between the tag's name and its end
        std::string_view source;      // the whole element or text as written
        std::uint64_t hash = 0;       // of the source, from the children's
        std::string_view control;     // the identity of the first form control in the subtree, if any
        std::vector<std::uint32_t> children;
    };

    // The page's root element and everything in it; null when the browser would read it otherwise.
    static std::shared_ptr<const PageTree> parse(std::string html);

    const std::string& html() const { return html_; }
    const Node& node(std::uint32_t index) const { return nodes_[index]; }
    std::uint32_t root() const { return 0; }
    bool sameSubtree(const PageTree& other, std::uint32_t mine, std::uint32_t theirs) const;

private:
    std::string html_;
    std::vector<Node> nodes_;
    friend class PageParser;
};

// The operations turning `from` into `to` as JSON text, or nullopt when they would not be shorter than
// `limit` bytes (the page whole is then the smaller answer).
std::optional<std::string> pageDiff(const PageTree& from, const PageTree& to, std::size_t limit);

// `text` appended to `out` as a JSON string, escaped by the JSON library (a byte that is not UTF-8 as U+FFFD).
void appendJsonString(std::string& out, std::string_view text);

}  // namespace velmarin::ui
