#pragma once
// LessonFocusView: the screen of the hands-free player over a lesson's deck (FocusPlayer). A header
// with the progress; while playing through, the focus card of the current card (tap: hear it again;
// a press held 0.35 s within 10 points: the player's hold), the transport row and the options row;
// at the end, the finish view with its restart. Every change of card springs and plays the selection
// haptic. When focused it takes space (play or pause), the arrows (step) and "l", "e", "m" (loop,
// example, sound; again on every key repeat).
//
// Speech goes through the JapaneseTTS in the environment (none: nothing is spoken, as in the design
// gallery); pictures are resolved by the AppModel there, when there is one. Appearing wires the
// player to the synthesiser and starts its ticker; disappearing stops play and speech and unwires it.
// Thread safety: main actor only.

#include <memory>
#include <string>
#include <vector>

#include "models/Card.h"
#include "screens/course/FocusPlayer.h"
#include "ui/Views.h"

namespace velmarin {

struct LessonFocusView {
    std::vector<Card> cards{};
    std::string title{};

    struct State {
        std::shared_ptr<FocusPlayer> player;
        bool focused = true;
    };

    ui::View body(State& s) const;

    // The label at the top of the card for each kind of card.
    static std::string kindLabel(CardKind kind);

private:
    using Player = std::shared_ptr<FocusPlayer>;
    static ui::View header(const FocusPlayer& player);
    static ui::View focusCard(const Player& player, const Card& card);
    static ui::View picture(const std::string& address);
    static ui::View transport(const Player& player);
    static ui::View optionsRow(const Player& player);
    static ui::View finishView(const Player& player);
};

}  // namespace velmarin
