// The page server, the event stream: every render pushed to each open page as it is made, and what a
// closed page's end takes with it (its geometry, its visibility, its camera claim).
#include "ui/PageCamera.h"
#include "ui/WebServerInternal.h"

namespace velmarin::ui {

namespace {
constexpr int kMaxStreams = 16;
// How often an open stream looks whether its page went away (a reload, a closed tab), so that its slot
// is free for the page that replaces it; and how long a new stream waits for a slot before its 429.
constexpr std::chrono::milliseconds kHangUpCheck{25};
constexpr std::chrono::milliseconds kSlotWait{250};
}  // namespace

void WebServer::Impl::streamRoute() {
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

void WebServer::Impl::streamEnded(const std::string& page) {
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

}  // namespace velmarin::ui
