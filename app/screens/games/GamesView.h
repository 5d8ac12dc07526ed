#pragma once
// GamesView: the games section's root, a plain list of the four study games. Each row pushes its game
// onto the section's navigation stack (every section screen is the root of its own stack), where the
// game loads its own material; back returns to the list. No state, no server call.
// Main actor only.

#include <array>
#include <string_view>

#include "ui/Views.h"

namespace velmarin {

struct GamesView {
    struct Game {
        std::string_view id;  // the row's identity and its heading, shown as written
        std::string_view subtitle;
        std::string_view symbol;
    };
    static constexpr std::array<Game, 4> kGames{{
        {"Karuta", "Nghe và chọn thẻ nhanh", "hand.tap"},
        {"VocabRush", "Đua từ vựng tốc độ", "bolt"},
        {"KanjiConnect", "Nối kanji - nghĩa", "link"},
        {"ConjugationBattle", "Chiến chia động từ", "figure.fencing"},
    }};

    ui::View body() const;

private:
    static ui::View row(const Game& game);
};

}  // namespace velmarin
