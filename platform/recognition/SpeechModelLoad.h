#pragma once
// SpeechModelLoad: the speech model of one file, checked when first asked for and then loaded once for
// the program on a thread of its own (a large model takes a moment, which no page turn should wait
// for). of() answers the same load for the same file while it stays unchanged (same size and time);
// a file replaced is checked and loaded anew. The model stays loaded while the program runs.
//
// The loading thread is one of the SpeechWorkers and holds its load: the program's end waits for a
// load under way as for a decoding, since the engine's load uses the same state exit() tears down.
//
// Thread safety: any thread.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "recognition/WhisperModel.h"
#include "recognition/WhisperModelFile.h"

namespace velmarin::platform::recognition {

class SpeechModelLoad {
public:
    static std::shared_ptr<SpeechModelLoad> of(const std::filesystem::path& file);
    SpeechModelLoad(const SpeechModelLoad&) = delete;
    SpeechModelLoad& operator=(const SpeechModelLoad&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // Why the model cannot serve, once that is known: refused by the check, or the engine's load failed.
    std::optional<ModelRefusal> failure() const;
    // Waits for the load to end (or `stop`): the model, or none when it failed or `stop` turned true.
    std::shared_ptr<WhisperModel> wait(const std::atomic<bool>& stop) const;
    // The engine failed on a take with this model (it could not start a decoding, or a decoding
    // failed): the model is taken as unusable from now on (ModelProblem::unusable), so the learner is
    // told so rather than that nothing was heard. Its checks leave the engine no other failure than
    // the model's own or a lack of memory, and neither passes with the next take.
    void failedOnATake(std::string detail);

private:
    explicit SpeechModelLoad(std::filesystem::path file);
    void load();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    std::shared_ptr<WhisperModel> model_;
    std::optional<ModelRefusal> failure_;
};

}  // namespace velmarin::platform::recognition
