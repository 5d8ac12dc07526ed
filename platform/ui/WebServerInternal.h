#pragma once
// What the page server keeps and does behind WebServer's interface: its state and its routes, one
// file a job (WebServer.cpp the life and the render, WebServerGuard.cpp who may ask, WebServerPage.cpp
// the page and its static files, WebServerFiles.cpp the local files and chosen files, WebServerEvents.cpp
// the page's events, WebServerStream.cpp the event stream, WebServerDevices.cpp the camera and the
// microphone). Internal to the UI layer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "runtime/Lifetime.h"
#include "runtime/MainActor.h"
#include "system/AtomicFile.h"
#include "system/HttpServer.h"
#include "ui/HtmlRenderer.h"
#include "ui/PageAnswers.h"
#include "ui/PageEvent.h"
#include "ui/Symbols.h"
#include "ui/WebServer.h"

namespace velmarin::ui {

// The page server's workers, and the longest one request may take to arrive (WebServer.cpp has the
// other limits).
inline constexpr std::size_t kWorkers = 32;
inline constexpr std::chrono::seconds kWholeRequest{5};

// Empty when the file cannot be read; never through a link or from another user's folder.
inline std::string readFile(const std::filesystem::path& path) { return platform::readFile(path).value_or(std::string()); }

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

    Impl(Host& h, WebServerOptions o);

    // Main actor: after every render, keep the page if it changed and wake the event streams.
    void rendered();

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
    static std::optional<std::uint64_t> heldVersion(const std::string& text);

    bool localHost(std::string_view head) const;
    // A file chooser's upload, judged on its head before its body is read: the token in its header and
    // a loopback Host.
    bool admitsUpload(std::string_view head) const;
    // Every request but the icon's carries the token (its header, else the query's `t`) and names a
    // loopback Host; judged on the head, before any body is read, so a caller without the token never
    // makes the server hold what it sends. The browser asks for the icon on its own, without the
    // token; it is no secret.
    bool allowed(std::string_view head) const;

    void handleEvent(const PageEvent& event);

    // The page's icon where it has one; else an empty one, so the browser asks for none (a program
    // without an icon, the widget board, would answer every load's request with a 404).
    std::string iconLink() const;
    std::string page() const;

    void routes();
    // The page's camera: its requests and stills (a still, as a chosen file, may pass the ordinary cap).
    void cameraRoutes();
    // The page's microphone: its requests and audio, and the worklet that captures in the page.
    void microphoneRoutes();
    // The microphone hears how many pages are open: a capture ends with the last one.
    void pagesChanged(int open);
    // Every request is judged on its head (allowed); every answer carries the same safety headers.
    void guardRoutes();
    // The page, its icon, script, styles and colour tokens.
    void fileRoutes();
    void imageRoute();
    void fileRoute();
    // A file chosen in a file chooser on screen, by that chooser's identity: the body is the file, or
    // `refused` says why the page could not send it ("too-large", "unreadable").
    void chooserRoute();
    // What a page that posted `request` is answered with: the version alone while its event stream is
    // open (the stream brings the render), otherwise what changed since the version it holds.
    std::string answerTo(const httplib::Request& request);
    void eventRoute();
    // The event stream: every render pushed as soon as it is made, a ping between them.
    void streamRoute();
    // HTTP thread: a page's stream ended (its tab closed or reloaded): its geometry, its visibility and its
    // camera claim go with it (a closing tab's last word may never arrive). When no page left is visible,
    // or no page is open at all, the scene is in the background until a page reports itself visible again.
    void streamEnded(const std::string& page);
};

}  // namespace velmarin::ui
