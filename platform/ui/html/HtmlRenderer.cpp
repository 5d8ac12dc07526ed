#include "ui/HtmlRenderer.h"

#include <algorithm>

#include "ui/html/Page.h"

namespace velmarin::ui {

using namespace html;

HtmlRenderer::HtmlRenderer(std::function<std::string(const std::string&)> symbolSvg)
    : symbolSvg_(std::move(symbolSvg)), rules_(std::make_shared<StyleRules>()) {}

std::string HtmlRenderer::css(const Color& color) {
    // As a text colour, currentColor is the inherited one: secondary follows the surface it is on.
    if (color.token() == Color::kSecondaryToken)
        return "color-mix(in srgb,currentColor " + num(60 * color.tokenOpacity()) + "%,transparent)";
    if (!color.token().empty()) {
        const std::string var = "var(--" + color.token() + ")";
        if (color.tokenOpacity() == 1) return var;
        return "color-mix(in srgb," + var + " " + num(color.tokenOpacity() * 100) + "%,transparent)";
    }
    if (color.isAdaptive()) return "light-dark(" + rgba(color.light()) + "," + rgba(color.dark()) + ")";
    return rgba(color.light());
}

std::string HtmlRenderer::textCss(const Color& color) {
    if (color.token().empty() || color.token() == Color::kSecondaryToken) return css(color);
    const std::string var = "var(--" + color.token() + "-text,var(--" + color.token() + "))";
    if (color.tokenOpacity() == 1) return var;
    return "color-mix(in srgb," + var + " " + num(color.tokenOpacity() * 100) + "%,transparent)";
}

std::string HtmlRenderer::tokenStylesheet(const std::vector<std::pair<std::string, Color>>& tokens) {
    std::string css = ":root{";
    for (const auto& [name, color] : tokens)
        css += "--" + name + ":light-dark(" + rgba(color.light()) + "," + rgba(color.dark()) + ");";
    return css + "}";
}

std::string HtmlRenderer::render(const Host& host) const { return render(host.root(), host.presentations(), &host); }

std::string HtmlRenderer::render(const Node& root, const std::vector<Presentation>& presentations, const Host* host) const {
    rules_->beginPage();
    PageContext page{.host = host, .symbolSvg = &symbolSvg_, .localImageQuery = &localImageQuery_, .greedy = {}, .widthCaps = {}, .sprite = {},
                     .rules = rules_.get(), .presenterTints = {}};
    html::Out out;
    out.page = &page;
    out.presentations = &presentations;
    // The page before's size: a long page is written without growing its buffer again and again.
    out.html.reserve(std::max<std::size_t>(1 << 16, lastPageSize_ + lastPageSize_ / 8));
    out.html += "<div id=\"vl-root\"";
    // The explicit id a scroll proxy asked for, the block it is lined up by and the request's number; the
    // client scrolls once for each new number.
    if (host && !host->scrollTarget().empty()) {
        out.html += " data-scroll=\"" + escapeHtml(host->scrollTarget()) + "\" data-scroll-n=\"" + std::to_string(host->scrollRequests()) + "\"";
        if (const auto& anchor = host->scrollAnchor()) {
            const char* block = anchor->vertical == VAlign::top      ? "start"
                                : anchor->vertical == VAlign::bottom ? "end"
                                                                     : "center";
            out.html += std::string(" data-scroll-block=\"") + block + "\"";
        }
    }
    // The last text a share link handed over, with the count of shares: the client passes on each new one.
    if (host && !host->shares().empty())
        out.html += " data-shares=\"" + std::to_string(host->shares().size()) + "\" data-share=\"" + escapeHtml(host->shares().back()) + "\"";
    if (rootAttributes_) out.html += rootAttributes_();
    out.html += ">";
    const std::size_t rulesAt = out.html.size();
    html::node(root, out, 'v');
    // Drawn last first, then written in order: one raised from inside a sheet comes before that sheet in the
    // list and takes the tint in effect at its presenter, which drawing the sheet's content records.
    std::vector<std::string> drawn(presentations.size());
    for (std::size_t i = presentations.size(); i-- > 0;) {
        html::Out presented;
        presented.page = &page;
        presented.presentations = &presentations;
        drawPresentation(presentations[i], presented);
        drawn[i] = std::move(presented.html);
    }
    for (const std::string& html : drawn) out.html += html;
    // Last, so the symbols of the whole page are known; hidden, its symbols draw only where used.
    if (!page.sprite.empty()) {
        out.html += "<svg class=\"vl-sprite\" aria-hidden=\"true\">";
        for (const auto& [name, symbol] : page.sprite)
            out.html += "<symbol id=\"" + escapeHtml(symbol.id) + "\"" + symbol.attributes + ">" + symbol.shapes + "</symbol>";
        out.html += "</svg>";
    }
    // Known once everything is drawn, written first: markup the browser reads otherwise than it is written
    // (a button inside a button closes elements early) can push what follows it out of the root, which a
    // page taken whole drops; the rules must survive it.
    std::string rules;
    rules_->write(rules);
    out.html.insert(rulesAt, rules);
    out.html += "</div>";
    lastPageSize_ = out.html.size();
    return out.html;
}

}  // namespace velmarin::ui
