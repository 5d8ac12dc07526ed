#include "ui/PageCamera.h"

#include <httplib.h>


#include "runtime/MainActor.h"
#include "system/BoundedJson.h"
#include "system/Log.h"
#include "ui/RequestNumber.h"

namespace velmarin::ui {

using Status = platform::CameraFeed::Status;

// The feed the pages are asked to serve.
struct PageCamera::Request {
    enum class Stage { waiting, claimed, serving };
    std::uint64_t id = 0;
    Stage stage = Stage::waiting;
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

void PageCamera::addRoutes(httplib::Server& server) {
    using HttpRequest = httplib::Request;
    using Response = httplib::Response;
    auto weak = weak_from_this();
    // The open request named by the post when it stands at `stage`, moved on to `next` under the lock.
    auto advance = [weak](const HttpRequest& request, Request::Stage stage, Request::Stage next) -> std::shared_ptr<Request> {
        auto self = weak.lock();
        const auto id = requestNumber(request);
        if (!self || !id) return nullptr;
        std::lock_guard lock(self->mutex_);
        if (!self->request_ || self->request_->id != *id || self->request_->stage != stage) return nullptr;
        self->request_->stage = next;
        return self->request_;
    };

    // The first page wins; the others leave the request alone.
    server.Post("/camera/claim", [advance](const HttpRequest& request, Response& response) {
        response.status = advance(request, Request::Stage::waiting, Request::Stage::claimed) ? 204 : 409;
    });

    server.Post("/camera/started", [advance](const HttpRequest& request, Response& response) {
        auto served = advance(request, Request::Stage::claimed, Request::Stage::serving);
        if (!served) {
            response.status = 409;
            return;
        }
        tell(served, Status::live);
        response.status = 204;
    });

    server.Post("/camera/failed", [weak](const HttpRequest& request, Response& response) {
        auto self = weak.lock();
        const auto id = requestNumber(request);
        auto body = platform::parseBounded<nlohmann::json>(request.body.size() <= 1024 ? std::string_view(request.body) : "", 2);
        if (!self || !id || !body || !body->is_object() || !body->contains("error") || !(*body)["error"].is_string()) {
            response.status = 400;
            return;
        }
        std::shared_ptr<Request> failed;
        {
            std::lock_guard lock(self->mutex_);
            if (self->request_ && self->request_->id == *id && self->request_->stage == Request::Stage::claimed)
                failed = std::exchange(self->request_, nullptr);
        }
        if (!failed) {
            response.status = 409;
            return;
        }
        const std::string name = (*body)["error"].get<std::string>().substr(0, 80);
        platform::Log::info("camera", "the page could not open its camera: " + name);
        // The request leaves the root, so no page asks again; the handlers hear why.
        runtime::MainActor::post([failed, status = refusal(name)] {
            if (failed->handlers.onStatus) failed->handlers.onStatus(status);
        });
        response.status = 204;
    });

    // Stopped in the page: offered again under a new number, for the next page that is visible.
    server.Post("/camera/ended", [weak](const HttpRequest& request, Response& response) {
        auto self = weak.lock();
        const auto id = requestNumber(request);
        if (!self || !id) {
            response.status = 400;
            return;
        }
        std::shared_ptr<Request> offered;
        {
            std::lock_guard lock(self->mutex_);
            if (self->request_ && self->request_->id == *id) {
                offered = std::make_shared<Request>();
                offered->id = ++self->requests_;
                offered->handlers = self->request_->handlers;
                self->request_ = offered;
            }
        }
        if (!offered) {
            response.status = 409;
            return;
        }
        tell(offered, Status::starting);
        response.status = 204;
    });

    server.Post("/camera/still", [weak](const HttpRequest& request, Response& response) {
        auto self = weak.lock();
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
    });
}

}  // namespace velmarin::ui
