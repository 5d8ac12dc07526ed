/*
 * Speaks one conversation turn at a time through the given synthesiser and tracks which turn is
 * speaking. A tap counter lets an end-of-speech callback clear that marker only when it belongs to
 * the latest tap.
 */
#include "reading/ConversationPlayer.h"

#include "runtime/MainActor.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

std::shared_ptr<ConversationPlayer> ConversationPlayer::make(ConversationDTO conversation, JapaneseTTS* voice) {
    // Plain new is used because the constructor is private.
    return std::shared_ptr<ConversationPlayer>(new ConversationPlayer(std::move(conversation), voice));
}

ConversationPlayer::ConversationPlayer(ConversationDTO conversation, JapaneseTTS* voice)
    : conversation_(std::move(conversation)), voice_(voice) {}

void ConversationPlayer::speak(std::size_t index) {
    // An index past the last turn is ignored and changes nothing.
    if (index >= conversation_.turns.size()) return;
    speakingTurn_ = index;
    const std::uint64_t tap = ++tap_;
    // Without a synthesiser the turn stays marked, since no end ever arrives.
    if (!voice_) return;
    voice_->setOnSequenceEnd([weak = weak_from_this(), tap] {
        // The synthesiser's thread: the player is reached on the main actor only.
        runtime::MainActor::post([weak, tap] {
            if (auto self = weak.lock()) self->turnEnded(tap);
        });
    });
    voice_->speakSequence({spokenText(conversation_.turns[index])});
}

void ConversationPlayer::turnEnded(std::uint64_t tap) {
    if (tap == tap_) speakingTurn_.reset();
}

void ConversationPlayer::leave() {
    // Makes any pending end stale, so speakingTurn keeps its value after leaving.
    ++tap_;
    if (voice_) voice_->stop();
}

std::string ConversationPlayer::spokenText(const DialogueTurnDTO& turn) {
    return showsReading(turn) ? *turn.reading : turn.textJa;
}

std::vector<std::string> ConversationPlayer::keyPointLines(const ConversationDTO& conversation) {
    std::vector<std::string> lines;
    for (const std::string& point : conversation.keyPointsVi) lines.push_back("・" + point);
    return lines;
}

}  // namespace velmarin
