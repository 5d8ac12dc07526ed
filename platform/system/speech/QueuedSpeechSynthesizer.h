#pragma once
// QueuedSpeechSynthesizer: the queue, worker thread, pauses and finish reports every real backend
// shares. A backend renders one utterance at a time on the worker (render returns true when it spoke
// to the end, false when it was cut off or failed); the pause after it is a wait that a stop ends.
// A cut-off utterance is never reported; a failed one is reported as finished at once, with no pause,
// so a caller waiting for the end of its sequence moves on.
// SilentSpeechSynthesizer renders nothing: it stands in on machines without an audio output, so
// callers waiting for the end of a sequence still move on.
// Thread safety: every public member from any thread; render runs on the worker only.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "system/speech/SpeechSynthesizer.h"

namespace velmarin::platform::speech {

class QueuedSpeechSynthesizer : public SpeechSynthesizer {
public:
    QueuedSpeechSynthesizer();
    ~QueuedSpeechSynthesizer() override;
    QueuedSpeechSynthesizer(const QueuedSpeechSynthesizer&) = delete;
    QueuedSpeechSynthesizer& operator=(const QueuedSpeechSynthesizer&) = delete;

    void setFinishHandler(FinishHandler handler) override;
    void speak(Utterance utterance) override;
    void stopImmediately() override;

protected:
    // Worker thread only. `cancelled` turns true when a stop cuts the utterance off.
    virtual bool render(const Utterance& utterance, const std::atomic<bool>& cancelled) = 0;
    // Derived destructors call this first, so render never runs on a half-destroyed object.
    void shutDown();

private:
    void serve();

    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Utterance> queue_;
    FinishHandler handler_;
    std::uint64_t stopEpoch_ = 0;
    bool shuttingDown_ = false;
    // Set by a stop, cleared when the worker takes the next utterance (under mutex_).
    std::atomic<bool> cancelCurrent_{false};
    std::thread worker_;
};

class SilentSpeechSynthesizer final : public QueuedSpeechSynthesizer {
public:
    ~SilentSpeechSynthesizer() override { shutDown(); }
    std::string_view backendName() const override { return "silent"; }

protected:
    bool render(const Utterance&, const std::atomic<bool>& cancelled) override { return !cancelled; }
};

}  // namespace velmarin::platform::speech
