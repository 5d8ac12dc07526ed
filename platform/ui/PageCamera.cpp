#include "ui/PageCamera.h"

#include <httplib.h>

#include "runtime/MainActor.h"
#include "system/Log.h"
#include "ui/PageEvent.h"
#include "ui/RequestNumber.h"
#include "ui/StrictBody.h"

namespace velmarin::ui {

using Status = platform::CameraFeed::Status;

// The feed the pages are asked to serve.
struct PageCamera::Request {
    enum class Stage { waiting, claimed, serving };
    std::uint64_t id = 0;
    Stage stage = Stage::waiting;
    std::string page;  // the page that claimed it, by the name its event stream gives
    Handlers handlers;
    std::mutex stillMutex;  // held while a still is handed over: one at a time
};

namespace {

// The status a refused getUserMedia names by its exception.
Status refusal(const std::string& name) {
    if (name == "NotAllowedError" || name == "SecurityError") return Status::denied;
    if (name == "NotFoundError" || name == "OverconstrainedError") return Status::absent;
    return Status::failed;
}

// On the main actor's next turn (which renders the page): the feed's status, unless it was closed or
// replaced meanwhile.
void tell(std::weak_ptr<PageCamera::Request> request, Status status) {
    runtime::MainActor::post([request = std::move(request), status] {
        if (auto open = request.lock(); open && open->handlers.onStatus) open->handlers.onStatus(status);
    });
}

}  // namespace

void PageCamera::open(Handlers handlers) {
    auto request = std::make_shared<Request>();
    request->handlers = std::move(handlers);
    {
        std::lock_guard lock(mutex_);
        request->id = ++requests_;
        request_ = request;
    }
    tell(request, Status::starting);
}

void PageCamera::close() {
    std::lock_guard lock(mutex_);
    request_.reset();
}

std::string PageCamera::rootAttributes() const {
    std::lock_guard lock(mutex_);
    return request_ ? " data-cam=\"" + std::to_string(request_->id) + "\"" : std::string();
}

std::uint64_t PageCamera::requested() const {
    std::lock_guard lock(mutex_);
    return request_ ? request_->id : 0;
}

std::shared_ptr<PageCamera::Request> PageCamera::offerAgain() {
    auto offered = std::make_shared<Request>();
    offered->id = ++requests_;
    offered->handlers = request_->handlers;
    request_ = offered;
    return offered;
}

void PageCamera::pageClosed(const std::string& page) {
    std::shared_ptr<Request> offered;
    {
        std::lock_guard lock(mutex_);
        if (request_ && request_->stage != Request::Stage::waiting && request_->page == page) offered = offerAgain();
    }
    if (!offered) return;
    platform::Log::info("camera", "the page serving the camera went away: offered again");
    tell(offered, Status::starting);
}

// The routes under /camera/, one function each; the four that take a strict body answer with the
// status they return.
struct PageCamera::Routes {
    using HttpRequest = httplib::Request;
    using Response = httplib::Response;
    using Serve = int (*)(PageCamera& self, const HttpRequest& request, const nlohmann::json& body, Response& response);

    // A route whose body is read strictly before it runs: a body it does not take is refused (400),
    // and the route never acts on it.
    static void post(httplib::Server& server, const std::weak_ptr<PageCamera>& weak, const char* path, BodyShape shape, Serve serve) {
        server.Post(path, [weak, path, shape = std::move(shape), serve](const HttpRequest& request, Response& response) {
            auto body = readBody(request.body, shape);
            if (!body) {
                platform::Log::error("camera", std::string("refused a post to ") + path + ": " + body.error().message);
                response.status = 400;
                return;
            }
            auto self = weak.lock();
            response.status = self ? serve(*self, request, *body, response) : 409;
        });
    }

    // The open request named by the post when it stands at `stage`, moved on to `next` under the lock.
    static std::shared_ptr<Request> advance(PageCamera& self, const HttpRequest& request, Request::Stage stage, Request::Stage next) {
        const auto id = requestNumber(request);
        if (!id) return nullptr;
        std::lock_guard lock(self.mutex_);
        if (!self.request_ || self.request_->id != *id || self.request_->stage != stage) return nullptr;
        self.request_->stage = next;
        return self.request_;
    }

    // The first page wins and is told so (200, "camera"); the others hear there is nothing for them
    // (204), an answer they expect rather than an error.
    // The claiming page names itself, so that its claim ends with its event stream (pageClosed).
    static int claim(PageCamera& self, const HttpRequest& request, const nlohmann::json&, Response& response) {
        std::string page = request.get_param_value("p");
        if (!PageEvent::isPageId(page)) return 400;
        const auto id = requestNumber(request);
        {
            std::lock_guard lock(self.mutex_);
            if (!id || !self.request_ || self.request_->id != *id || self.request_->stage != Request::Stage::waiting) return 204;
            self.request_->stage = Request::Stage::claimed;
            self.request_->page = std::move(page);
        }
        response.set_content("camera", "text/plain");
        return 200;
    }

    static int started(PageCamera& self, const HttpRequest& request, const nlohmann::json&, Response&) {
        auto served = advance(self, request, Request::Stage::claimed, Request::Stage::serving);
        if (!served) return 409;
        tell(served, Status::live);
        return 204;
    }

    static int failed(PageCamera& self, const HttpRequest& request, const nlohmann::json& body, Response&) {
        const auto id = requestNumber(request);
        if (!id) return 400;
        std::shared_ptr<Request> failed;
        {
            std::lock_guard lock(self.mutex_);
            if (self.request_ && self.request_->id == *id && self.request_->stage == Request::Stage::claimed)
                failed = std::exchange(self.request_, nullptr);
        }
        if (!failed) return 409;
        const std::string name = body["error"].get<std::string>().substr(0, 80);
        platform::Log::info("camera", "the page could not open its camera: " + name);
        // The request leaves the root, so no page asks again; the handlers hear why.
        runtime::MainActor::post([failed, status = refusal(name)] {
            if (failed->handlers.onStatus) failed->handlers.onStatus(status);
        });
        return 204;
    }

    // Stopped in the page: offered again under a new number, for the next page that is visible.
    static int ended(PageCamera& self, const HttpRequest& request, const nlohmann::json&, Response&) {
        const auto id = requestNumber(request);
        if (!id) return 400;
        std::shared_ptr<Request> offered;
        {
            std::lock_guard lock(self.mutex_);
            if (self.request_ && self.request_->id == *id) offered = self.offerAgain();
        }
        if (!offered) return 409;
        tell(offered, Status::starting);
        return 204;
    }

    // A still of the page serving the feed, handed to the handlers one at a time.
    static void still(std::shared_ptr<PageCamera> self, const HttpRequest& request, Response& response) {
        const auto id = requestNumber(request);
        std::shared_ptr<Request> serving;
        if (self && id) {
            std::lock_guard lock(self->mutex_);
            if (self->request_ && self->request_->id == *id && self->request_->stage == Request::Stage::serving) serving = self->request_;
        }
        if (!serving) {
            response.status = 409;  // not being served: the page stops
            return;
        }
        if (request.body.empty() || request.body.size() > kMaxStillBytes) {
            response.status = 400;
            return;
        }
        std::unique_lock handing(serving->stillMutex, std::try_to_lock);
        if (!handing.owns_lock()) {
            response.status = 503;  // the last still is still being looked at: this one is dropped
            return;
        }
        self.reset();
        if (serving->handlers.onStill) serving->handlers.onStill({request.body.begin(), request.body.end()});
        response.status = 204;
    }
};

void PageCamera::addRoutes(httplib::Server& server) {
    using Type = BodyField::Type;
    const std::weak_ptr<PageCamera> weak = weak_from_this();
    Routes::post(server, weak, "/camera/claim", BodyShape::none(), Routes::claim);
    Routes::post(server, weak, "/camera/started", BodyShape::none(), Routes::started);
    Routes::post(server, weak, "/camera/failed", BodyShape::object({{"error", Type::string}}), Routes::failed);
    Routes::post(server, weak, "/camera/ended", BodyShape::none(), Routes::ended);
    server.Post("/camera/still", [weak](const httplib::Request& request, httplib::Response& response) {
        Routes::still(weak.lock(), request, response);
    });
}

}  // namespace velmarin::ui
