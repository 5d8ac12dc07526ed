/*
 * Test synthesiser: speak() logs each utterance and queues it, a stop empties only the queue, and
 * finishNext() reports the queue's head to the handler.
 */
#include "system/speech/RecordingSpeechSynthesizer.h"

namespace velmarin::platform::speech {

void RecordingSpeechSynthesizer::speak(Utterance utterance) {
    spoken_.push_back(utterance);
    queue_.push_back(std::move(utterance));
}

void RecordingSpeechSynthesizer::stopImmediately() {
    ++stops_;
    queue_.clear();
}

bool RecordingSpeechSynthesizer::finishNext() {
    if (queue_.empty()) return false;
    // Popped before the handler runs, so a handler that speaks again finds a consistent queue, and
    // finishAll() then finishes that utterance too.
    Utterance done = std::move(queue_.front());
    queue_.pop_front();
    if (handler_) handler_(done.id);
    return true;
}

void RecordingSpeechSynthesizer::finishAll() {
    while (finishNext()) {
    }
}

}  // namespace velmarin::platform::speech
