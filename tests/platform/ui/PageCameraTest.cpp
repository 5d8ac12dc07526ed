// The page's camera over loopback: the request on the page's root, the claim, the stills reaching the
// feed on the receiving thread, the refusals by name, a capture ended in the page offered again, and the
// posts the routes refuse (no token, another request, no bytes, past the cap).
#include "ui/PageCamera.h"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "ui/Views.h"
#include "ui/WebServer.h"

namespace ui = velmarin::ui;
using Status = velmarin::platform::CameraFeed::Status;
using namespace std::chrono_literals;

namespace {
struct CameraScreen {
    ui::View body() const { return ui::Text("Quét"); }
};

class PageCameraTest : public ::testing::Test {
public:
    velmarin::testing::TestRuntime rt;
    std::shared_ptr<ui::PageCamera> camera = ui::PageCamera::create();
    ui::Host host{CameraScreen{}};
    ui::WebServer server{host, {.title = "Thử", .camera = camera}};

    // What the feed heard: statuses on the main actor, stills where they arrived.
    struct Heard {
        std::mutex mutex;
        std::vector<Status> statuses;
        std::vector<std::string> stills;
        std::vector<std::thread::id> threads;
    };
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();

    void SetUp() override { ASSERT_TRUE(server.start()); }

    void open() {
        camera->open({.onStatus = [heard = heard](Status status) { heard->statuses.push_back(status); },
                      .onStill =
                          [heard = heard](std::vector<std::uint8_t> still) {
                              std::lock_guard lock(heard->mutex);
                              heard->stills.emplace_back(still.begin(), still.end());
                              heard->threads.push_back(std::this_thread::get_id());
                          }});
        rt.runUntilIdle();
    }
    // The status of a post from the page (with the token unless told otherwise); -1 when none came.
    int post(const std::string& path, const std::string& body, const char* type = "application/json", bool token = true) {
        auto status = rt.callOffMain([&] {
            httplib::Client client("127.0.0.1", server.port());
            httplib::Headers headers;
            if (token) headers.emplace("X-Velmarin-Token", server.token());
            auto result = client.Post(path, headers, body, type);
            return result ? result->status : -1;
        });
        rt.runUntilIdle();
        return status;
    }
    // A route's address for request `id`; a claim names the claiming page.
    std::string request(const std::string& route, std::uint64_t id, const std::string& page = "pagea") {
        return "/camera/" + route + "?r=" + std::to_string(id) + (route == "claim" ? "&p=" + page : "");
    }
    // Page `page`'s event stream, open until `close` turns true (then the page hangs up); `opened`
    // turns true with its first push.
    std::thread stream(const std::string& page, std::atomic<bool>& opened, std::atomic<bool>& close) {
        return std::thread([this, page, &opened, &close] {
            httplib::Client client("127.0.0.1", server.port());
            client.Get(("/events?t=" + server.token() + "&p=" + page).c_str(), [&](const char*, size_t) {
                opened = true;
                velmarin::runtime::MainActor::post([] {});  // the test's loop looks again
                while (!close) std::this_thread::sleep_for(5ms);
                return false;
            });
        });
    }
    // A page claims the open request and its camera opens.
    std::uint64_t pageServes() {
        const std::uint64_t id = camera->requested();
        EXPECT_NE(id, 0u);
        EXPECT_EQ(post(request("claim", id), ""), 200);
        EXPECT_EQ(post(request("started", id), ""), 204);
        return id;
    }
    std::size_t stillsHeard() {
        std::lock_guard lock(heard->mutex);
        return heard->stills.size();
    }
};
}  // namespace

TEST_F(PageCameraTest, StillsOfTheServingPageReachTheFeedOnTheReceivingThread) {
    open();
    const std::uint64_t id = camera->requested();
    host.render();
    EXPECT_NE(server.currentHtml().find("data-cam=\"" + std::to_string(id) + "\""), std::string::npos)
        << "the request rides on the page's root";
    EXPECT_EQ(post(request("still", id), "jpeg"), 409) << "no still before a page serves the request";
    pageServes();
    EXPECT_EQ(post(request("claim", id), ""), 204) << "a second page hears there is nothing for it, and leaves it alone";
    EXPECT_EQ(heard->statuses, (std::vector<Status>{Status::starting, Status::live}));

    EXPECT_EQ(post(request("still", id), "\xff\xd8 one", "image/jpeg"), 204);
    EXPECT_EQ(post(request("still", id), "\xff\xd8 two", "image/jpeg"), 204);
    {
        std::lock_guard lock(heard->mutex);
        EXPECT_EQ(heard->stills, (std::vector<std::string>{"\xff\xd8 one", "\xff\xd8 two"}));
        EXPECT_NE(heard->threads.at(0), std::this_thread::get_id()) << "a still is looked at where it arrived";
    }

    camera->close();
    host.render();
    EXPECT_EQ(server.currentHtml().find("data-cam="), std::string::npos) << "closed: the page stops its tracks";
    EXPECT_EQ(post(request("still", id), "\xff\xd8 three", "image/jpeg"), 409) << "and its next still is told it is over";
    EXPECT_EQ(stillsHeard(), 2u);
}

TEST_F(PageCameraTest, TheRoutesRefuseWhatNoServingPageWouldSend) {
    open();
    const std::uint64_t id = pageServes();
    struct Case { const char* name; std::string path; std::string body; bool token; int status; };
    const Case cases[] = {
        {"no token", request("still", id), "jpeg", false, 403},
        {"no bytes", request("still", id), "", true, 400},
        {"another request", request("still", id + 7), "jpeg", true, 409},
        {"no request named", "/camera/still", "jpeg", true, 409},
        {"past the cap", request("still", id), std::string(ui::PageCamera::kMaxStillBytes + 1, 'x'), true, 413},
        // The larger cap is granted on the head's token, as a chosen file's.
        {"a still of 1 MB with the token in the query only", request("still", id) + "&t=" + server.token(), std::string(1u << 20, 'x'),
         false, 413},
        {"a claim without the token", request("claim", id), "", false, 403},
        {"a claim that names no page (nothing could end it)", "/camera/claim?r=" + std::to_string(id), "", true, 400},
        {"a claim that names a page no stream could", request("claim", id, "page-1"), "", true, 400},
        {"a failure that names nothing", request("failed", id), R"({"reason":1})", true, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(c.path, c.body, "image/jpeg", c.token), c.status);
    }
    EXPECT_EQ(stillsHeard(), 0u);
    EXPECT_EQ(post(request("still", id), "jpeg", "image/jpeg"), 204) << "the capture goes on after refused posts";
    EXPECT_EQ(stillsHeard(), 1u);
}

// Each route reads its body strictly: claim, started and ended take none, failed exactly its one field.
// A refused post changes nothing; the same step with the body it takes then goes on.
TEST_F(PageCameraTest, TheRoutesTakeOnlyTheBodiesTheyRead) {
    open();
    const std::uint64_t id = camera->requested();
    struct Step { const char* route; std::vector<std::string> refused; std::string taken; int status; };
    const Step steps[] = {
        {"claim", {"{}", "x"}, "", 200},
        {"failed", {R"({"error":"NotAllowedError","more":1})", R"({"error":7})", R"(["NotAllowedError"])", "{}"}, "", 0},
        {"started", {"{}", R"({"sampleRate":1})"}, "", 204},
        {"ended", {"{}", "bye"}, "", 204},
    };
    for (const Step& step : steps) {
        for (const std::string& body : step.refused) {
            SCOPED_TRACE(std::string(step.route) + " " + body);
            EXPECT_EQ(post(request(step.route, id), body), 400);
            EXPECT_EQ(camera->requested(), id) << "the request stands as it was";
        }
        if (step.status) {
            EXPECT_EQ(post(request(step.route, id), step.taken), step.status) << step.route;
        }
    }
    EXPECT_EQ(heard->statuses, (std::vector<Status>{Status::starting, Status::live, Status::starting})) << "never refused";
}

// A camera the page could not open: its exception's name says how, and the request leaves the root.
TEST_F(PageCameraTest, ARefusalIsToldByItsName) {
    struct Case { const char* name; Status status; };
    const Case cases[] = {
        {"NotAllowedError", Status::denied}, {"SecurityError", Status::denied},    {"NotFoundError", Status::absent},
        {"OverconstrainedError", Status::absent}, {"NotReadableError", Status::failed}, {"AbortError", Status::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard->statuses.clear();
        open();
        const std::uint64_t id = camera->requested();
        ASSERT_EQ(post(request("claim", id), ""), 200);
        EXPECT_EQ(post(request("failed", id), std::string(R"({"error":")") + c.name + "\"}"), 204);
        EXPECT_EQ(heard->statuses, (std::vector<Status>{Status::starting, c.status}));
        EXPECT_EQ(camera->requested(), 0u) << "no page asks again";
    }
}

// The page hidden or its track ended: the capture is offered again, under a new number, for the next
// visible page; the old number's stills are over.
TEST_F(PageCameraTest, ACaptureEndedInThePageIsOfferedAgain) {
    open();
    const std::uint64_t first = pageServes();
    EXPECT_EQ(post(request("ended", first), ""), 204);
    const std::uint64_t second = camera->requested();
    EXPECT_GT(second, first);
    EXPECT_EQ(heard->statuses, (std::vector<Status>{Status::starting, Status::live, Status::starting}));
    EXPECT_EQ(post(request("still", first), "jpeg", "image/jpeg"), 409);
    EXPECT_EQ(post(request("ended", first), ""), 409) << "ended once";
    pageServes();
    EXPECT_EQ(post(request("still", second), "jpeg", "image/jpeg"), 204);
    EXPECT_EQ(stillsHeard(), 1u);
}

// The browser died while its camera was opening: the page claimed the request and can never say how
// opening went. Its event stream ends, and with it the claim: the feed is offered again, under a new
// number, for the next page. Another page's stream ending leaves the claim alone.
TEST_F(PageCameraTest, AClaimEndsWithItsPagesStream) {
    open();
    host.render();  // the streams' first push
    std::atomic<bool> openedA{false}, closeA{false}, openedB{false}, closeB{false};
    std::thread pageA = stream("pagea", openedA, closeA), pageB = stream("pageb", openedB, closeB);
    EXPECT_TRUE(rt.runUntil([&] { return openedA.load() && openedB.load(); }, 10s));
    const std::uint64_t first = camera->requested();
    ASSERT_EQ(post(request("claim", first, "pagea"), ""), 200);

    closeB = true;
    pageB.join();
    rt.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(camera->requested(), first) << "a page that claimed nothing took the claim with it";

    closeA = true;
    pageA.join();
    EXPECT_TRUE(rt.runUntil([&] { return camera->requested() != first; }, 10s)) << "the claim outlived its page";
    const std::uint64_t second = camera->requested();
    EXPECT_GT(second, first);
    EXPECT_EQ(heard->statuses, (std::vector<Status>{Status::starting, Status::starting}));
    EXPECT_EQ(post(request("started", first), ""), 409) << "the old claim is over";
    EXPECT_EQ(post(request("claim", second, "pagec"), ""), 200) << "the next page serves the camera";
    EXPECT_EQ(post(request("started", second), ""), 204);
    EXPECT_EQ(heard->statuses.back(), Status::live);
}
