#pragma once
// KarutaView: the karuta screen, pushed by the games hub. It draws a KarutaGame and forwards to it: the
// loading state ("Đang xếp chiếu…"), the error state with "Thử lại", the stats row, the clue card with
// "Nghe", the three-column grid of cards (a card's picture shows only once it has loaded), the summary
// with "Chơi lại", and the lesson button in the toolbar with its picker sheet, all worn through
// gameScreen. Each time the screen is shown it reads the best score again and deals anew; leaving it
// silences the speech. Main actor only.

#include <memory>

#include "games/KarutaGame.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct KarutaView {
    struct State : ScreenLifetime {
        std::shared_ptr<KarutaGame> game;
    };

    ui::View body(State& s) const;

private:
    using Game = std::shared_ptr<KarutaGame>;
    static ui::View gameBoard(const Game& game, const KarutaGame::Tatami& target);
    static ui::View statsRow(const KarutaGame& game);
    static ui::View clueCard(const Game& game, const KarutaGame::Tatami& target);
    static ui::View cell(const Game& game, const AppModel& app, const KarutaGame::Tatami& card);
    static ui::View summary(const ScreenLifetime& s, const Game& game);
};

}  // namespace velmarin
