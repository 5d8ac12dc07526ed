/*
 * Splits an element's attribute text into name and value views, keeping the first of any two with
 * one name, and picks from those attributes the identity a child is matched by. Both functions
 * return views into the text they are given, so the page's HTML must outlive what they return.
 */
#include "ui/PageMarkup.h"

namespace velmarin::ui::pagediff {

std::vector<Attribute> attributesOf(std::string_view text) {
    std::vector<Attribute> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == '/')) ++i;
        const std::size_t nameStart = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != '=' && text[i] != '/') ++i;
        // A position where no name can start, such as a leading '=', ends the reading there.
        if (i == nameStart) break;
        Attribute attribute{text.substr(nameStart, i - nameStart), {}};
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                // An unclosed quote takes the rest of the text as the value; i then moves past the
                // end and the loop stops.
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

// Ranks by name, not by position: data-k beats data-id, which beats id. On a tie the first one
// written wins, because the comparison is strict. Example: `id="x" data-k="0/3"` gives "0/3". A
// text node, or an element with none of the three, gives an empty identity.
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

}  // namespace velmarin::ui::pagediff
