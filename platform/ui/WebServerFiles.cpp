// The page server, local files: a picture on screen, a share link's file, and a file a chooser on
// screen sends (LocalFileAddress.h, FileChooser.h).
#include "ui/WebServerInternal.h"

#include "system/Log.h"
#include "system/TextEscaping.h"
#include "ui/FileChooser.h"
#include "ui/LocalFileAddress.h"

namespace velmarin::ui {

namespace {
std::string imageType(const std::filesystem::path& path) {
    const auto ext = path.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".webp") return "image/webp";
    return {};
}

std::string downloadType(const std::filesystem::path& path) {
    return path.extension() == ".pdf" ? "application/pdf" : "application/octet-stream";
}
}  // namespace

void WebServer::Impl::imageRoute() {
    // Only a file that an image on screen shows is served, by that image's identity and while it
    // still shows the file its address names (LocalFileAddress.h).
    server.Get("/image", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string key = request.get_param_value("k");
        std::string path;
        onMain([&] {
            const Node* node = host.find(key);
            if (node && node->kind == Kind::image && node->symbol.empty()) path = node->as<ImageData>().path;
        });
        if (fileVersion(path) != request.get_param_value("v")) path.clear();
        const std::string type = imageType(path);
        std::string bytes = path.empty() || type.empty() ? std::string() : readFile(path);
        if (bytes.empty()) {
            response.status = 404;
            return;
        }
        response.set_content(std::move(bytes), type.c_str());
    });
}

void WebServer::Impl::fileRoute() {
    // Only the file a share link on screen names is served, by that link's identity and while it
    // still names the file its address does (LocalFileAddress.h), as a download.
    server.Get("/file", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string key = request.get_param_value("k");
        std::string path;
        onMain([&] {
            const Node* node = host.find(key);
            if (node && node->kind == Kind::shareFile) path = node->as<ShareFileData>().path;
        });
        if (fileVersion(path) != request.get_param_value("v")) path.clear();
        std::error_code error;
        std::string bytes = !path.empty() && std::filesystem::is_regular_file(path, error) ? readFile(path) : std::string();
        if (bytes.empty()) {
            response.status = 404;
            return;
        }
        const std::string name = std::filesystem::path(path).filename().string();
        response.set_header("Content-Disposition", "attachment; filename=\"" + platform::escapeHtml(name) + "\"");
        response.set_content(std::move(bytes), downloadType(path).c_str());
    });
}

void WebServer::Impl::chooserRoute() {
    server.allowLargerBody("/choose", kMaxChosenFileBytes, [this](std::string_view head) { return admitsUpload(head); });
    server.Post("/choose", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string key = request.get_param_value("k");
        ChosenFile file = std::vector<std::uint8_t>(request.body.begin(), request.body.end());
        if (request.has_param("refused")) {
            const std::string reason = request.get_param_value("refused");
            if (reason == "too-large") file = fail(reason, "the file is larger than " + std::to_string(kMaxChosenFileBytes) + " bytes");
            else if (reason == "unreadable") file = fail(reason, "the browser could not read the file");
            else {
                response.status = 400;
                return;
            }
        }
        bool taken = false;
        onMain([&] { taken = host.chooseFile(key, std::move(file)); });
        if (!taken) {
            platform::Log::error("ui", "a chosen file for no chooser on screen");
            response.status = 404;
            return;
        }
        response.set_content(answerTo(request), "application/json; charset=utf-8");
    });
}

}  // namespace velmarin::ui
