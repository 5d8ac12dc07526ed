/*
 * Lets the program's audio code record through a browser page. PageMicrophone hands out a record
 * permission, an audio session and engines, and turns their needs into one pending request that
 * rootAttributes describes as attributes for the page's root. A page claims the request through
 * the /mic routes, then answers a permission ask or starts a capture, and posts samples to
 * /mic/audio. The receiving HTTP thread that finds no drain under way feeds the queue to the
 * engine's tap, one buffer at a time. A newer request refuses the one it replaces, timers refuse
 * one nobody claims or answers, and a watchdog ends a capture once audio stops arriving.
 */
#include "ui/PageMicrophone.h"

#include <httplib.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>

#include "runtime/MainActor.h"
#include "system/Log.h"
#include "ui/RequestNumber.h"
#include "ui/StrictBody.h"

namespace velmarin::ui {

using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;
using platform::audio::RecordPermissionStatus;
using platform::audio::SharedAudioBuffer;
using platform::audio::TapBlock;

// One take's capture, shared by its engine, the open request and the threads that receive its audio.
struct PageMicrophone::Capture {
    // Guarded by tapMutex, which a running tap block holds.
    std::mutex tapMutex;
    // Taken under tapMutex by drain for the whole call, so removeTap blocks until a running block
    // returns.
    TapBlock tap;

    // Guarded by mutex.
    std::mutex mutex;
    // Bounded by limits_.queue: a post beyond it is answered 503.
    std::deque<SharedAudioBuffer> queue;
    bool draining = false;  // a receiving thread is handing the queue to the tap
    bool running = false;   // the page captures and its audio is taken
    bool ended = false;     // stopped or ended: never runs again
    // Taken by endInput at most once, and only while the capture runs; the engine's destructor
    // clears it.
    std::function<void()> inputEnded;
    // Zero until the started route sets the page's sample rate, always with one channel.
    AudioFormat format{};

    // Written by the HTTP threads on every audio post and by the started route, and read by the
    // watchdog on the main actor, hence atomic.
    std::atomic<std::int64_t> lastArrival{0};  // the main actor's continuous clock, in nanoseconds
    // Set to success by the started route, and to a failure by endInput and by the engine's stop.
    runtime::Reply<Expected<void>> started;
    runtime::TimerHandle watchdog;  // main actor
};

// The request the pages are asked to serve.
struct PageMicrophone::Pending {
    enum class Kind { ask, capture };
    // waiting until a page claims it; claimed until the ask is answered or the capture starts;
    // serving only for a capture whose audio flows.
    enum class Stage { waiting, claimed, serving };
    // Taken from ++requests_, so never 0; requested() uses 0 for no request.
    std::uint64_t id = 0;
    Kind kind = Kind::ask;
    Stage stage = Stage::waiting;
    runtime::Reply<bool> granted;      // ask
    std::shared_ptr<Capture> capture;  // capture
};

namespace {
// Read on the same clock as lastArrival, so the two subtract to a quiet time.
std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(runtime::MainActor::clock().continuousNow().time_since_epoch()).count();
}

// The capture ends once: no more audio; a capture that had not started fails its start, one that ran
// tells the engine's handler (outside every lock).
void endInput(const std::shared_ptr<PageMicrophone::Capture>& capture, const char* why) {
    // The handler is taken with exchange under the lock and called after the lock is released, so
    // it runs at most once and may call back into the capture.
    std::function<void()> handler;
    {
        std::lock_guard lock(capture->mutex);
        // A second end, from any path, does nothing.
        if (capture->ended) return;
        capture->ended = true;
        if (capture->running) handler = std::exchange(capture->inputEnded, nullptr);
        capture->running = false;
        capture->queue.clear();
    }
    capture->started.set(fail("audio", why));
    if (handler) {
        platform::Log::info("microphone", std::string("the page's capture ended: ") + why);
        handler();
    }
}

// A request that will not be served: its waiter hears no, its capture ends.
void refuse(const std::shared_ptr<PageMicrophone::Pending>& pending, const char* why) {
    // Accepts null, so callers can pass whatever exchange handed them.
    if (!pending) return;
    if (pending->kind == PageMicrophone::Pending::Kind::ask) pending->granted.set(false);
    else endInput(pending->capture, why);
}

// A post's samples: whole little-endian floats, 1 to 1024 of them, every one finite.
Expected<SharedAudioBuffer> decodeSamples(const std::string& body, double sampleRate) {
    // The body must be 4·n bytes with n ≥ 1; 4098 bytes are refused as not whole samples.
    if (body.empty() || body.size() % sizeof(float) != 0) return fail("size", "not whole samples");
    const std::size_t frames = body.size() / sizeof(float);
    if (frames > PageMicrophone::kMaxFrames) return fail("size", "more than 1024 frames");
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        std::uint32_t bits = 0;
        // Bytes are assembled from the fourth down to the first, so the first byte is least
        // significant on any host: 00 00 80 3F gives 0x3F800000, which is 1.0f.
        for (int b = 3; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(body[i * 4 + static_cast<std::size_t>(b)]);
        const float sample = std::bit_cast<float>(bits);
        if (!std::isfinite(sample)) return fail("samples", "a sample is not finite");
        samples[i] = sample;
    }
    return AudioPCMBuffer::mono(std::move(samples), sampleRate);
}

// Sets the status only; these routes answer with no body.
void answer(httplib::Response& response, int status) {
    response.status = status;
}
}  // namespace

// --- The services -------------------------------------------------------------------------------

class PageMicrophone::Permission final : public platform::audio::RecordPermission {
public:
    // Holds the microphone strongly, keeping it alive while the permission is held.
    explicit Permission(std::shared_ptr<PageMicrophone> microphone) : microphone_(std::move(microphone)) {}
    RecordPermissionStatus recordPermission() const override {
        std::lock_guard lock(microphone_->mutex_);
        // The status last reported by a page's /mic/state, or by its answer to an ask.
        return microphone_->permission_;
    }
    runtime::Task<bool> requestRecordPermission() override { return microphone_->ask(); }

private:
    std::shared_ptr<PageMicrophone> microphone_;
};

// Linux has no session to set: the settings are accepted; the input is the page's.
class PageMicrophone::Session final : public platform::speech::AudioSession {
public:
    explicit Session(std::shared_ptr<PageMicrophone> microphone) : microphone_(std::move(microphone)) {}
    using AudioSession::setActive;
    Expected<void> setCategory(platform::speech::AudioCategory, platform::speech::AudioMode, platform::speech::AudioOption) override { return {}; }
    Expected<void> setActive(bool, platform::speech::AudioActivationOption) override { return {}; }
    // The input flag last reported by a page's /mic/state.
    bool isInputAvailable() const override {
        std::lock_guard lock(microphone_->mutex_);
        return microphone_->input_;
    }

private:
    std::shared_ptr<PageMicrophone> microphone_;
};

// Serves both as the engine and as its own input node. It holds the microphone weakly, so an
// engine alone does not keep it alive, and each engine owns one capture made with it.
class PageMicrophone::Engine final : public platform::audio::AudioEngine, public platform::audio::AudioInputNode {
public:
    explicit Engine(std::weak_ptr<PageMicrophone> microphone) : microphone_(std::move(microphone)) {}
    // stop ends the capture and closes its request, removeTap then waits out any running block,
    // and the handler is dropped last.
    ~Engine() override {
        stop();
        removeTap(0);
        std::lock_guard lock(capture_->mutex);
        capture_->inputEnded = nullptr;
    }

    AudioInputNode& inputNode() override { return *this; }
    AudioFormat outputFormat(int) const override {
        std::lock_guard lock(capture_->mutex);
        return capture_->format;
    }
    void installTap(int, std::uint32_t, AudioFormat, TapBlock block) override {
        std::lock_guard lock(capture_->tapMutex);
        capture_->tap = std::move(block);
    }
    void removeTap(int) override {
        // Waits for a block under way: its captures may be released once this returns.
        std::lock_guard lock(capture_->tapMutex);
        capture_->tap = nullptr;
    }
    void prepare() override {}

    // The microphone is held strongly only while the request is registered, and released before
    // the await, so a suspended start does not keep it alive.
    runtime::Task<Expected<void>> start() override {
        auto microphone = microphone_.lock();
        if (!microphone) co_return fail("audio", "the page server is gone");
        runtime::Reply<Expected<void>> started = microphone->beginCapture(capture_);
        microphone.reset();
        Expected<void> outcome = co_await started;
        // The watchdog is armed only after a successful start.
        if (outcome) watch(capture_, microphone_, silence());
        co_return outcome;
    }

    // Marks the capture ended, so later started and audio posts for it get 409. This ends it
    // without calling the input-ended handler, which only endInput does.
    void stop() override {
        {
            std::lock_guard lock(capture_->mutex);
            capture_->running = false;
            capture_->ended = true;
            capture_->queue.clear();
        }
        capture_->started.set(fail("audio", "stopped"));
        capture_->watchdog.cancel();
        // Closes the pending request only if it is still this capture's.
        if (auto microphone = microphone_.lock()) microphone->endCapture(capture_);
    }

    void setInputEndedHandler(std::function<void()> handler) override {
        std::lock_guard lock(capture_->mutex);
        capture_->inputEnded = std::move(handler);
    }

private:
    std::chrono::milliseconds silence() const {
        auto microphone = microphone_.lock();
        // Two seconds of quiet when the microphone is already gone.
        return microphone ? microphone->limits_.silence : std::chrono::milliseconds(2'000);
    }

    // Main actor: ends the input once no audio has arrived for `quiet`, looking again when the last
    // buffer's quiet time would be over.
    static void watch(const std::shared_ptr<Capture>& capture, std::weak_ptr<PageMicrophone> microphone, std::chrono::milliseconds quiet) {
        // Example: with quiet at 2000 ms and the last buffer 500 ms ago, left is 1500 ms and the
        // watchdog looks again then; a buffer arriving meanwhile moves that deadline on.
        const std::int64_t since = nowNanoseconds() - capture->lastArrival.load();
        const std::int64_t left = std::chrono::nanoseconds(quiet).count() - since;
        if (left <= 0) {
            endInput(capture, "no audio arrived for a while");
            if (auto owner = microphone.lock()) owner->endCapture(capture);
            return;
        }
        // The timer holds the capture weakly so it does not keep it alive, and its handle is
        // stored so stop can cancel it.
        capture->watchdog = runtime::MainActor::after(std::chrono::nanoseconds(left), [weak = std::weak_ptr<Capture>(capture), microphone, quiet] {
            if (auto alive = weak.lock()) watch(alive, microphone, quiet);
        });
    }

    std::weak_ptr<PageMicrophone> microphone_;
    std::shared_ptr<Capture> capture_ = std::make_shared<Capture>();
};

// --- The microphone -------------------------------------------------------------------------------

std::shared_ptr<PageMicrophone> PageMicrophone::create(Limits limits) {
    // Owned by a shared_ptr from the start, because its services, engines and timers take
    // shared_from_this or weak_from_this.
    return std::shared_ptr<PageMicrophone>(new PageMicrophone(limits));
}

PageMicrophone::PageMicrophone(Limits limits) : limits_(limits) {}

// Whatever is still pending is refused: an ask hears no, a capture ends.
PageMicrophone::~PageMicrophone() { refuse(pending_, "the page server stopped"); }

std::shared_ptr<platform::audio::RecordPermission> PageMicrophone::recordPermission() {
    return std::make_shared<Permission>(shared_from_this());
}

std::shared_ptr<platform::speech::AudioSession> PageMicrophone::audioSession() {
    return std::make_shared<Session>(shared_from_this());
}

std::unique_ptr<platform::audio::AudioEngine> PageMicrophone::makeEngine() { return std::make_unique<Engine>(weak_from_this()); }

// Empty when nothing is pending; otherwise, for example, ` data-mic="3" data-mic-kind="ask"`.
std::string PageMicrophone::rootAttributes() const {
    std::lock_guard lock(mutex_);
    if (!pending_) return {};
    return " data-mic=\"" + std::to_string(pending_->id) + "\" data-mic-kind=\"" +
           (pending_->kind == Pending::Kind::ask ? "ask" : "capture") + "\"";
}

std::uint64_t PageMicrophone::requested() const {
    std::lock_guard lock(mutex_);
    return pending_ ? pending_->id : 0;
}

// With no page open the answer is no at once, and no request is made.
runtime::Task<bool> PageMicrophone::ask() {
    auto pending = std::make_shared<Pending>();
    std::shared_ptr<Pending> replaced;
    {
        std::lock_guard lock(mutex_);
        if (pages_ == 0) co_return false;  // nobody to ask
        pending->id = ++requests_;
        replaced = std::exchange(pending_, pending);
    }
    // Refused outside the lock, since ending a replaced capture may run an engine's handler.
    refuse(replaced, "another request replaced it");
    armClaimTimer(pending->id);
    runtime::Reply<bool> granted = pending->granted;
    const bool answer = co_await granted;
    co_return answer;
}

// With no page open, started fails at once and is still returned, so the engine's await completes.
runtime::Reply<Expected<void>> PageMicrophone::beginCapture(const std::shared_ptr<Capture>& capture) {
    auto pending = std::make_shared<Pending>();
    pending->kind = Pending::Kind::capture;
    pending->capture = capture;
    std::shared_ptr<Pending> replaced;
    {
        std::lock_guard lock(mutex_);
        if (pages_ == 0) {
            capture->started.set(fail("audio", "no page is open"));
            return capture->started;
        }
        pending->id = ++requests_;
        replaced = std::exchange(pending_, pending);
    }
    refuse(replaced, "another request replaced it");
    armClaimTimer(pending->id);
    return capture->started;
}

// A capture whose request was already replaced or closed has nothing to close here.
void PageMicrophone::endCapture(const std::shared_ptr<Capture>& capture) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (pending_ && pending_->capture == capture) id = pending_->id;
    }
    if (id) closeRequest(id);
}

// Two steps. After claimWait, a request still waiting is refused. A claimed one gets a second
// timer and is refused if it is still claimed after answerWait. A serving capture is left to the
// watchdog. Both timers compare ids, so a request that was replaced or closed in the meantime is
// left alone.
void PageMicrophone::armClaimTimer(std::uint64_t id) {
    // Nobody claimed it in time: no page will serve it. Claimed but not answered in time: the page
    // is stuck (or its learner walked away from the prompt).
    runtime::MainActor::after(limits_.claimWait, [weak = weak_from_this(), id] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<Pending> unserved;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->pending_ || self->pending_->id != id) return;
            if (self->pending_->stage == Pending::Stage::waiting) unserved = std::exchange(self->pending_, nullptr);
        }
        if (unserved) {
            refuse(unserved, "no page took the request");
            return;
        }
        runtime::MainActor::after(self->limits_.answerWait, [weak, id] {
            auto owner = weak.lock();
            if (!owner) return;
            std::shared_ptr<Pending> stuck;
            {
                std::lock_guard lock(owner->mutex_);
                if (owner->pending_ && owner->pending_->id == id && owner->pending_->stage == Pending::Stage::claimed)
                    stuck = std::exchange(owner->pending_, nullptr);
            }
            // stuck stays null when the request moved on, and refuse ignores null.
            refuse(stuck, "the page did not answer");
        });
    });
}

void PageMicrophone::closeRequest(std::uint64_t id) {
    std::shared_ptr<Pending> closed;
    {
        std::lock_guard lock(mutex_);
        if (pending_ && pending_->id == id) closed = std::exchange(pending_, nullptr);
    }
    if (!closed) return;
    refuse(closed, "the request closed");
    // Posts an empty task so the main actor runs a turn after the request closes; nothing is
    // posted when no actor is installed.
    nudge();
}

void PageMicrophone::nudge() {
    if (runtime::MainActor::isInstalled()) runtime::MainActor::post([] {});
}

// While the count is 0, ask and beginCapture refuse at once; dropping to 0 refuses whatever is
// pending.
void PageMicrophone::pagesOpen(int count) {
    std::shared_ptr<Pending> orphaned;
    {
        std::lock_guard lock(mutex_);
        pages_ = count;
        if (count == 0) orphaned = std::exchange(pending_, nullptr);
    }
    refuse(orphaned, "every page has gone");
}

// --- The routes -------------------------------------------------------------------------------------

// Each route's body is read strictly before the route runs; a route answers its own statuses.
struct PageMicrophone::Routes {
    using Request = httplib::Request;
    using Response = httplib::Response;
    using Serve = void (*)(PageMicrophone& self, const Request& request, const nlohmann::json& body, Response& response);
    // A route's path, the body shape readBody checks before it runs, and its handler.
    struct Route {
        const char* path;
        BodyShape body;
        Serve serve;
    };

    static const std::vector<Route>& table() {
        using Type = BodyField::Type;
        // A function-local static built once and never changed, so addRoutes may capture
        // references to its entries.
        static const std::vector<Route> routes = {
            {"/mic/state", BodyShape::object({{"permission", Type::string}, {"input", Type::boolean}}), state},
            {"/mic/claim", BodyShape::none(), claim},
            {"/mic/answer", BodyShape::object({{"granted", Type::boolean}}), answered},
            {"/mic/started", BodyShape::object({{"sampleRate", Type::number}}), started},
            {"/mic/failed", BodyShape::object({{"error", Type::string}}), failed},
            {"/mic/ended", BodyShape::none(), ended},
        };
        return routes;
    }

    // The pending request named by the post, when it is of the kind and at the stage given.
    static std::shared_ptr<Pending> find(PageMicrophone& self, const Request& request, Pending::Kind kind, Pending::Stage stage) {
        const auto id = requestNumber(request);
        if (!id) return nullptr;
        std::lock_guard lock(self.mutex_);
        const auto& pending = self.pending_;
        // All four must match, so a post from a page holding a replaced or finished request finds
        // nothing.
        if (!pending || pending->id != *id || pending->kind != kind || pending->stage != stage) return nullptr;
        return pending;
    }

    static void state(PageMicrophone& self, const Request&, const nlohmann::json& body, Response& response) {
        const std::string permission = body["permission"];
        RecordPermissionStatus status;
        if (permission == "granted") status = RecordPermissionStatus::granted;
        else if (permission == "denied") status = RecordPermissionStatus::denied;
        else if (permission == "prompt") status = RecordPermissionStatus::undetermined;
        else return answer(response, 400);
        std::lock_guard lock(self.mutex_);
        self.permission_ = status;
        // Permission and input are changed together under one lock.
        self.input_ = body["input"].get<bool>();
        answer(response, 204);
    }

    static void claim(PageMicrophone& self, const Request& request, const nlohmann::json&, Response& response) {
        const auto id = requestNumber(request);
        if (!id) return answer(response, 400);
        std::lock_guard lock(self.mutex_);
        auto& pending = self.pending_;
        // The first page wins; the others hear there is nothing for them (204), which they expect: no
        // error status for a browser to log.
        if (!pending || pending->id != *id || pending->stage != Pending::Stage::waiting) return answer(response, 204);
        pending->stage = Pending::Stage::claimed;
        // The claiming page learns the kind from this plain-text body.
        response.set_content(pending->kind == Pending::Kind::ask ? "ask" : "capture", "text/plain");
    }

    static void answered(PageMicrophone& self, const Request& request, const nlohmann::json& body, Response& response) {
        auto pending = find(self, request, Pending::Kind::ask, Pending::Stage::claimed);
        // A 409 when the ask is not claimed, or is no longer pending.
        if (!pending) return answer(response, 409);
        const bool granted = body["granted"];
        {
            std::lock_guard lock(self.mutex_);
            // The permission is recorded before the waiter hears, so a recordPermission() read
            // after the answer sees it.
            self.permission_ = granted ? RecordPermissionStatus::granted : RecordPermissionStatus::denied;
        }
        pending->granted.set(granted);
        self.closeRequest(pending->id);
        answer(response, 204);
    }

    static void started(PageMicrophone& self, const Request& request, const nlohmann::json& body, Response& response) {
        const double rate = body["sampleRate"].get<double>();
        // The rate is checked before any lookup: 48000 passes, 4000 is a 400.
        if (rate < 8'000 || rate > 384'000) return answer(response, 400);
        auto pending = find(self, request, Pending::Kind::capture, Pending::Stage::claimed);
        if (!pending) return answer(response, 409);
        const auto& capture = pending->capture;
        {
            std::lock_guard lock(capture->mutex);
            // A capture the engine already stopped is not started again.
            if (capture->ended) return answer(response, 409);
            capture->format = {.sampleRate = rate, .channelCount = 1};
            capture->running = true;
        }
        {
            std::lock_guard lock(self.mutex_);
            pending->stage = Pending::Stage::serving;
        }
        // Set before started succeeds, so the watchdog armed after the start counts from now and
        // not from 0.
        capture->lastArrival = nowNanoseconds();
        capture->started.set(Expected<void>{});
        answer(response, 204);
    }

    static void failed(PageMicrophone& self, const Request& request, const nlohmann::json& body, Response& response) {
        std::shared_ptr<Pending> pending = find(self, request, Pending::Kind::capture, Pending::Stage::claimed);
        // A capture is looked for first, then an ask; either way closeRequest refuses it, so an
        // ask hears no and a capture ends.
        if (!pending) pending = find(self, request, Pending::Kind::ask, Pending::Stage::claimed);
        if (!pending) return answer(response, 409);
        // Only the first 80 bytes of the page's error reach the log.
        platform::Log::info("microphone", "the page could not open its microphone: " + body["error"].get<std::string>().substr(0, 80));
        self.closeRequest(pending->id);
        answer(response, 204);
    }

    static void ended(PageMicrophone& self, const Request& request, const nlohmann::json&, Response& response) {
        std::shared_ptr<Pending> pending = find(self, request, Pending::Kind::capture, Pending::Stage::serving);
        // A capture that is still claimed can end too, before its audio ever flowed.
        if (!pending) pending = find(self, request, Pending::Kind::capture, Pending::Stage::claimed);
        if (!pending) return answer(response, 409);
        endInput(pending->capture, "the page stopped capturing");
        self.closeRequest(pending->id);
        answer(response, 204);
    }

    // The audio's body is samples, read as strictly as the others' (decodeSamples) once a take runs.
    static void audio(const std::weak_ptr<PageMicrophone>& weak, const Request& request, Response& response) {
        auto self = weak.lock();
        auto pending = self ? find(*self, request, Pending::Kind::capture, Pending::Stage::serving) : nullptr;
        // A 409 tells the page that no take is running, and the page stops.
        if (!pending) return answer(response, 409);  // no take running: the page stops
        const auto& capture = pending->capture;
        double rate = 0;
        {
            std::lock_guard lock(capture->mutex);
            rate = capture->format.sampleRate;
        }
        auto buffer = decodeSamples(request.body, rate);
        if (!buffer) {
            platform::Log::error("microphone", "refused an audio post: " + buffer.error().message);
            return answer(response, 400);
        }
        // Recorded before the running and queue checks, so even a post answered 409 or 503 counts
        // as arrival for the watchdog.
        capture->lastArrival = nowNanoseconds();
        {
            std::lock_guard lock(capture->mutex);
            if (!capture->running) return answer(response, 409);
            if (capture->queue.size() >= self->limits_.queue) return answer(response, 503);
            capture->queue.push_back(std::move(*buffer));
            // The status is set here, but httplib writes the response only once the handler
            // returns, so the post that drains is answered only after drain finishes.
            answer(response, 204);
            if (capture->draining) return;  // the thread already handing buffers over takes this one too
            capture->draining = true;
        }
        // Dropped before draining, so a long drain does not keep the microphone alive; the capture
        // itself stays alive through the pending request's shared_ptr.
        self.reset();
        drain(*capture);
    }

    // This receiving thread is the capture thread now: the tap sees one buffer at a time, in order.
    static void drain(Capture& capture) {
        for (;;) {
            SharedAudioBuffer next;
            {
                std::lock_guard lock(capture.mutex);
                if (capture.queue.empty() || !capture.running) {
                    capture.queue.clear();
                    capture.draining = false;
                    return;
                }
                next = std::move(capture.queue.front());
                capture.queue.pop_front();
            }
            std::lock_guard lock(capture.tapMutex);
            // With no tap installed, the buffer is dropped.
            if (capture.tap) capture.tap(next);
        }
    }
};

// Each JSON route's body is checked against its shape before the microphone is locked, and a
// refused body is logged and answered 400. /mic/audio is added apart because its body is raw
// samples.
void PageMicrophone::addRoutes(httplib::Server& server) {
    auto weak = weak_from_this();
    for (const Routes::Route& route : Routes::table()) {
        // &route refers into the static table, which lives as long as the program.
        server.Post(route.path, [weak, &route](const httplib::Request& request, httplib::Response& response) {
            auto body = readBody(request.body, route.body);
            if (!body) {
                platform::Log::error("microphone", std::string("refused a post to ") + route.path + ": " + body.error().message);
                return answer(response, 400);
            }
            auto self = weak.lock();
            if (!self) return answer(response, 409);
            route.serve(*self, request, *body, response);
        });
    }
    server.Post("/mic/audio", [weak](const httplib::Request& request, httplib::Response& response) { Routes::audio(weak, request, response); });
}

}  // namespace velmarin::ui
