#include "reading/ConversationPlayer.h"

#include "tts/JapaneseTTS.h"

namespace velmarin {

ConversationPlayer::ConversationPlayer(ConversationDTO conversation, JapaneseTTS* voice)
    : conversation_(std::move(conversation)), voice_(voice) {}

void ConversationPlayer::speak(std::size_t index) {
    if (index >= conversation_.turns.size()) return;
    speakingTurn_ = index;
    if (voice_) voice_->speak(spokenText(conversation_.turns[index]), JapaneseTTS::kStandardRate);
}

void ConversationPlayer::leave() {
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
