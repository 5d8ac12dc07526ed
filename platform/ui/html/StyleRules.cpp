#include "ui/html/StyleRules.h"

#include "system/TextEscaping.h"

namespace velmarin::ui::html {

namespace {
const std::string kNone;

// Base 36 keeps the names short: y0 … yz, y10 …
std::string className(std::size_t number) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[number % 36]);
        number /= 36;
    } while (number);
    return "y" + digits;
}
}  // namespace

void StyleRules::beginPage() {
    if (order_.size() <= kMaxRules) return;
    order_.clear();
    classes_.clear();
}

const std::string& StyleRules::classFor(std::string_view declarations) {
    // A '<' could close the <style> element that holds the rule and a brace end the rule early; an '&'
    // would read as the start of an entity where the client sets a rule's text from a page's changes
    // (which carry text as markup). Such rare text (from a picture's address, say) stays an attribute.
    if (declarations.empty() || declarations.find_first_of("<{}&") != std::string_view::npos) return kNone;
    auto found = classes_.find(declarations);
    if (found != classes_.end()) return found->second;
    const auto inserted = classes_.emplace(std::string(declarations), className(order_.size())).first;
    order_.push_back(&*inserted);
    return inserted->second;
}

void StyleRules::appendClassAndStyle(std::string& out, std::string_view cls, std::string_view declarations,
                                     std::string_view inlineDeclarations) {
    const std::string& rule = classFor(declarations);
    if (!cls.empty() || !rule.empty()) {
        out += " class=\"";
        out += cls;
        if (!cls.empty() && !rule.empty()) out += ' ';
        out += rule;
        out += '"';
    }
    const bool asAttribute = rule.empty() && !declarations.empty();
    if (asAttribute || !inlineDeclarations.empty()) {
        out += " style=\"";
        if (asAttribute) out += platform::escapeHtml(declarations);
        out += platform::escapeHtml(inlineDeclarations);
        out += '"';
    }
}

void StyleRules::write(std::string& out) const {
    if (order_.empty()) return;
    out += "<div class=\"vl-css\" hidden>";
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (i % kBlock == 0) out += i ? "</div><div>" : "<div>";
        out += "<style>.";
        out += order_[i]->second;
        out += '{';
        out += order_[i]->first;
        out += "}</style>";
    }
    out += "</div></div>";
}

}  // namespace velmarin::ui::html
