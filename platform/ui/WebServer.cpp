#include "ui/WebServer.h"

#include <random>

#include "ui/PageCamera.h"
#include "ui/PageMicrophone.h"
#include "ui/WebServerInternal.h"

namespace velmarin::ui {

namespace {
// The page server's limits besides its workers: the longest a connection may stay silent, and the
// largest body (an event carries at most a typed text).
constexpr std::chrono::seconds kSlowClient{5};
constexpr std::size_t kMaxBody = 256 * 1024;

std::string randomToken() {
    std::random_device device;
    std::string token;
    static const char* kHex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) token += kHex[device() & 15];
    return token;
}
}  // namespace

WebServer::Impl::Impl(Host& h, WebServerOptions o)
    : host(h), options(std::move(o)), token(options.token.empty() ? randomToken() : options.token),
      symbols((options.nodeModules.empty() ? nodeModulesFolder() : options.nodeModules) / "lucide-static/icons"),
      renderer([this](const std::string& name) { return symbols.svg(name); }) {
    if (options.webRoot.empty()) options.webRoot = webClientFolder();
    // Several pages may show the window at once, each at its own width: the host draws what every
    // layout needs and each page shows its own (so no page's width is the host's size class).
    host.values().layoutPerPage = true;
    host.values().horizontalSizeClass.reset();
    if (options.nodeModules.empty()) options.nodeModules = nodeModulesFolder();
    renderer.setLocalImageQuery("t=" + token);  // an <img> asks without the page's headers
    if (options.microphone || options.camera)
        renderer.setRootAttributes([microphone = options.microphone, camera = options.camera] {
            return (microphone ? microphone->rootAttributes() : std::string()) + (camera ? camera->rootAttributes() : std::string());
        });
}

void WebServer::Impl::rendered() {
    std::string next = renderer.render(host);
    std::lock_guard lock(mutex);
    if (next == html) return;
    answers.add(version + 1, next);
    html = std::move(next);
    ++version;
    changed.notify_all();
}

void WebServer::Impl::routes() {
    // Small answers must leave at once: with Nagle's algorithm the body waits for the browser's
    // delayed acknowledgement of the headers, tens of milliseconds per event.
    server.set_tcp_nodelay(true);
    // Requests reach the workers whole (slow clients hold none); an idle connection is closed after
    // kSlowClient, a write waits as long for room; event streams stand aside from the workers.
    server.set_write_timeout(kSlowClient);
    server.set_keep_alive_timeout(kSlowClient.count());
    server.set_payload_max_length(kMaxBody);
    guardRoutes();
    fileRoutes();
    imageRoute();
    fileRoute();
    chooserRoute();
    eventRoute();
    streamRoute();
    microphoneRoutes();
    cameraRoutes();
}

WebServer::WebServer(Host& host, WebServerOptions options) : impl_(std::make_unique<Impl>(host, std::move(options))) {}

WebServer::~WebServer() { stop(); }

bool WebServer::start() {
    impl_->serving.renew();
    impl_->routes();
    impl_->port = impl_->options.port ? impl_->server.bindPort("127.0.0.1", impl_->options.port)
                                      : impl_->server.bindAnyPort("127.0.0.1");
    if (impl_->port <= 0) return false;
    impl_->host.setRenderListener([impl = impl_.get()] { impl->rendered(); });
    impl_->host.render();
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    // stop() only reaches a server that is already listening: one stopped before would serve forever.
    while (!impl_->server.is_running()) std::this_thread::yield();
    return true;
}

void WebServer::stop() {
    if (!impl_->thread.joinable()) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->server.stop();
    impl_->thread.join();
    impl_->serving.end();  // on the main actor, like the work it voids
    impl_->host.setRenderListener({});
}

int WebServer::port() const { return impl_->port; }
std::string WebServer::bindFailure() const { return impl_->server.bindFailure(); }
const std::string& WebServer::token() const { return impl_->token; }
std::string WebServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?t=" + impl_->token; }

std::string WebServer::currentHtml() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->html;
}

}  // namespace velmarin::ui
