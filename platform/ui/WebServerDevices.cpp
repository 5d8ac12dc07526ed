// The page server, devices: the routes of the page's camera and microphone, and how many pages the
// microphone hears are open.
#include "ui/WebServerInternal.h"

#include "ui/PageCamera.h"
#include "ui/PageMicrophone.h"

namespace velmarin::ui {

void WebServer::Impl::cameraRoutes() {
    if (!options.camera) return;
    server.allowLargerBody("/camera/still", PageCamera::kMaxStillBytes, [this](std::string_view head) { return admitsUpload(head); });
    options.camera->addRoutes(server);
}

void WebServer::Impl::microphoneRoutes() {
    if (!options.microphone) return;
    options.microphone->addRoutes(server);
    const auto worklet = options.webRoot / "microphone-worklet.js";
    server.Get("/microphone-worklet.js", [worklet](const httplib::Request&, httplib::Response& response) {
        std::string text = readFile(worklet);
        if (text.empty()) {
            response.status = 404;
            return;
        }
        response.set_content(std::move(text), "text/javascript; charset=utf-8");
    });
}

void WebServer::Impl::pagesChanged(int open) {
    if (options.microphone) options.microphone->pagesOpen(open);
}

}  // namespace velmarin::ui
