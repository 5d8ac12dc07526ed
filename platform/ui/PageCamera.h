#pragma once
// PageCamera: the camera of the browser that shows the page, as a feed of stills (CameraFeed), on the
// microphone's route (PageMicrophone). The host asks and the page answers: an open feed is written onto
// the page's root as data-cam (its request number), so it reaches every open page with the next render;
// the first visible page to claim it (POST /camera/claim?r=N&p=PAGE, naming itself as its event stream
// does; answered 200 "camera"; a page that came too late hears 204, nothing for it, which it expects
// and does not take for an error) serves it. That page opens its camera
// with getUserMedia (the browser's own prompt), shows it in every camera preview of the page
// (CameraPreview), and says /camera/started, or /camera/failed {"error": the DOMException's name} when
// the camera was refused ("NotAllowedError", "SecurityError": denied), is missing ("NotFoundError",
// "OverconstrainedError": absent) or did not open (failed). It then posts stills, one at a time, to
// /camera/still?r=N (a JPEG, at most kMaxStillBytes). /camera/ended says its capture stopped (the track
// ended, the page was hidden or closed): the feed is offered again under a new number, for the next
// visible page. A claim ends with its page too: when the event stream of the page that claimed the
// request ends (the tab closed, the browser died, even while its camera was still opening and it could
// say nothing), the feed is offered again the same way (pageClosed), so no claim outlives its page.
// close() takes the request off the root, and the page stops its tracks; a post for a
// request that is not being served is answered 409, and the page stops on that too.
// Every route sits behind the page server's token and Host checks and its body cap, and reads its body
// strictly (StrictBody): claim, started and ended take none, failed exactly {"error": string}; a
// claim that names no page (isPageId) is refused (400): nothing could end it.
// Thread safety: open and close on the main actor; the routes and pageClosed on the HTTP threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "system/camera/CameraFeed.h"

namespace httplib {
class Server;
}

namespace velmarin::ui {

class PageCamera final : public platform::CameraFeed, public std::enable_shared_from_this<PageCamera> {
public:
    static constexpr std::size_t kMaxStillBytes = 8u << 20;

    static std::shared_ptr<PageCamera> create() { return std::shared_ptr<PageCamera>(new PageCamera()); }

    void open(Handlers handlers) override;
    void close() override;

    // What the page's root carries (main actor, at every render): the open request, if any.
    std::string rootAttributes() const;
    // The routes under /camera/ (the server checks token and Host first).
    void addRoutes(httplib::Server& server);
    // The request the pages are asked to serve (0: none), for tests.
    std::uint64_t requested() const;
    // The event stream of page `page` ended: a request it claimed is offered again.
    void pageClosed(const std::string& page);

    struct Request;

private:
    struct Routes;  // the routes' bodies, one function each (PageCamera.cpp)

    PageCamera() = default;
    // The open request offered again under a new number, with the same handlers (mutex_ held).
    std::shared_ptr<Request> offerAgain();

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::shared_ptr<Request> request_;
    std::uint64_t requests_ = 0;
};

}  // namespace velmarin::ui
