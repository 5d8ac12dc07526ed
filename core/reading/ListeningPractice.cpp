#include "reading/ListeningPractice.h"

#include "tts/JapaneseTTS.h"

namespace velmarin {

ListeningPractice::ListeningPractice(ListeningPassageDTO passage, JapaneseTTS* voice)
    : passage_(std::move(passage)), voice_(voice) {}

void ListeningPractice::togglePlay() {
    playing_ = !playing_;
    if (!voice_) return;
    if (playing_) voice_->speak(passage_.scriptJa, JapaneseTTS::kStandardRate);
    else voice_->stop();
}

void ListeningPractice::pick(std::int64_t option) {
    if (picked_) return;
    picked_ = option;
    if (voice_) voice_->stop();
    playing_ = false;
    showScript_ = true;
}

void ListeningPractice::leave() {
    if (voice_) voice_->stop();
}

}  // namespace velmarin
