// Text and images: texts and their styled spans, labels, named symbols (icons pointing into the page's
// sprite), pictures from a file or the web, and the content-unavailable view.
#include "ui/LocalFileAddress.h"
#include "ui/html/Page.h"

namespace velmarin::ui::html {

namespace {

// A span's link is live only where a link may stand (not in a button or another link).
std::string spanHtml(const TextSpan& span, StyleRules& rules, bool liveLink) {
    std::string st;
    if (span.font) st += fontCss(*span.font);
    if (span.color) st += "color:" + textCss(*span.color) + ";";
    if (span.bold) st += "font-weight:700;";
    if (span.italic) st += "font-style:italic;";
    if (span.underline || span.strikethrough)
        st += std::string("text-decoration:") + (span.underline ? "underline " : "") + (span.strikethrough ? "line-through" : "") + ";";
    if (span.monospaced) st += "font-family:ui-monospace,monospace;";
    if (span.background) st += "background:" + css(*span.background) + ";";
    std::string html;
    if (st.empty()) {
        html = escapeHtml(span.text);
    } else {
        html = "<span";
        rules.appendClassAndStyle(html, {}, st);
        html += ">" + escapeHtml(span.text) + "</span>";
    }
    if (liveLink && span.link && TextSpan::isWebAddress(*span.link))
        html = "<a href=\"" + escapeHtml(*span.link) + "\" target=\"_blank\" rel=\"noopener noreferrer\">" + html + "</a>";
    return html;
}

void drawText(Draw& d) {
    const Node& n = d.node;
    d.element.tag = "span";
    d.element.cls = "t";
    const auto& spans = n.as<TextData>().spans;
    if (spans.empty()) d.inner = escapeHtml(n.text);
    const bool links = linkMayStand(n, d.out.inButton);
    for (const auto& span : spans) d.inner += spanHtml(span, *d.out.page->rules, links);
    // A text that may shrink stays on one line; the client scales its inner span to the width it gets,
    // down to the factor (the element's own font, set inline, is never touched).
    if (const auto* fit = n.modifier<mod::MinimumScaleFactor>(); fit && fit->factor < 1) {
        attr(d.element, "data-fit", num(fit->factor));
        d.element.style += "white-space:nowrap;min-width:0;max-width:100%;overflow:hidden;";
        d.inner = "<span class=\"fit\">" + d.inner + "</span>";
    }
}

void drawLabel(Draw& d) {
    d.element.tag = "span";
    d.element.cls = "lb";
    d.inner = "<span class=\"ic\">" + icon(d.node.symbol, d.out) + "</span><span class=\"t\">" + escapeHtml(d.node.text) + "</span>";
}

void drawImage(Draw& d) {
    const Node& n = d.node;
    Element& e = d.element;
    if (!n.symbol.empty()) {
        e.tag = "span";
        e.cls = "ic";
        attr(e, "data-symbol", n.symbol);
        d.inner = icon(n.symbol, d.out);
        return;
    }
    e.tag = "img";
    e.cls = n.modifier<mod::ScaledToFill>() ? "im fill" : "im";
    const std::string& path = n.as<ImageData>().path;
    const bool remote = path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0;
    const std::string& query = *d.out.page->localImageQuery;
    attr(e, "src", remote ? path : localFileAddress("image", query, n.key, path));
    attr(e, "alt", "");
}

// The phase's content, and a hidden picture whose load (or failure) the client reports.
void drawAsyncImage(Draw& d) {
    const Node& n = d.node;
    d.element.cls = "g";
    d.content = [&n, axis = d.parentAxis](Out& o) {
        children(n, o, axis);
        o.html += "<img hidden data-img=\"" + escapeHtml(n.key) + "\" src=\"" + escapeHtml(n.as<AsyncImageData>().url) + "\" alt=\"\">";
    };
}

void drawUnavailable(Draw& d) {
    d.element.cls = "cu v";
    d.inner = "<span class=\"ic big\">" + icon(d.node.symbol, d.out) + "</span><h3>" + escapeHtml(d.node.text) + "</h3>";
    if (const auto& description = d.node.as<UnavailableData>().description; !description.empty())
        d.inner += "<p>" + escapeHtml(description) + "</p>";
    if (d.node.children.empty()) return;
    d.content = [&n = d.node](Out& o) {
        o.html += "<div class=\"h cu-actions\">";
        children(n, o, 'h');
        o.html += "</div>";
    };
}

}  // namespace

bool drawTextAndImages(Draw& d) {
    switch (d.node.kind) {
        case Kind::text: drawText(d); return true;
        case Kind::label: drawLabel(d); return true;
        case Kind::image: drawImage(d); return true;
        case Kind::asyncImage: drawAsyncImage(d); return true;
        case Kind::unavailable: drawUnavailable(d); return true;
        default: return false;
    }
}

}  // namespace velmarin::ui::html
