/*
 * Holds one passage's play, pick and script state. A counter moves on with every start and stop,
 * and each end-of-speech callback carries the counter value it was set with.
 */
#include "reading/ListeningPractice.h"

#include "runtime/MainActor.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

std::shared_ptr<ListeningPractice> ListeningPractice::make(ListeningPassageDTO passage, JapaneseTTS* voice) {
    return std::shared_ptr<ListeningPractice>(new ListeningPractice(std::move(passage), voice));
}

ListeningPractice::ListeningPractice(ListeningPassageDTO passage, JapaneseTTS* voice)
    : passage_(std::move(passage)), voice_(voice) {}

void ListeningPractice::togglePlay() {
    playing_ = !playing_;
    // Both the on and the off toggle move the counter on, so an end from a stopped play finds
    // play_ changed and is ignored.
    const std::uint64_t play = ++play_;
    // Without a voice, playing still flips but no end ever arrives, so it stays on until the next
    // tap.
    if (!voice_) return;
    if (!playing_) {
        voice_->stop();
        return;
    }
    voice_->setOnSequenceEnd([weak = weak_from_this(), play] {
        // The synthesiser's thread: the practice is reached on the main actor only.
        runtime::MainActor::post([weak, play] {
            if (auto self = weak.lock()) self->scriptEnded(play);
        });
    });
    voice_->speakSequence({passage_.scriptJa});
}

void ListeningPractice::scriptEnded(std::uint64_t play) {
    if (play == play_) playing_ = false;
}

void ListeningPractice::pick(std::int64_t option) {
    if (picked_) return;
    picked_ = option;
    ++play_;
    if (voice_) voice_->stop();
    playing_ = false;
    showScript_ = true;
}

void ListeningPractice::leave() {
    ++play_;
    if (voice_) voice_->stop();
}

}  // namespace velmarin
