#pragma once
// GameOverCard: the result card that ends a game: its title stamp ("勝利", "敗北", "終了") in the
// display font, the score large with "điểm — best N" under it, an optional message (a load's error),
// and the replay button in the primary style. The card is glass tinted washi, radius 16, with 24
// points inside and 16 around. Main actor only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

struct GameOverCard {
    std::string title{};
    ui::Color titleColor{};
    std::int64_t score = 0;
    std::int64_t best = 0;
    std::optional<std::string> message{};
    std::string replayTitle{};
    std::string replayIdentifier{};
    std::function<void()> onReplay{};

    static std::string bestLine(std::int64_t best) { return "điểm — best " + std::to_string(best); }
    ui::View body() const;
};

}  // namespace velmarin
