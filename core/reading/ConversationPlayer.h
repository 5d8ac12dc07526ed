#pragma once
// ConversationPlayer: one model conversation as its screen holds it: the turn being spoken
// (`speakingTurn`), set by a tap of its speaker button and cleared when that turn has been spoken to
// its end (at once where speech is silent, as on a machine without a sound device), so the filled
// speaker never outlasts the speech. A turn is spoken from its own kana when it carries a reading, else
// from its Japanese text, at the standard rate; leaving the screen stops the speech. The layout rules
// of the screen (sides by position, the cards shown) live here too.
// Speech: through the JapaneseTTS it was given (none: nothing is spoken and no end ever comes). Each
// tap sets the synthesiser's end-of-speech callback; the end of a turn cut off by another tap or by
// leaving changes nothing.
// Lifetime: made shared (make()); the callback, called on the synthesiser's thread, only posts to the
// main actor and holds the player weakly. Thread safety: main actor only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/ReadingDTOs.h"

namespace velmarin {

class JapaneseTTS;

class ConversationPlayer : public std::enable_shared_from_this<ConversationPlayer> {
public:
    static std::shared_ptr<ConversationPlayer> make(ConversationDTO conversation, JapaneseTTS* voice);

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
    ConversationPlayer(ConversationDTO conversation, JapaneseTTS* voice);
    void turnEnded(std::uint64_t tap);

    ConversationDTO conversation_;
    JapaneseTTS* voice_;
    std::optional<std::size_t> speakingTurn_;
    std::uint64_t tap_ = 0;  // moves on with every tap and with leaving: an older speech's end is stale
};

}  // namespace velmarin
