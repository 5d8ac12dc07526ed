// A take's audio from the page to the recogniser's level: a buffer posted to the page server's audio
// route goes through the tap on the receiving thread to the main actor, where the level is set and the
// page rendered, as in the program. The main actor is the bench's thread (the shared bench loop, served
// while it waits); a second thread is the page, posting on one kept-alive connection.
// Targets: a buffer posted → its level on the main actor ≤ 20 ms; a 60-second take (2,813 buffers of
// 1024 frames at 48 kHz) posted as fast as the page server takes them leaves no backlog: every buffer
// is taken and its level lands.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "BenchModel.h"
#include "pronunciation/JapaneseSpeechRecognizer.h"
#include "system/audio/RecordPermission.h"
#include "system/speech/ScriptedSpeechRecognizer.h"
#include "ui/PageMicrophone.h"
#include "ui/Views.h"
#include "ui/WebServer.h"

namespace {

using namespace velmarin;
using Clock = std::chrono::steady_clock;

std::string buffer(float value) {
    std::vector<float> samples(1024, value);
    std::string body(samples.size() * sizeof(float), '\0');
    std::memcpy(body.data(), samples.data(), body.size());
    return body;
}

// The page: posts bodies in order on one connection, noting when each post began and its status.
class Page {
public:
    explicit Page(int port) : client_("127.0.0.1", port) {
        client_.set_keep_alive(true);
        // As a browser does: without it the body waits for the acknowledgement of the head (40 ms).
        client_.set_tcp_nodelay(true);
        thread_ = std::thread([this] { run(); });
    }
    ~Page() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void post(std::string path, std::string body) {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(std::move(path), std::move(body));
        }
        wake_.notify_all();
    }
    std::string token;
    std::atomic<std::int64_t> lastBegan{0};  // steady clock, nanoseconds
    std::atomic<int> refused{0};
    std::atomic<int> sent{0};

private:
    void run() {
        for (;;) {
            std::pair<std::string, std::string> next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.erase(queue_.begin());
            }
            lastBegan = Clock::now().time_since_epoch().count();
            auto result = client_.Post(next.first, {{"X-Velmarin-Token", token}}, next.second, "application/octet-stream");
            if (!result || (result->status != 204 && result->status != 200)) ++refused;
            ++sent;
            runtime::MainActor::post([] {});  // the main actor looks at the count again
        }
    }
    httplib::Client client_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::pair<std::string, std::string>> queue_;
    bool done_ = false;
};

struct Blank {
    ui::View body() const { return ui::Text("Phát âm"); }
};

// One running take over the page's microphone, kept for the process (the bench loop is too).
struct Take {
    std::shared_ptr<ui::PageMicrophone> microphone = ui::PageMicrophone::create();
    ui::Host host{Blank{}};
    ui::WebServer server{host, {.title = "bench", .microphone = microphone}};
    std::shared_ptr<JapaneseSpeechRecognizer> recognizer;
    std::unique_ptr<Page> page;
    std::uint64_t take = 0;

    static Take& shared() {
        static Take* made = [] {
            auto& loop = BenchModel::shared().loop;
            auto* t = new Take;
            t->server.start();
            t->page = std::make_unique<Page>(t->server.port());
            t->page->token = t->server.token();
            auto scripted = std::make_shared<platform::speech::ScriptedSpeechRecognizer>(platform::speech::SpeechScript{});
            auto permission = std::make_shared<platform::audio::RecordingRecordPermission>();
            t->recognizer = JapaneseSpeechRecognizer::create({
                .makeRecognizer = [scripted](const std::string&) { return scripted; },
                .speechAuthorization = std::make_shared<platform::speech::RecordingSpeechAuthorization>(),
                .recordPermission = permission,
                .audioSession = t->microphone->audioSession(),
                .makeEngine = [m = t->microphone] { return m->makeEngine(); },
            });
            t->microphone->pagesOpen(1);
            httplib::Client client("127.0.0.1", t->server.port());
            const httplib::Headers headers{{"X-Velmarin-Token", t->server.token()}};
            client.Post("/mic/state", headers, R"({"permission":"granted","input":true})", "application/json");
            runtime::spawn(t->recognizer->start());
            loop.runUntil([&] { return t->microphone->requested() != 0; });
            t->take = t->microphone->requested();
            const std::string r = "?r=" + std::to_string(t->take);
            // The page's answers arrive on another thread while this one serves the main actor.
            std::thread opener([&] {
                client.Post("/mic/claim" + r, headers, "", "application/json");
                client.Post("/mic/started" + r, headers, R"({"sampleRate":48000})", "application/json");
            });
            loop.runUntil([&] { return t->recognizer->isRecording(); });
            opener.join();
            return t;
        }();
        return *made;
    }
    std::string audioPath() const { return "/mic/audio?r=" + std::to_string(take); }
};

void BM_AudioPostToLevel(benchmark::State& state) {
    auto& take = Take::shared();
    auto& loop = BenchModel::shared().loop;
    if (!take.recognizer->isRecording()) {
        state.SkipWithError("the take did not start");
        return;
    }
    std::vector<double> latencies;
    int step = 0;
    for (auto _ : state) {
        const float value = 0.1f + static_cast<float>(step++ % 500) * 0.001f;
        take.page->post(take.audioPath(), buffer(value));
        const bool landed = loop.runUntil([&] { return std::abs(take.recognizer->level() - value) < 1e-4; }, std::chrono::seconds(5));
        const auto arrived = Clock::now().time_since_epoch().count();
        if (!landed) {
            state.SkipWithError("a level did not land");
            return;
        }
        const double seconds = static_cast<double>(arrived - take.page->lastBegan.load()) / 1e9;
        latencies.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) return;
    state.counters["p50_ms"] = latencies[latencies.size() / 2] * 1e3;
    state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)] * 1e3;
    state.counters["max_ms"] = latencies.back() * 1e3;
}
BENCHMARK(BM_AudioPostToLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole take's buffers as fast as they are taken: 60 s of audio must all reach the level without
// a refusal, and the last level lands right after the last post.
void BM_SixtySecondTake(benchmark::State& state) {
    auto& take = Take::shared();
    auto& loop = BenchModel::shared().loop;
    constexpr int kBuffers = 2813;  // 60 s at 48 kHz in 1024-frame buffers
    int refused = 0;
    double lastLag = 0;
    for (auto _ : state) {
        const int sentBefore = take.page->sent.load();
        const int refusedBefore = take.page->refused.load();
        for (int i = 0; i < kBuffers; ++i) take.page->post(take.audioPath(), buffer(i + 1 == kBuffers ? 0.9f : 0.2f + (i % 7) * 0.01f));
        const bool done = loop.runUntil([&] {
            return take.page->sent.load() - sentBefore == kBuffers && std::abs(take.recognizer->level() - 0.9) < 1e-4;
        }, std::chrono::seconds(120));
        const auto arrived = Clock::now().time_since_epoch().count();
        if (!done) {
            state.SkipWithError("the take's last level did not land");
            return;
        }
        lastLag = static_cast<double>(arrived - take.page->lastBegan.load()) / 1e9;
        refused += take.page->refused.load() - refusedBefore;
    }
    state.counters["refused"] = refused;
    state.counters["last_post_to_level_ms"] = lastLag * 1e3;
    state.counters["audio_s_per_iteration"] = kBuffers * 1024.0 / 48'000;
}
BENCHMARK(BM_SixtySecondTake)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
