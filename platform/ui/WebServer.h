#pragma once
// WebServer: serves one host's window as a web page on 127.0.0.1, for a browser on the same machine.
// GET / answers the page; the web client (the scripts in web/, with the npm DOM-morphing library) posts
// events to /event and applies what it gets back; /events is a server-sent-event stream that pushes
// every render that changes the page, the renders of timers and tasks too. Both send what changed since the version
// the page holds (header X-Velmarin-Version, the stream's query `v`) when that is shorter than the page
// (PageAnswers), else the page whole; GET /page is the page whole, for a page that could not apply a
// change. An event whose page says its stream is open (header X-Velmarin-Stream: open) is answered with
// the new version only: the stream brings that page. The browser tab's visibility, colour scheme and
// reduce-motion preference come back as the scene phase and environment; its width stays its own: the
// host draws what both layouts need (EnvironmentValues::layoutPerPage) and each page shows one by its
// width against `regularWidth`, and its height against `compactHeight`. When the last open page's event stream ends (its tab closed), the
// scene goes to the background.
//
// Security: it binds 127.0.0.1 only; every request (but the icon's) must carry this launch's random token (query `t`
// or header X-Velmarin-Token) and a Host header naming 127.0.0.1 or localhost at this port (so other
// sites cannot reach it through DNS rebinding); a request without them gets a short page saying
// to open the address the program printed; every text in the page is HTML-escaped, and the page's
// content-security policy allows scripts from this server only, and pictures from it, from https
// and from the origins the options name.
//
// Threading: requests are served on the HTTP library's threads, which hand every event and render to
// the main actor and wait for it; the host is touched on the main actor only. start() and stop() on
// the main actor.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Host.h"

namespace velmarin::ui {

class PageMicrophone;
class PageCamera;

struct WebServerOptions {
    std::string title = "Velmarin";
    std::vector<std::pair<std::string, Color>> colorTokens{};
    std::string iconSvg{};                // the application's icon, served as the page's icon (none: no icon)
    std::filesystem::path webRoot{};      // empty: webClientFolder()
    std::filesystem::path nodeModules{};  // empty: nodeModulesFolder()
    int port = 0;                         // 0: any free port
    std::string token{};                  // empty: a new random token (else a kept one, PageAddress)
    double regularWidth = 700;            // CSS pixels from which a page shows the regular layout
    // CSS pixels under which a page's height is compact (a phone held sideways): its frame compacts and
    // the views that say so (View::compactHeight) take their short-window form.
    double compactHeight = 500;
    // How often an idle event stream is pinged; a closed tab is noticed at once by its hang-up, or at
    // the latest at the next ping.
    std::chrono::milliseconds streamPing{10'000};
    // Origins ("http://127.0.0.1:8787") besides https ones whose pictures the page may show: a study
    // server on plain http. Anything that is not a bare http(s) origin is left out of the policy.
    std::vector<std::string> imageOrigins{};
    // The page's microphone: its requests ride on the page's root and its routes are served under
    // /mic/ (with the worklet that captures, /microphone-worklet.js); none: the page has no microphone.
    std::shared_ptr<PageMicrophone> microphone{};
    // The page's camera: its requests ride on the page's root and its routes are served under
    // /camera/; none: the page has no camera.
    std::shared_ptr<PageCamera> camera{};
};

class WebServer {
public:
    WebServer(Host& host, WebServerOptions options = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool start();  // false when it cannot bind
    // Why start() could not bind, in words: "the port is in use (another server listens on it)".
    std::string bindFailure() const;
    void stop();
    int port() const;
    const std::string& token() const;
    std::string url() const;  // the page, token included

    // The page body as last rendered (main actor), and its version; for tests and benchmarks.
    std::string currentHtml() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmarin::ui
