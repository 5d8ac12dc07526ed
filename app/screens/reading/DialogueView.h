#pragma once
// DialogueView: the Kaiwa section: the model conversations of the learner's level (every level when that
// has none), one list section per category in the order categories first come, each row pushing
// ConversationDetailView. Loads each time it is shown, on coming back from a conversation and from
// "Thử lại"; an empty result is an empty list. Its rules and state live in DialogueList.
// ConversationDetailView: the situation, the turns as chat bubbles (even positions on the left, odd on
// the right), each with a speaker button, the key points and the cultural note; state in
// ConversationPlayer. Leaving it stops the speech.
// Thread safety: main actor only.

#include <cstddef>
#include <functional>
#include <memory>

#include "api/ReadingDTOs.h"
#include "reading/ConversationPlayer.h"
#include "reading/DialogueList.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct DialogueView {
    struct State : ScreenLifetime {
        std::shared_ptr<DialogueList> list;
    };

    ui::View body(State& s) const;

private:
    static ui::View conversationRow(const ConversationDTO& conversation, std::function<void()> reload);
};

struct ConversationDetailView {
    ConversationDTO conversation{};

    struct State : ScreenLifetime {
        std::shared_ptr<ConversationPlayer> player;
    };

    ui::View body(State& s) const;

private:
    static ui::View situationCard(const ConversationDTO& conversation);
    static ui::View turnBubble(ConversationPlayer& player, std::size_t index, const DialogueTurnDTO& turn);
    static ui::View keyPointsCard(const ConversationDTO& conversation);
    static ui::View cultureCard(const ConversationDTO& conversation);
};

}  // namespace velmarin
