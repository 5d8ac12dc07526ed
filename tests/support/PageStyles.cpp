/*
 * Strips the renderer's hidden block of style rules and writes each rule back into the elements
 * that use it. It first collects each rule's class name and declarations from that block into a
 * map and erases the block. Then every ` class="…"` attribute, with any ` style="…"` right after
 * it, is rebuilt: class names with a rule become declarations, and the other names stay as
 * classes.
 */
#include "PageStyles.h"

#include <map>
#include <regex>

#include "system/TextEscaping.h"

namespace velmarin::testing {

std::string withInlineStyles(const std::string& page) {
    const std::string open = "<div class=\"vl-css\" hidden>";
    std::map<std::string, std::string> rules;
    std::string html = page;
    if (const auto start = html.find(open); start != std::string::npos) {
        const auto end = html.find("</div></div>", start);
        const std::regex rule(R"(<style>\.([a-z0-9]+)\{([^<]*)\}</style>)");
        // The 12 added to `end` is the length of "</div></div>", so the block erased runs through
        // both closing tags.
        const std::string block = html.substr(start, end + 12 - start);
        for (std::sregex_iterator it(block.begin(), block.end(), rule), stop; it != stop; ++it) rules[(*it)[1]] = (*it)[2];
        html.erase(start, block.size());
    }
    // The renderer writes an element's class, then its style attribute.
    const std::regex classAndStyle(R"re( class="([^"]*)"( style="([^"]*)")?)re");
    std::string out;
    auto from = html.cbegin();
    for (std::sregex_iterator it(html.begin(), html.end(), classAndStyle), stop; it != stop; ++it) {
        const std::smatch& m = *it;
        out.append(from, m[0].first);
        from = m[0].second;
        std::string classes, declarations;
        const std::string names = m[1];
        std::size_t at = 0;
        // The `<=` lets the last name, which has no space after it, be read as well. For "a vl1",
        // `at` goes 0, then 2, then 6, and the loop stops. Empty names from doubled spaces are
        // dropped.
        while (at <= names.size()) {
            const std::size_t space = std::min(names.find(' ', at), names.size());
            const std::string name = names.substr(at, space - at);
            if (auto found = rules.find(name); found != rules.end()) {
                // The rule text is escaped because it lands inside an attribute value.
                declarations += platform::escapeHtml(found->second);
            } else if (!name.empty()) {
                classes += (classes.empty() ? "" : " ") + name;
            }
            at = space + 1;
        }
        declarations += m[3].str();
        if (!classes.empty()) out += " class=\"" + classes + "\"";
        // `m[2].matched` keeps an empty `style=""` that the element already carried.
        if (!declarations.empty() || m[2].matched) out += " style=\"" + declarations + "\"";
    }
    out.append(from, html.cend());
    return out;
}

}  // namespace velmarin::testing
