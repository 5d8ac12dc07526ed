// The page server, the page: its document (the last render inside the head that loads the client)
// and the static files it asks for (icon, the client's scripts, styles, colour tokens, the page whole).
#include "ui/WebServerInternal.h"

#include <array>
#include <cmath>
#include <string_view>

#include "system/TextEscaping.h"

namespace velmarin::ui {

namespace {
// The web client's parts (platform/ui/web), in the order the page runs them: the connection first, which
// makes what the others share; each family of views; the events several families share; the devices;
// and the start last, which opens the event stream once every part is in. The page lists them and the
// server serves them from this one list.
constexpr auto kClientParts = std::to_array<std::string_view>({
    "client.js", "lists.js", "text.js", "controls.js", "strokes.js", "stages.js", "navigation.js",
    "document-events.js", "microphone.js", "camera.js", "start.js",
});
}  // namespace

std::string WebServer::Impl::iconLink() const {
    return options.iconSvg.empty() ? "<link rel=\"icon\" href=\"data:,\">"
                                   : "<link rel=\"icon\" href=\"icon.svg\" type=\"image/svg+xml\">";
}

std::string WebServer::Impl::page() const {
    const std::string t = platform::escapeHtml(token);
    std::string body;
    std::uint64_t shown = 0;
    {
        std::lock_guard lock(mutex);
        body = html;
        shown = version;
    }
    std::string scripts = "<script src=\"morphdom.js?t=" + t + "\" defer></script>";
    for (std::string_view part : kClientParts)
        scripts += "<script src=\"" + std::string(part) + "?t=" + t + "\" defer></script>";
    return "<!doctype html><html lang=\"vi\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<meta name=\"vl-token\" content=\"" + t + "\"><meta name=\"vl-regular-width\" content=\"" +
           std::to_string(std::lround(options.regularWidth)) + "\"><meta name=\"vl-compact-height\" content=\"" +
           std::to_string(std::lround(options.compactHeight)) + "\"><meta name=\"vl-version\" content=\"" + std::to_string(shown) + "\">" +
           std::string(options.microphone ? "<meta name=\"vl-microphone\" content=\"on\">" : "") +
           std::string(options.camera ? "<meta name=\"vl-camera\" content=\"on\">" : "") +
           "<title>" + platform::escapeHtml(options.title) + "</title>" + iconLink() +
           "<link rel=\"stylesheet\" href=\"tokens.css?t=" + t + "\"><link rel=\"stylesheet\" href=\"style.css?t=" + t + "\">" +
           scripts + "</head><body>" + body + "</body></html>";
}

void WebServer::Impl::fileRoutes() {
    server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
        onMain([this] { host.render(); });
        response.set_content(page(), "text/html; charset=utf-8");
    });
    auto file = [](const std::filesystem::path& path, const char* type) {
        return [path, type](const httplib::Request&, httplib::Response& response) {
            std::string text = readFile(path);
            if (text.empty()) {
                response.status = 404;
                return;
            }
            response.set_content(std::move(text), type);
        };
    };
    auto icon = [this](const httplib::Request&, httplib::Response& response) {
        if (options.iconSvg.empty()) {
            response.status = 404;
            return;
        }
        response.set_content(options.iconSvg, "image/svg+xml");
    };
    // The page whole, for a page that could not apply what changed.
    server.Get("/page", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(answers.answer(std::nullopt).json, "application/json; charset=utf-8");
    });
    server.Get("/favicon.ico", icon);
    server.Get("/icon.svg", icon);
    for (std::string_view part : kClientParts)
        server.Get("/" + std::string(part), file(options.webRoot / part, "text/javascript; charset=utf-8"));
    server.Get("/style.css", file(options.webRoot / "style.css", "text/css; charset=utf-8"));
    server.Get("/morphdom.js", file(options.nodeModules / "morphdom/dist/morphdom-umd.min.js", "text/javascript; charset=utf-8"));
    const std::string tokens = HtmlRenderer::tokenStylesheet(options.colorTokens);
    server.Get("/tokens.css", [tokens](const httplib::Request&, httplib::Response& response) {
        response.set_content(tokens, "text/css; charset=utf-8");
    });
}

}  // namespace velmarin::ui
