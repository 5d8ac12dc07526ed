#include "system/speech/QueuedSpeechSynthesizer.h"

namespace velmarin::platform::speech {

QueuedSpeechSynthesizer::QueuedSpeechSynthesizer() : worker_([this] { serve(); }) {}

QueuedSpeechSynthesizer::~QueuedSpeechSynthesizer() { shutDown(); }

void QueuedSpeechSynthesizer::shutDown() {
    {
        std::lock_guard lock(mutex_);
        if (shuttingDown_) return;
        shuttingDown_ = true;
        queue_.clear();
        cancelCurrent_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void QueuedSpeechSynthesizer::setFinishHandler(FinishHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void QueuedSpeechSynthesizer::speak(Utterance utterance) {
    {
        std::lock_guard lock(mutex_);
        if (shuttingDown_) return;
        queue_.push_back(std::move(utterance));
    }
    wake_.notify_all();
}

void QueuedSpeechSynthesizer::stopImmediately() {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        ++stopEpoch_;
        cancelCurrent_ = true;
    }
    wake_.notify_all();
}

void QueuedSpeechSynthesizer::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return shuttingDown_ || !queue_.empty(); });
        if (shuttingDown_) return;
        Utterance utterance = std::move(queue_.front());
        queue_.pop_front();
        const std::uint64_t epoch = stopEpoch_;
        cancelCurrent_ = false;

        lock.unlock();
        const bool spoken = render(utterance, cancelCurrent_);
        lock.lock();

        if (stopEpoch_ != epoch || shuttingDown_) continue;  // cut off: never reported
        // A failed utterance is reported at once, without its pause: nothing was said, and a caller
        // waiting for the end of its sequence would otherwise wait for good.
        if (spoken) {
            // The pause belongs to the utterance: a stop during it means the utterance was cut off.
            const bool interrupted = wake_.wait_for(lock, utterance.postDelay,
                                                    [&] { return stopEpoch_ != epoch || shuttingDown_; });
            if (interrupted) continue;
        }
        FinishHandler handler = handler_;
        lock.unlock();
        if (handler) handler(utterance.id);
        lock.lock();
    }
}

}  // namespace velmarin::platform::speech
