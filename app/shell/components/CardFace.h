#pragma once
// CardFace: one study card on a paper card: a header (the card's number when given, kind and level
// chips, the small seal), the reading line, the expression and a listen button; unrevealed it ends
// with the hint that the card turns, revealed it opens a scroll area under the same front for the
// card's back. The face turns nothing itself and has no tap handler: a caller that flips a card
// builds one face per side and animates between them, relying on every face filling the width and
// standing at least 380 points high so both sides lie on one frame.
// The seal takes part in the "vl.seal" matched-geometry effect of the namespace it is handed (the
// study screen's, shared with the deck picker's corner seal); without one it takes part in none.
// Main actor only.

#include <cstdint>
#include <optional>
#include <string>

#include "models/Card.h"
#include "ui/Views.h"

namespace velmarin {

// The one character of the study seal: on every card face and in the deck picker's corner.
inline constexpr const char* kStudySealGlyph = "練";
inline constexpr const char* kSealGeometryId = "vl.seal";

struct CardFace {
    Card card{};
    bool revealed = false;
    std::optional<std::int64_t> index{};     // the number shown as "THẺ #n"; none hides it
    std::optional<std::string> sealNS{};     // the seal's matched-geometry namespace; none: no effect

    ui::View body() const;

    static std::string kindText(CardKind kind);
    // The reading, or one space when it repeats the expression, so the expression keeps its height.
    static std::string readingLine(const Card& card);
    // What the listen button says: the reading, else the expression.
    static std::string spokenText(const Card& card);

private:
    ui::View header() const;
    ui::View listenButton() const;
    static ui::View chip(const std::string& text);
};

}  // namespace velmarin
