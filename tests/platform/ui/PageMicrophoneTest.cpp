// The page's microphone over loopback: requests on the page's root, claims, the capture's audio posts
// reaching the tap, the permission and input reports, bad posts, and every way a capture ends.
#include "ui/PageMicrophone.h"

#include <httplib.h>

#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "runtime/MainActor.h"
#include "ui/Views.h"
#include "ui/WebServer.h"

namespace ui = velmarin::ui;
namespace audio = velmarin::platform::audio;
using namespace std::chrono_literals;
using velmarin::Expected;

namespace {
// The host's root screen is a single text, since these tests work through the microphone's routes
// and the root's attributes, not through the view.
struct MicrophoneScreen {
    ui::View body() const { return ui::Text("Phát âm"); }
};

// Each float goes in as its four raw bytes, so {0.25f, -0.25f} becomes an 8-byte body and 1024
// samples become 4096 bytes.
std::string samplesBody(const std::vector<float>& samples) {
    std::string body(samples.size() * sizeof(float), '\0');
    std::memcpy(body.data(), samples.data(), body.size());  // the page's Float32Array: little-endian here
    return body;
}

class PageMicrophoneTest : public ::testing::Test {
public:
    velmarin::testing::TestRuntime rt;
    // These waits set the clock steps the tests take: an unclaimed request fails after 3 s, a
    // claimed one still waits after 3 s and has failed 20 s later, and a running capture ends
    // after 2 s without audio.
    std::shared_ptr<ui::PageMicrophone> microphone = ui::PageMicrophone::create({.claimWait = 3s, .answerWait = 20s, .silence = 2s, .queue = 32});
    ui::Host host{MicrophoneScreen{}};
    // Declared after the microphone and the host, so both are built before the server that takes
    // them.
    ui::WebServer server{host, {.title = "Thử", .microphone = microphone}};

    // What the tap saw, from the receiving threads.
    struct Seen {
        std::mutex mutex;
        std::vector<audio::SharedAudioBuffer> buffers;
        std::vector<std::thread::id> threads;
    };
    // Held by shared_ptr so the copy the tap captures stays valid on whatever thread runs it; the
    // mutex guards it because taps run on the threads that receive the posts.
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    // Counted by the engine's input-ended handler; the tests expect at most one per capture and
    // reset it between cases.
    int inputEnded = 0;

    // A server that fails to start stops the test here, before any post is tried.
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // A blocking client call on another thread while this one serves the main actor, then its turns.
    template <class F>
    auto call(F f) {
        // The client blocks, so it runs off this thread while this thread serves the main actor;
        // runUntilIdle then runs whatever turns the request left queued before the status is
        // checked.
        auto result = rt.callOffMain(std::move(f));
        rt.runUntilIdle();
        return result;
    }
    // The status of a post from the page (with the token unless told otherwise); -1 when none came.
    int post(const std::string& path, const std::string& body, const char* type = "application/json", bool token = true) {
        // Path and body are captured by reference, which holds because call returns only once the
        // client has.
        return call([&] {
            httplib::Client client("127.0.0.1", server.port());
            httplib::Headers headers;
            // Leaving the token out lets a case check the 403 refusal.
            if (token) headers.emplace("X-Velmarin-Token", server.token());
            auto result = client.Post(path, headers, body, type);
            // A failed request yields no result and so -1, which no expected status matches.
            return result ? result->status : -1;
        });
    }
    int audioPost(std::uint64_t take, const std::string& body) {
        // Audio goes to the take named by r as raw bytes, not JSON.
        return post("/mic/audio?r=" + std::to_string(take), body, "application/octet-stream");
    }

    std::unique_ptr<audio::AudioEngine> engineWithTap() {
        auto engine = microphone->makeEngine();
        // A tap on bus 0 in the input node's own format records each buffer and the thread it ran
        // on, so tests can check both the samples and where they arrived.
        engine->inputNode().installTap(0, 1024, engine->inputNode().outputFormat(0), [seen = seen](const audio::SharedAudioBuffer& buffer) {
            std::lock_guard lock(seen->mutex);
            seen->buffers.push_back(buffer);
            seen->threads.push_back(std::this_thread::get_id());
        });
        // The handler captures this, so the engine must not outlive the fixture.
        engine->setInputEndedHandler([this] { ++inputEnded; });
        return engine;
    }
    // Starts the engine as the recogniser does; the outcome lands once the start has an answer.
    std::shared_ptr<std::optional<Expected<void>>> start(audio::AudioEngine& engine) {
        // The outcome is shared between the coroutine and the caller and stays empty until the
        // start's co_await resumes; when no page is open it may already hold a failure once
        // runUntilIdle returns.
        auto outcome = std::make_shared<std::optional<Expected<void>>>();
        // Engine and outcome are passed as parameters, not captures: a lambda's captures live in
        // the lambda object, gone once this statement ends, while parameters are kept in the
        // coroutine's frame.
        velmarin::runtime::spawn([](audio::AudioEngine& e, std::shared_ptr<std::optional<Expected<void>>> out) -> velmarin::runtime::Task<void> {
            auto starting = e.start();
            out->emplace(co_await starting);
        }(engine, outcome));
        rt.runUntilIdle();
        return outcome;
    }
    // A page claims the open request and opens its microphone at 48 kHz.
    std::uint64_t pageOpensCapture(const std::shared_ptr<std::optional<Expected<void>>>& outcome) {
        // requested() names the open request, 0 when there is none.
        const std::uint64_t take = microphone->requested();
        EXPECT_NE(take, 0u);
        // The first claim answers 200; "started" with a sample rate answers 204 and completes the
        // start, and runUntil spins the runtime until the outcome lands.
        EXPECT_EQ(post("/mic/claim?r=" + std::to_string(take), ""), 200);
        EXPECT_EQ(post("/mic/started?r=" + std::to_string(take), R"({"sampleRate":48000})"), 204);
        EXPECT_TRUE(rt.runUntil([&] { return outcome->has_value(); }));
        EXPECT_TRUE(outcome->has_value() && outcome->value());
        return take;
    }
    std::size_t buffersSeen() {
        std::lock_guard lock(seen->mutex);
        return seen->buffers.size();
    }
};
}  // namespace

TEST_F(PageMicrophoneTest, CaptureHandsEachPostedBufferToTheTapOnTheReceivingThread) {
    // At least one page must be open, or the start fails at once as the no-page case below shows.
    microphone->pagesOpen(1);
    auto engine = engineWithTap();
    auto outcome = start(*engine);
    EXPECT_FALSE(outcome->has_value()) << "waits for the page";
    const std::uint64_t take = microphone->requested();
    // A render puts the pending request on the page's root, where currentHtml can find it with its
    // kind.
    host.render();
    EXPECT_NE(server.currentHtml().find("data-mic=\"" + std::to_string(take) + "\" data-mic-kind=\"capture\""), std::string::npos)
        << "the request rides on the page's root";

    pageOpensCapture(outcome);
    EXPECT_EQ(post("/mic/claim?r=" + std::to_string(take), ""), 204) << "a second page hears there is nothing for it";

    // 1024 floats are 4096 bytes, the largest buffer taken: 1025 frames are refused in the next
    // test.
    EXPECT_EQ(audioPost(take, samplesBody(std::vector<float>(1024, 0.5f))), 204);
    EXPECT_EQ(audioPost(take, samplesBody({0.25f, -0.25f})), 204) << "a shorter buffer is whole samples all the same";
    ASSERT_EQ(buffersSeen(), 2u);
    {
        std::lock_guard lock(seen->mutex);
        const auto& first = *seen->buffers[0];
        EXPECT_EQ(first.frameLength, 1024u);
        EXPECT_EQ(first.format.sampleRate, 48000);
        // at() rather than [] so a buffer shorter than expected fails the check instead of reading
        // past its end.
        EXPECT_EQ(first.floatChannelData.at(0).at(1023), 0.5f);
        EXPECT_EQ(seen->buffers[1]->floatChannelData.at(0), (std::vector<float>{0.25f, -0.25f}));
        EXPECT_NE(seen->threads[0], std::this_thread::get_id()) << "the tap runs where the audio arrived";
    }

    engine->stop();
    EXPECT_EQ(microphone->requested(), 0u) << "the request leaves the root: the page stops its tracks";
    EXPECT_EQ(audioPost(take, samplesBody({0.5f})), 409) << "and its next post is told the take is over";
    EXPECT_EQ(buffersSeen(), 2u);
    EXPECT_EQ(inputEnded, 0) << "stopping is no end of the input";
}

TEST_F(PageMicrophoneTest, BadAudioPostsReachNoTap) {
    microphone->pagesOpen(1);
    auto engine = engineWithTap();
    const std::uint64_t take = pageOpensCapture(start(*engine));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; std::string path; std::string body; bool token; int status; };
    const std::string audio = "/mic/audio?r=" + std::to_string(take);
    const Case cases[] = {
        {"no bytes", audio, "", true, 400},
        {"not whole samples", audio, std::string(4097, '\0').substr(0, 4095), true, 400},
        {"more than 1024 frames", audio, samplesBody(std::vector<float>(1025, 0.1f)), true, 400},
        {"a NaN sample", audio, samplesBody({0.1f, nan}), true, 400},
        {"an infinite sample", audio, samplesBody({-inf}), true, 400},
        {"no token", audio, samplesBody({0.1f}), false, 403},
        {"another take", "/mic/audio?r=" + std::to_string(take + 7), samplesBody({0.1f}), true, 409},
        {"no take named", "/mic/audio", samplesBody({0.1f}), true, 409},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(c.path, c.body, "application/octet-stream", c.token), c.status);
    }
    // None of the refused posts reached the tap, yet the next good post does: a refusal leaves the
    // take open.
    EXPECT_EQ(buffersSeen(), 0u);
    EXPECT_EQ(audioPost(take, samplesBody({0.1f})), 204) << "the take goes on after refused posts";
    EXPECT_EQ(buffersSeen(), 1u);
}

TEST_F(PageMicrophoneTest, PermissionAndInputAreThePagesReport) {
    auto permission = microphone->recordPermission();
    auto session = microphone->audioSession();
    // Before any report the permission is undetermined and no input is available.
    EXPECT_EQ(permission->recordPermission(), audio::RecordPermissionStatus::undetermined) << "before any page reported";
    EXPECT_FALSE(session->isInputAvailable());
    struct Case { const char* body; int status; audio::RecordPermissionStatus permission; bool input; };
    using P = audio::RecordPermissionStatus;
    // A refused report changes nothing, so the rows after the refused ones still expect
    // undetermined and input true, the values the "prompt" row left behind.
    const Case cases[] = {
        {R"({"permission":"granted","input":true})", 204, P::granted, true},
        {R"({"permission":"denied","input":false})", 204, P::denied, false},
        {R"({"permission":"prompt","input":true})", 204, P::undetermined, true},
        {R"({"permission":"maybe","input":false})", 400, P::undetermined, true},
        {R"({"permission":"granted","input":"yes"})", 400, P::undetermined, true},
        {R"([1,2])", 400, P::undetermined, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(post("/mic/state", c.body), c.status);
        EXPECT_EQ(permission->recordPermission(), c.permission);
        EXPECT_EQ(session->isInputAvailable(), c.input);
    }
}

TEST_F(PageMicrophoneTest, ABodyNotExactlyTheRoutesIsRefusedBeforeAnythingActs) {
    microphone->pagesOpen(1);
    auto engine = engineWithTap();
    auto outcome = start(*engine);
    const std::uint64_t take = microphone->requested();
    const std::string r = "?r=" + std::to_string(take);
    // A claim's body must be empty: "{}" is refused with 400 and the request stays open for the
    // good claim after it.
    EXPECT_EQ(post("/mic/claim" + r, "{}"), 400) << "a claim carries nothing";
    EXPECT_EQ(post("/mic/claim" + r, ""), 200) << "the refused claim left the request waiting";

    struct Case { std::string path; std::string body; };
    // Each body here differs from its route's own by an extra or missing key, a wrong type, a
    // non-object, form encoding, 1024 trailing spaces, an empty body, a number too large to be
    // finite, or free text; "failed" wants its error as a plain string.
    const Case cases[] = {
        {"/mic/state", R"({"permission":"granted","input":true,"extra":1})"},
        {"/mic/state", R"({"permission":"granted"})"},
        {"/mic/state", R"({"permission":["granted"],"input":true})"},
        {"/mic/state", R"("granted")"},
        {"/mic/state", "permission=granted&input=true"},
        {"/mic/state", R"({"permission":"granted","input":true})" + std::string(1024, ' ')},
        {"/mic/state", ""},
        {"/mic/started" + r, R"({"sampleRate":"48000"})"},
        {"/mic/started" + r, R"({"sampleRate":48000,"channels":2})"},
        {"/mic/started" + r, R"({"sampleRate":1e999})"},
        {"/mic/started" + r, R"({"sampleRate":{"value":48000}})"},
        {"/mic/failed" + r, R"({"error":{"name":"NotFoundError"}})"},
        {"/mic/failed" + r, "{}"},
        {"/mic/answer" + r, R"({"granted":1})"},
        {"/mic/ended" + r, "bye"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body.substr(0, 60));
        EXPECT_EQ(post(c.path, c.body), 400);
    }
    // Runs any turns the refused posts left queued, so the checks below see everything the
    // refusals did.
    rt.runUntilIdle();
    EXPECT_FALSE(outcome->has_value()) << "the capture neither started nor failed";
    EXPECT_EQ(microphone->requested(), take) << "nor did its request close";
    EXPECT_EQ(microphone->recordPermission()->recordPermission(), audio::RecordPermissionStatus::undetermined);
    EXPECT_FALSE(microphone->audioSession()->isInputAvailable());

    // After all the refusals the route still takes its proper body and completes the start.
    EXPECT_EQ(post("/mic/started" + r, R"({"sampleRate":48000})"), 204) << "the route's own body still serves";
    EXPECT_TRUE(rt.runUntil([&] { return outcome->has_value(); }));
    EXPECT_TRUE(outcome->has_value() && outcome->value());
}

TEST_F(PageMicrophoneTest, AskingIsTheBrowsersPrompt) {
    auto permission = microphone->recordPermission();
    // With no page open the request resolves to false at once, without waiting on the page.
    EXPECT_FALSE(velmarin::testing::runTask(rt, permission->requestRecordPermission())) << "no page to ask";

    microphone->pagesOpen(1);
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted ? "granted" : "refused");
        std::optional<bool> answer;
        // Same parameter pattern as start; answer lives in the loop's scope until runUntil has
        // seen it filled.
        velmarin::runtime::spawn([](std::shared_ptr<audio::RecordPermission> p, std::optional<bool>& out) -> velmarin::runtime::Task<void> {
            auto asking = p->requestRecordPermission();
            out = co_await asking;
        }(permission, answer));
        rt.runUntilIdle();
        const std::uint64_t id = microphone->requested();
        ASSERT_NE(id, 0u);
        // An ask rides on the root with kind "ask", where a capture has kind "capture".
        EXPECT_EQ(microphone->rootAttributes(), " data-mic=\"" + std::to_string(id) + "\" data-mic-kind=\"ask\"");
        EXPECT_EQ(post("/mic/answer?r=" + std::to_string(id), R"({"granted":true})"), 409) << "not claimed yet";
        EXPECT_EQ(post("/mic/claim?r=" + std::to_string(id), ""), 200);
        // Once claimed, the answer resolves the request, records granted or denied as the
        // permission, and closes the request.
        EXPECT_EQ(post("/mic/answer?r=" + std::to_string(id), granted ? R"({"granted":true})" : R"({"granted":false})"), 204);
        EXPECT_TRUE(rt.runUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer, granted);
        EXPECT_EQ(permission->recordPermission(), granted ? audio::RecordPermissionStatus::granted : audio::RecordPermissionStatus::denied);
        EXPECT_EQ(microphone->requested(), 0u);
    }
}

TEST_F(PageMicrophoneTest, StartFailsWhenNoPageServesIt) {
    {
        SCOPED_TRACE("no page open");
        auto engine = engineWithTap();
        // With no page open the start fails straight away, with no clock advance.
        auto outcome = start(*engine);
        ASSERT_TRUE(outcome->has_value());
        EXPECT_FALSE(outcome->value());
    }
    microphone->pagesOpen(1);
    {
        SCOPED_TRACE("nobody claims");
        auto engine = engineWithTap();
        auto outcome = start(*engine);
        // Exactly the claim wait: the unclaimed request fails and leaves the root.
        rt.advance(3s);
        ASSERT_TRUE(outcome->has_value());
        EXPECT_FALSE(outcome->value());
        EXPECT_EQ(microphone->requested(), 0u);
    }
    {
        SCOPED_TRACE("claimed, never opened");
        auto engine = engineWithTap();
        auto outcome = start(*engine);
        EXPECT_EQ(post("/mic/claim?r=" + std::to_string(microphone->requested()), ""), 200);
        rt.advance(3s);
        EXPECT_FALSE(outcome->has_value()) << "the learner may still be reading the prompt";
        rt.advance(20s);
        ASSERT_TRUE(outcome->has_value());
        EXPECT_FALSE(outcome->value());
    }
    {
        SCOPED_TRACE("the page could not open its microphone");
        auto engine = engineWithTap();
        auto outcome = start(*engine);
        const auto id = std::to_string(microphone->requested());
        EXPECT_EQ(post("/mic/claim?r=" + id, ""), 200);
        // The page's own failure fails the start without waiting out any timer.
        EXPECT_EQ(post("/mic/failed?r=" + id, R"({"error":"NotFoundError"})"), 204);
        EXPECT_TRUE(rt.runUntil([&] { return outcome->has_value(); }));
        EXPECT_FALSE(outcome->value());
    }
    // None of the four failures reaches the input-ended handler.
    EXPECT_EQ(inputEnded, 0) << "a capture that never ran has no input to end";
}

TEST_F(PageMicrophoneTest, ARunningCaptureEndsWhenItsPageGoesOrFallsSilent) {
    using Ending = std::function<void(PageMicrophoneTest&, std::uint64_t take)>;
    struct Case { const char* name; Ending end; };
    // Three endings of a running capture: the page's "ended" post, the last page closing, and the
    // silence timer.
    const Case cases[] = {
        {"the page says so", [](PageMicrophoneTest& t, std::uint64_t take) {
             EXPECT_EQ(t.post("/mic/ended?r=" + std::to_string(take), ""), 204);
         }},
        {"every page has gone", [](PageMicrophoneTest& t, std::uint64_t) { t.microphone->pagesOpen(0); }},
        {"no audio for 2 s", [](PageMicrophoneTest& t, std::uint64_t take) {
             // Silence is measured from the last buffer: 1.5 s in, a buffer arrives; 1.9 s after
             // it nothing has ended, and the next 0.1 s brings the gap to 2.0 s, which ends the
             // input.
             t.rt.advance(1500ms);
             EXPECT_EQ(t.audioPost(take, samplesBody({0.1f})), 204);
             t.rt.advance(1900ms);
             EXPECT_EQ(t.inputEnded, 0) << "2 s are counted from the last buffer";
             t.rt.advance(100ms);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since all three share one fixture.
        inputEnded = 0;
        // Reopened because the "every page has gone" case set the count to 0.
        microphone->pagesOpen(1);
        auto engine = engineWithTap();
        const std::uint64_t take = pageOpensCapture(start(*engine));
        c.end(*this, take);
        rt.runUntilIdle();
        EXPECT_EQ(inputEnded, 1);
        EXPECT_EQ(microphone->requested(), 0u);
        // Each ending also closes the take, so a later audio post gets 409.
        EXPECT_EQ(audioPost(take, samplesBody({0.1f})), 409);
        // Five more seconds with no audio bring no second end, whatever the ending was.
        rt.advance(5s);
        EXPECT_EQ(inputEnded, 1) << "once";
    }
}
