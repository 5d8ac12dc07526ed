#pragma once
// KanjiConnectView: the kanji connect screen, pushed by the games hub. It draws a KanjiConnectGame and
// forwards to it: the loading state ("Đang bày chữ…"), the error state with "Thử lại", the status row,
// the two columns of tiles ("漢字" and "HÁN-VIỆT"), the summary with "Ván mới", and the lesson button
// in the toolbar with its picker sheet, all worn through gameScreen. A game is loaded each time the
// screen is shown; leaving it silences the speech. Main actor only.

#include <memory>

#include "games/KanjiConnectGame.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct KanjiConnectView {
    struct State : ScreenLifetime {
        std::shared_ptr<KanjiConnectGame> game;
    };

    ui::View body(State& s) const;

private:
    using Game = std::shared_ptr<KanjiConnectGame>;
    static ui::View boardView(const ScreenLifetime& s, const Game& game);
    static ui::View statusRow(const KanjiConnectGame& game);
    static ui::View column(const Game& game, KanjiConnectGame::Side side);
    static ui::View tile(const Game& game, const KanjiConnectGame::Pair& pair, KanjiConnectGame::Side side);
    static ui::View summary(const ScreenLifetime& s, const Game& game);
};

}  // namespace velmarin
