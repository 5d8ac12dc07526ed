/*
 * Shares one speech-model load per file state across the program and lets takes wait on it. of()
 * keys a never-freed map by path, size and write time. The first request for a key builds the
 * load: its constructor runs checkWhisperModel, and only an accepted file gets a SpeechWorkers
 * thread running load(). load() stores either the model or a failure under mutex_ and wakes
 * waiters on ended_. wait() and failure() read that result, and failedOnATake() can later mark an
 * accepted model unusable.
 */
#include "recognition/SpeechModelLoad.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <tuple>

#include "system/Log.h"
#include "system/speech/SpeechWorkers.h"

namespace velmarin::platform::recognition {

namespace {
// A waiting take looks at its stop flag this often: cancelling it never waits for a load.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

using FileStamp = std::tuple<std::filesystem::path, std::uintmax_t, std::filesystem::file_time_type>;

// When the last query fails, size and time both become zero, so repeated requests for an
// unreadable path share one entry.
FileStamp stampOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    const auto time = std::filesystem::last_write_time(file, error);
    return {file, error ? 0 : size, error ? std::filesystem::file_time_type{} : time};
}
// Elapsed time with one decimal, for example 2.345 seconds gives "2.3 s".
std::string secondsSince(std::chrono::steady_clock::time_point began) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", took.count());
    return text;
}
}  // namespace

std::shared_ptr<SpeechModelLoad> SpeechModelLoad::of(const std::filesystem::path& file) {
    // Never freed: at the program's end the engine's own statics may be gone before a model could be.
    static auto* mutex = new std::mutex;
    static auto* loads = new std::map<FileStamp, std::shared_ptr<SpeechModelLoad>>;
    const FileStamp stamp = stampOf(file);
    std::lock_guard lock(*mutex);
    // operator[] inserts an empty pointer for a new stamp, so under the lock at most one load is
    // made per stamp. Loads of earlier stamps stay in the map.
    auto& load = (*loads)[stamp];
    if (!load) {
        load.reset(new SpeechModelLoad(file));
        // A refused file starts no thread, so wait() returns at once on its failure. The lambda
        // holds a shared pointer, keeping the load alive until load() ends.
        if (!load->failure_) speech::SpeechWorkers::start([load] { load->load(); });
    }
    return load;
}

SpeechModelLoad::SpeechModelLoad(std::filesystem::path file) : file_(std::move(file)) {
    auto checked = checkWhisperModel(file_);
    if (!checked) {
        Log::error("speech", "the speech model " + file_.string() + " is refused: " + checked.error().detail);
        failure_ = checked.error();
        return;
    }
    Log::info("speech", "loading the speech model " + file_.string() + " (" + checked->size + ")");
}

void SpeechModelLoad::load() {
    const auto began = std::chrono::steady_clock::now();
    auto model = WhisperModel::load(file_);
    if (!model) Log::error("speech", model.error().message);
    else Log::info("speech", "the speech model " + file_.string() + " is loaded (" + secondsSince(began) + ")");
    {
        std::lock_guard lock(mutex_);
        // The result is published under the lock, and waiters are notified only after it is
        // released.
        if (model) model_ = std::move(*model);
        else failure_ = ModelRefusal{ModelProblem::damaged, model.error().message};
    }
    ended_.notify_all();
}

void SpeechModelLoad::failedOnATake(std::string detail) {
    std::lock_guard lock(mutex_);
    // The first failure is kept, so a damaged load is never relabelled as unusable.
    if (!failure_) failure_ = ModelRefusal{ModelProblem::unusable, std::move(detail)};
}

std::optional<ModelRefusal> SpeechModelLoad::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::shared_ptr<WhisperModel> SpeechModelLoad::wait(const std::atomic<bool>& stop) const {
    std::unique_lock lock(mutex_);
    while (!model_ && !failure_ && !stop) ended_.wait_for(lock, kStopPoll);
    // A stop answers null even when the model is already loaded.
    return stop ? nullptr : model_;
}

}  // namespace velmarin::platform::recognition
