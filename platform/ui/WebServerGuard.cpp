// The page server, who may ask: this launch's token and a loopback Host on every request, and the
// safety headers and content policy on every answer.
#include "ui/WebServerInternal.h"

#include <httplib.h>

#include <cctype>

#include "system/TextEscaping.h"

namespace velmarin::ui {

namespace {
// A bare origin: scheme, host and an optional port, nothing a policy could read as a second source.
bool isBareOrigin(const std::string& origin) {
    std::string_view rest = origin;
    if (rest.rfind("http://", 0) == 0) rest.remove_prefix(7);
    else if (rest.rfind("https://", 0) == 0) rest.remove_prefix(8);
    else return false;
    if (rest.empty()) return false;
    for (char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
            return false;
    return true;
}

std::string contentPolicy(const std::vector<std::string>& imageOrigins) {
    std::string images = "'self' https: data:";
    for (const std::string& origin : imageOrigins)
        if (isBareOrigin(origin)) images += " " + origin;
    return "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src " + images +
           "; connect-src 'self'; font-src 'self'";
}

// What a request without this launch's token sees (a bookmark of an old address, another program).
const char* const kNoTokenPage =
    "<!doctype html><html lang=\"vi\"><head><meta charset=\"utf-8\"><title>Velmarin</title>"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head>"
    "<body style=\"font:17px/1.5 sans-serif;max-width:32em;margin:4em auto;padding:0 1em\">"
    "<h1 style=\"font-size:22px\">Không mở được trang này</h1>"
    "<p>Trang của Velmarin chỉ mở được từ đúng địa chỉ mà chương trình in ra khi khởi động (có kèm mã truy cập). "
    "Hãy mở địa chỉ đó, hoặc chạy lại Velmarin để có địa chỉ mới.</p></body></html>";

// Sizes that differ answer false at once; otherwise every byte is compared and the differences are
// ORed together, so the loop runs the whole length whichever byte differs first.
bool sameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A header's value in a request head as sent (its line and headers); empty when it has none.
std::string_view headerOf(std::string_view head, std::string_view name) {
    std::size_t at = head.find('\n');
    while (at != std::string_view::npos && at + 1 < head.size()) {
        const std::size_t start = at + 1;
        at = head.find('\n', start);
        std::string_view line = head.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < colon && same; ++i)
            same = std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (!same) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        return value;
    }
    return {};
}

// The request line's target (its second word) in a request head.
std::string_view requestTarget(std::string_view head) {
    // "GET /app.js?t=abc HTTP/1.1" gives "/app.js?t=abc"; a line without a space gives an empty
    // target.
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    const std::size_t start = line.find(' ');
    if (start == std::string_view::npos) return {};
    const std::size_t end = line.find(' ', start + 1);
    return line.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
}
}  // namespace

bool WebServer::Impl::localHost(std::string_view head) const {
    const std::string_view host = headerOf(head, "Host");
    const std::string suffix = ":" + std::to_string(port);
    return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

// Only the header's token counts here, not a query `t`.
bool WebServer::Impl::admitsUpload(std::string_view head) const {
    return localHost(head) && sameSecret(std::string(headerOf(head, "X-Velmarin-Token")), token);
}

bool WebServer::Impl::allowed(std::string_view head) const {
    if (!localHost(head)) return false;
    const std::string_view target = requestTarget(head);
    const std::string_view path = target.substr(0, target.find('?'));
    // The icon skips the token but not the Host check above.
    if (path == "/favicon.ico" || path == "/icon.svg") return true;
    std::string given(headerOf(head, "X-Velmarin-Token"));
    // The query is read only when no header token came; of several `t` values the first is taken.
    if (given.empty() && target.find('?') != std::string_view::npos) {
        httplib::Params query;
        httplib::detail::parse_query_text(std::string(target.substr(target.find('?') + 1)), query);
        const auto [first, end] = query.equal_range("t");
        if (first != end) given = first->second;
    }
    return sameSecret(given, token);
}

void WebServer::Impl::guardRoutes() {
    // Built once when the routes are set; the refused answer adds its own content type to a copy.
    httplib::Headers safety = {{"Cache-Control", "no-store"},
                               {"X-Content-Type-Options", "nosniff"},
                               {"Referrer-Policy", "no-referrer"},
                               {"Content-Security-Policy", contentPolicy(options.imageOrigins)}};
    httplib::Headers refused = safety;
    refused.emplace("Content-Type", "text/html; charset=utf-8");
    // Returning nullopt lets the request go on to its route; any other head gets a 403 and the
    // page naming the printed address.
    server.refuseBeforeBody([this, refused](std::string_view head) -> std::optional<platform::HttpServer::Refusal> {
        if (allowed(head)) return std::nullopt;
        return platform::HttpServer::Refusal{403, "Forbidden", refused, kNoTokenPage};
    });
    // Runs after each routed answer, so every handler's response carries the same safety headers.
    server.set_post_routing_handler([safety](const httplib::Request&, httplib::Response& response) {
        for (const auto& [name, value] : safety) response.set_header(name, value);
    });
}

}  // namespace velmarin::ui
