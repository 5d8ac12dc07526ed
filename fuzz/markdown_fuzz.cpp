// The markdown subset of learner-facing texts, on any text, and the page that shows it: only
// http(s) addresses become links, no markup of the text's own reaches the page (every tag there is one
// the renderer writes), and what is shown is the text's own characters, in order, cut only between
// whole UTF-8 characters.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "shell/components/VLMarkdown.h"
#include "system/Utf8.h"
#include "ui/HtmlRenderer.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Every tag of the page is a text's span, its wrapper, a link to a web address or one of the page's
// style rules (which never hold a '<': declarations holding one stay escaped on their element).
void checkTags(std::string_view html) {
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        const std::string_view tag = html.substr(at);
        if (startsWith(tag, "<a ")) {
            constexpr std::string_view kHref = "<a href=\"";
            std::string scheme(tag.substr(0, kHref.size() + 8));
            for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            require(startsWith(scheme, "<a href=\"http://") || startsWith(scheme, "<a href=\"https://"),
                    "a link on the page goes to a web address");
            continue;
        }
        bool known = false;
        for (std::string_view allowed : {"<span ", "<span>", "</span>", "</a>", "<div ", "<div>", "</div>", "<p ", "<p>", "</p>", "<style>", "</style>"})
            known = known || startsWith(tag, allowed);
        require(known, "no markup of the text reaches the page: " + std::string(tag.substr(0, 40)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto spans = velmarin::vlMarkdown(text);

    const bool wellFormed = velmarin::platform::isValidUtf8(text);
    std::size_t at = 0;  // the shown characters are a subsequence of the text
    for (const ui::TextSpan& span : spans) {
        require(!span.text.empty(), "no empty span");
        if (span.link) require(ui::TextSpan::isWebAddress(*span.link), "a link carries an http(s) address");
        if (wellFormed) require(velmarin::platform::isValidUtf8(span.text), "a span holds whole UTF-8 characters");
        for (char c : span.text) {
            at = text.find(c, at);
            require(at != std::string_view::npos, "a span shows only the text's characters, in order");
            ++at;
        }
    }

    if (!wellFormed) return 0;  // the page is only ever given checked UTF-8
    const ui::View shown = ui::Text(spans);
    checkTags(ui::HtmlRenderer().render(shown.node(), {}, nullptr));
    return 0;
}
