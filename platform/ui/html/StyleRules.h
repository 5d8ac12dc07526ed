#pragma once
// StyleRules: the page's style rules. The renderer gives each distinct set of declarations an element
// carries a class of its own ("y" and a number), written once in the page as a rule instead of on every
// element as a style attribute: a list's rows share a handful of them, so a row carries a class name
// where it carried hundreds of bytes of declarations.
//
// Invariants: a declaration set keeps its class from render to render (numbers are handed out in order of
// first use and never reused), so a page differs from the one before it only where its elements changed,
// plus the rules new to it; every page carries every rule handed out so far, so it stands on its own
// whatever page the client held before. The table starts over once it holds more than `kMaxRules` (values
// that follow data — a drag, a timer — would otherwise grow it without end); the page after that is a
// new page whose classes all changed, which the client takes whole.
// The rules are written as <style> elements in blocks of `kBlock`, so a rule new to a page is one element
// added to the last block. Generated rules stand outside the stylesheet's cascade layer, so like the
// style attributes they replace they win over every ordinary rule of the stylesheet, whatever its
// specificity, and lose to its important ones and to styles the client sets on an element.
// Thread safety: one render at a time, on the main actor.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmarin::ui::html {

class StyleRules {
public:
    static constexpr std::size_t kMaxRules = 4096;
    static constexpr std::size_t kBlock = 32;

    // Called before each page: starts the table over when it has grown past its bound.
    void beginPage();
    // The class whose rule holds these declarations; empty when they cannot stand in a rule (text that
    // would end the <style> element or the rule, or an '&'), so the caller writes them as a style attribute.
    const std::string& classFor(std::string_view declarations);
    // ` class="CLS RULE" style="INLINE"`: the declarations as a rule's class, then what stays on the element;
    // declarations that cannot be a rule lead the style attribute instead. Empty parts are left out.
    void appendClassAndStyle(std::string& out, std::string_view cls, std::string_view declarations,
                             std::string_view inlineDeclarations = {});
    // Every rule handed out, as the page's hidden element of <style> blocks (the root's first child, so
    // markup the browser reads otherwise cannot push it out of the root); nothing when there are none.
    void write(std::string& out) const;

private:
    // Looked up by the declarations as written, without a copy of them.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> classes_;  // declarations → class
    std::vector<const std::pair<const std::string, std::string>*> order_;
};

}  // namespace velmarin::ui::html
