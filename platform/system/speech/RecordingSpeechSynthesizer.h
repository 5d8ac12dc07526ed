#pragma once
// RecordingSpeechSynthesizer: a synthesiser for tests. It keeps every utterance handed to it and every
// stop, and speaks nothing; the test plays the platform's part by finishing the utterance at the head
// of the queue with finishNext(), which reports it on the calling thread.
// Thread safety: one thread at a time (the test's).

#include <deque>
#include <vector>

#include "system/speech/SpeechSynthesizer.h"

namespace velmarin::platform::speech {

class RecordingSpeechSynthesizer final : public SpeechSynthesizer {
public:
    std::string_view backendName() const override { return "recording"; }
    void setFinishHandler(FinishHandler handler) override { handler_ = std::move(handler); }
    void speak(Utterance utterance) override;
    void stopImmediately() override;

    // Reports the utterance at the head of the queue as spoken to its end; false when none is queued.
    bool finishNext();
    void finishAll();
    // Reports `id` as finished without touching the queue: a report that raced a stop.
    void reportFinished(std::uint64_t id) { if (handler_) handler_(id); }

    const std::vector<Utterance>& spoken() const { return spoken_; }  // every utterance handed over
    const std::deque<Utterance>& queued() const { return queue_; }    // not yet finished or stopped
    int stopCount() const { return stops_; }

private:
    FinishHandler handler_;
    std::vector<Utterance> spoken_;
    std::deque<Utterance> queue_;
    int stops_ = 0;
};

}  // namespace velmarin::platform::speech
