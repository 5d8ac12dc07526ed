#include "ui/WebServer.h"

#include <httplib.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "runtime/Lifetime.h"
#include "runtime/MainActor.h"
#include "system/AtomicFile.h"
#include "system/HttpServer.h"
#include "system/Log.h"
#include "system/TextEscaping.h"
#include "ui/FileChooser.h"
#include "ui/HtmlRenderer.h"
#include "ui/LocalFileAddress.h"
#include "ui/PageAnswers.h"
#include "ui/PageEvent.h"
#include "ui/PageCamera.h"
#include "ui/PageMicrophone.h"
#include "ui/Symbols.h"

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

std::string randomToken() {
    std::random_device device;
    std::string token;
    static const char* kHex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) token += kHex[device() & 15];
    return token;
}

// The page server's limits: workers, open event streams (each on a thread of its own beside the
// workers), the longest a connection may stay silent, the longest one request may take to arrive, and the largest body (an
// event carries at most a typed text).
constexpr std::size_t kWorkers = 32;
constexpr int kMaxStreams = 16;
// How often an open stream looks whether its page went away (a reload, a closed tab), so that its slot
// is free for the page that replaces it; and how long a new stream waits for a slot before its 429.
constexpr std::chrono::milliseconds kHangUpCheck{25};
constexpr std::chrono::milliseconds kSlotWait{250};
constexpr std::chrono::seconds kSlowClient{5};
constexpr std::chrono::seconds kWholeRequest{5};
constexpr std::size_t kMaxBody = 256 * 1024;

// What a request without this launch's token sees (a bookmark of an old address, another program).
const char* const kNoTokenPage =
    "<!doctype html><html lang=\"vi\"><head><meta charset=\"utf-8\"><title>Velmarin</title>"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head>"
    "<body style=\"font:17px/1.5 sans-serif;max-width:32em;margin:4em auto;padding:0 1em\">"
    "<h1 style=\"font-size:22px\">Không mở được trang này</h1>"
    "<p>Trang của Velmarin chỉ mở được từ đúng địa chỉ mà chương trình in ra khi khởi động (có kèm mã truy cập). "
    "Hãy mở địa chỉ đó, hoặc chạy lại Velmarin để có địa chỉ mới.</p></body></html>";

bool sameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Empty when the file cannot be read; never through a link or from another user's folder.
std::string readFile(const std::filesystem::path& path) { return platform::readFile(path).value_or(std::string()); }

std::string imageType(const std::filesystem::path& path) {
    const auto ext = path.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".webp") return "image/webp";
    return {};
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
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    const std::size_t start = line.find(' ');
    if (start == std::string_view::npos) return {};
    const std::size_t end = line.find(' ', start + 1);
    return line.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
}

std::string downloadType(const std::filesystem::path& path) {
    return path.extension() == ".pdf" ? "application/pdf" : "application/octet-stream";
}
}  // namespace

struct WebServer::Impl {
    Host& host;
    WebServerOptions options;
    std::string token;
    platform::HttpServer server{kWholeRequest, kWorkers};
    std::thread thread;
    int port = 0;
    Symbols symbols;
    HtmlRenderer renderer;

    // Guarded by mutex: the page as last rendered, and whether the server is stopping.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string html;
    std::uint64_t version = 0;
    bool stopping = false;
    int openStreams = 0;
    // The last pages by version, and what a page holding one of them is answered with.
    PageAnswers answers;
    // Main actor: the pages that last said they are visible, by their names (a page that names none is
    // ""). The scene is active while any of them is: one tab hidden or closed leaves it active for the
    // others, and it changes phase only when the first page shows or the last one goes.
    std::set<std::string> visiblePages;
    // Work posted to the main actor watches this, so it does nothing once the server has stopped.
    runtime::Lifetime serving;

    Impl(Host& h, WebServerOptions o)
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

    // Main actor: after every render, keep the page if it changed and wake the event streams.
    void rendered() {
        std::string next = renderer.render(host);
        std::lock_guard lock(mutex);
        if (next == html) return;
        answers.add(version + 1, next);
        html = std::move(next);
        ++version;
        changed.notify_all();
    }

    // Runs `work` on the main actor and waits for it; the HTTP threads never touch the host. Work that
    // reaches the main actor after the server stopped does nothing: the host may be gone by then.
    template <class Work>
    bool onMain(Work work) {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        runtime::MainActor::post([work = std::move(work), done, running = serving.watch()]() mutable {
            if (running.alive()) work();
            done->set_value();
        });
        return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

    // The version a page says it holds (a header or a query value); nullopt when it says none.
    static std::optional<std::uint64_t> heldVersion(const std::string& text) {
        std::uint64_t held = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), held);
        if (error != std::errc() || end != text.data() + text.size() || held == 0) return std::nullopt;
        return held;
    }

    bool localHost(std::string_view head) const {
        const std::string_view host = headerOf(head, "Host");
        const std::string suffix = ":" + std::to_string(port);
        return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
    }

    // A file chooser's upload, judged on its head before its body is read: the token in its header and
    // a loopback Host.
    bool admitsUpload(std::string_view head) const {
        return localHost(head) && sameSecret(std::string(headerOf(head, "X-Velmarin-Token")), token);
    }

    // Every request but the icon's carries the token (its header, else the query's `t`) and names a
    // loopback Host; judged on the head, before any body is read, so a caller without the token never
    // makes the server hold what it sends. The browser asks for the icon on its own, without the
    // token; it is no secret.
    bool allowed(std::string_view head) const {
        if (!localHost(head)) return false;
        const std::string_view target = requestTarget(head);
        const std::string_view path = target.substr(0, target.find('?'));
        if (path == "/favicon.ico" || path == "/icon.svg") return true;
        std::string given(headerOf(head, "X-Velmarin-Token"));
        if (given.empty() && target.find('?') != std::string_view::npos) {
            httplib::Params query;
            httplib::detail::parse_query_text(std::string(target.substr(target.find('?') + 1)), query);
            const auto [first, end] = query.equal_range("t");
            if (first != end) given = first->second;
        }
        return sameSecret(given, token);
    }

    void handleEvent(const PageEvent& event) {
        const std::string& key = event.key;
        using Type = PageEvent::Type;
        switch (event.type) {
            case Type::tap: host.tap(key); break;
            case Type::press: event.flag ? host.pressBegan(key) : host.pressEnded(key); break;
            case Type::drag: host.drag(key, {event.dx, event.dy}, event.flag); break;
            case Type::key: host.key(event.name, event.repeat ? KeyPhase::repeat : KeyPhase::down, event.modifiers); break;
            case Type::text: host.setText(key, event.value); break;
            case Type::submit: host.submit(key); break;
            case Type::focus: host.focus(key); break;
            case Type::select: host.select(key, event.index); break;
            case Type::step: host.step(key, event.direction); break;
            case Type::back: host.back(key); break;
            case Type::image: host.imagePhase(key, event.flag ? ImagePhase::success : ImagePhase::failure); break;
            case Type::dismiss: host.dismissPresentation(); break;
            case Type::swipe: host.swipe(key, event.flag); break;
            case Type::menu: host.openContextMenu(key); break;
            case Type::refresh: host.refresh(key); break;
            case Type::scroll: host.scrollList(key, event.index, event.rows); break;
            case Type::points: host.dragLocations(key, event.points, event.began, event.flag); break;
            case Type::size: host.offerSize(key, event.size, event.page); break;
            case Type::env: {
                auto& values = host.values();
                if (event.visible) visiblePages.insert(event.page);
                else visiblePages.erase(event.page);
                values.scenePhase = visiblePages.empty() ? ScenePhase::background : ScenePhase::active;
                values.reduceMotion = event.reduceMotion;
                values.colorScheme = event.dark ? ColorScheme::dark : ColorScheme::light;
                host.render();
                break;
            }
        }
    }

    // The page's icon where it has one; else an empty one, so the browser asks for none (a program
    // without an icon, the widget board, would answer every load's request with a 404).
    std::string iconLink() const {
        return options.iconSvg.empty() ? "<link rel=\"icon\" href=\"data:,\">"
                                       : "<link rel=\"icon\" href=\"icon.svg\" type=\"image/svg+xml\">";
    }

    std::string page() const {
        const std::string t = platform::escapeHtml(token);
        std::string body;
        std::uint64_t shown = 0;
        {
            std::lock_guard lock(mutex);
            body = html;
            shown = version;
        }
        return "<!doctype html><html lang=\"vi\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
               "<meta name=\"vl-token\" content=\"" + t + "\"><meta name=\"vl-regular-width\" content=\"" +
               std::to_string(std::lround(options.regularWidth)) + "\"><meta name=\"vl-compact-height\" content=\"" +
               std::to_string(std::lround(options.compactHeight)) + "\"><meta name=\"vl-version\" content=\"" + std::to_string(shown) + "\">" +
               std::string(options.microphone ? "<meta name=\"vl-microphone\" content=\"on\">" : "") +
               std::string(options.camera ? "<meta name=\"vl-camera\" content=\"on\">" : "") +
               "<title>" + platform::escapeHtml(options.title) + "</title>" + iconLink() +
               "<link rel=\"stylesheet\" href=\"tokens.css?t=" + t + "\"><link rel=\"stylesheet\" href=\"style.css?t=" + t + "\">"
               "<script src=\"morphdom.js?t=" + t + "\" defer></script><script src=\"client.js?t=" + t + "\" defer></script>"
               "</head><body>" + body + "</body></html>";
    }

    void routes() {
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

    // The page's camera: its requests and stills (a still, as a chosen file, may pass the ordinary cap).
    void cameraRoutes() {
        if (!options.camera) return;
        server.allowLargerBody("/camera/still", PageCamera::kMaxStillBytes, [this](std::string_view head) { return admitsUpload(head); });
        options.camera->addRoutes(server);
    }

    // The page's microphone: its requests and audio, and the worklet that captures in the page.
    void microphoneRoutes() {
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

    // The microphone hears how many pages are open: a capture ends with the last one.
    void pagesChanged(int open) {
        if (options.microphone) options.microphone->pagesOpen(open);
    }

    // Every request is judged on its head (allowed); every answer carries the same safety headers.
    void guardRoutes() {
        httplib::Headers safety = {{"Cache-Control", "no-store"},
                                   {"X-Content-Type-Options", "nosniff"},
                                   {"Referrer-Policy", "no-referrer"},
                                   {"Content-Security-Policy", contentPolicy(options.imageOrigins)}};
        httplib::Headers refused = safety;
        refused.emplace("Content-Type", "text/html; charset=utf-8");
        server.refuseBeforeBody([this, refused](std::string_view head) -> std::optional<platform::HttpServer::Refusal> {
            if (allowed(head)) return std::nullopt;
            return platform::HttpServer::Refusal{403, "Forbidden", refused, kNoTokenPage};
        });
        server.set_post_routing_handler([safety](const httplib::Request&, httplib::Response& response) {
            for (const auto& [name, value] : safety) response.set_header(name, value);
        });
    }

    // The page, its icon, script, styles and colour tokens.
    void fileRoutes() {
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
        server.Get("/client.js", file(options.webRoot / "client.js", "text/javascript; charset=utf-8"));
        server.Get("/style.css", file(options.webRoot / "style.css", "text/css; charset=utf-8"));
        server.Get("/morphdom.js", file(options.nodeModules / "morphdom/dist/morphdom-umd.min.js", "text/javascript; charset=utf-8"));
        const std::string tokens = HtmlRenderer::tokenStylesheet(options.colorTokens);
        server.Get("/tokens.css", [tokens](const httplib::Request&, httplib::Response& response) {
            response.set_content(tokens, "text/css; charset=utf-8");
        });
    }

    void imageRoute() {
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

    void fileRoute() {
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

    // A file chosen in a file chooser on screen, by that chooser's identity: the body is the file, or
    // `refused` says why the page could not send it ("too-large", "unreadable").
    void chooserRoute() {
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

    // What a page that posted `request` is answered with: the version alone while its event stream is
    // open (the stream brings the render), otherwise what changed since the version it holds.
    std::string answerTo(const httplib::Request& request) {
        if (request.get_header_value("X-Velmarin-Stream") == "open") {
            std::lock_guard lock(mutex);
            return "{\"v\":" + std::to_string(version) + "}";
        }
        return answers.answer(heldVersion(request.get_header_value("X-Velmarin-Version"))).json;
    }

    void eventRoute() {
        server.Post("/event", [this](const httplib::Request& request, httplib::Response& response) {
            // Read and checked here, so the main actor only ever handles a well-formed event.
            auto event = PageEvent::parse(request.body);
            if (!event) {
                platform::Log::error("ui", "refused an event: " + event.error());
                response.status = 400;
                return;
            }
            onMain([this, event = std::move(*event)] { handleEvent(event); });
            // A page whose event stream is open gets every new render from the stream, which sends it as
            // soon as it is made: the answer only says the version, rather than carrying the page twice.
            std::string answer = answerTo(request);
            // With a charset the HTTP library does not compress: brotli on every event costs more than
            // the whole round trip may take on loopback.
            response.set_content(std::move(answer), "application/json; charset=utf-8");
        });
    }

    // The event stream: every render pushed as soon as it is made, a ping between them.
    void streamRoute() {
        server.Get("/events", [this](const httplib::Request& request, httplib::Response& response) {
            // What the page holds as it opens the stream: the first push is what changed since. The page
            // names itself, so that its geometry readers' sizes go with it.
            std::string page = request.get_param_value("p");
            if (!PageEvent::isPageId(page)) page.clear();
            auto sent = std::make_shared<std::uint64_t>(heldVersion(request.get_param_value("v")).value_or(0));
            {
                // A reloaded page asks for its new stream as its old one closes: the old one's slot is
                // freed within kHangUpCheck, so wait that long rather than refuse the new one.
                std::unique_lock lock(mutex);
                changed.wait_for(lock, kSlotWait, [this] { return stopping || openStreams < kMaxStreams; });
                if (openStreams >= kMaxStreams) {
                    // More open pages than anyone uses: the page still works by its own requests.
                    response.status = 429;
                    return;
                }
                ++openStreams;
                if (*sent > version) *sent = 0;  // a page of another run: it gets the page whole
                pagesChanged(openStreams);
            }
            // A stream lasts as long as its page: another thread serves requests in its place.
            platform::HttpServer::standAside();
            response.set_chunked_content_provider(
                "text/event-stream",
                [this, sent](std::size_t, httplib::DataSink& sink) {
                    // Waits in short slices, looking between them whether the page hung up: a stream
                    // whose page went away must not keep its slot until the next ping fails.
                    const auto ping = std::chrono::steady_clock::now() + options.streamPing;
                    std::unique_lock lock(mutex);
                    while (!stopping && version <= *sent && std::chrono::steady_clock::now() < ping) {
                        changed.wait_for(lock, kHangUpCheck, [&] { return stopping || version > *sent; });
                        lock.unlock();
                        const bool gone = platform::HttpServer::peerGone();
                        lock.lock();
                        if (gone) return false;
                    }
                    if (stopping) return false;
                    const bool newer = version > *sent;
                    lock.unlock();
                    std::string message = ": ping\n\n";  // finds closed connections
                    if (newer) {
                        PageAnswers::Answer answer = answers.answer(*sent ? std::optional(*sent) : std::nullopt);
                        *sent = answer.version;
                        message = "data: " + answer.json + "\n\n";
                    }
                    return sink.write(message.data(), message.size());
                },
                [this, page](bool) { streamEnded(page); });
        });
    }

    // HTTP thread: a page's stream ended (its tab closed or reloaded): its geometry, its visibility and its
    // camera claim go with it (a closing tab's last word may never arrive). When no page left is visible,
    // or no page is open at all, the scene is in the background until a page reports itself visible again.
    void streamEnded(const std::string& page) {
        // A camera claimed by the page is offered again: it may have died before it could say so.
        if (options.camera && !page.empty()) options.camera->pageClosed(page);
        bool last = false;
        {
            std::lock_guard lock(mutex);
            --openStreams;
            pagesChanged(openStreams);
            changed.notify_all();  // a page waiting for a slot
            if (stopping) return;
            last = openStreams == 0;
        }
        runtime::MainActor::post([this, running = serving.watch(), page, last] {
            if (!running.alive()) return;
            if (!page.empty()) host.pageClosed(page);
            if (last) visiblePages.clear();
            else if (!page.empty()) visiblePages.erase(page);
            else return;
            if (visiblePages.empty() && host.values().scenePhase != ScenePhase::background) host.setScenePhase(ScenePhase::background);
        });
    }
};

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
