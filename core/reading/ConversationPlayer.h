#pragma once
// ConversationPlayer: one model conversation as its screen holds it: which turn's speaker button was
// tapped last (`speakingTurn`). Only a tap changes it: it is not cleared when the speech ends or the
// screen goes, so it marks the turn tapped last, not one still sounding. A turn is spoken from its own
// kana when it carries a reading, else from its Japanese text, at the standard rate; leaving the screen
// stops the speech. The layout rules of the screen (sides by position, the cards shown) live here too.
// Thread safety: main actor only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api/ReadingDTOs.h"

namespace velmarin {

class JapaneseTTS;

class ConversationPlayer {
public:
    ConversationPlayer(ConversationDTO conversation, JapaneseTTS* voice);

    const ConversationDTO& conversation() const { return conversation_; }
    std::optional<std::size_t> speakingTurn() const { return speakingTurn_; }

    void speak(std::size_t index);
    void leave();

    // Turns at odd positions sit on the trailing side, whoever speaks them.
    static bool onTrailingSide(std::size_t index) { return index % 2 == 1; }
    static bool showsReading(const DialogueTurnDTO& turn) { return turn.reading && !turn.reading->empty(); }
    static std::string spokenText(const DialogueTurnDTO& turn);
    // "・" and the point, one line each; an empty list shows no card.
    static std::vector<std::string> keyPointLines(const ConversationDTO& conversation);
    static bool showsCultureCard(const ConversationDTO& conversation) {
        return conversation.culturalTipsVi && !conversation.culturalTipsVi->empty();
    }

private:
    ConversationDTO conversation_;
    JapaneseTTS* voice_;
    std::optional<std::size_t> speakingTurn_;
};

}  // namespace velmarin
