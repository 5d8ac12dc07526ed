/*
 * Drives the kanji connect screen from a KanjiConnectGame held in the screen's state. body makes
 * the game on first use, picks one phase view (loading, error, shortage or board) and hands it to
 * gameScreen, which adds the lesson choice, the load on appearance and the haptics. The board
 * shows two columns of tiles, and each tap goes to the game's pick with the pair and its side.
 * Once no pairs remain, the summary replaces the columns. Retry and replay run through the
 * screen's lifetime, like the loads.
 */
#include "screens/games/KanjiConnectView.h"

#include "appmodel/AppModel.h"
#include "screens/games/GameScreen.h"
#include "screens/common/ListLoadViews.h"
#include "screens/games/GameEnvironment.h"
#include "screens/games/GameLoadFailed.h"
#include "shell/design/VLTheme.h"
#include "system/CaseMapping.h"

namespace velmarin {

using namespace ui;
using Side = KanjiConnectGame::Side;
using Pair = KanjiConnectGame::Pair;

View KanjiConnectView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // The game is made once and kept in State, so redraws keep its progress. shared_from_this
    // requires the AppModel to be owned by a shared_ptr.
    if (!s.game) s.game = std::make_shared<KanjiConnectGame>(app.shared_from_this(), GameRandom(), GameVoice(gameSpeech()));
    // The closures below capture this copy rather than the state's member.
    const Game game = s.game;
    const KanjiConnectGame& g = *game;

    View content;
    std::string state;
    // Loading is checked first, then the error, then the shortage, so a game in several of these
    // states at once shows only the first that holds.
    if (g.loading()) {
        content = loadProgressView("Đang bày chữ…").accessibilityIdentifier("connect-loading");
        state = "loading";
    } else if (g.error()) {
        content = gameLoadFailedView("Không tải được", *g.error(), [&s, game] { s.run(game, game->retry(), [] {}); }, "connect");
        state = "error";
    } else if (g.shortage()) {
        content = gameShortageView(*g.shortage(), "connect");
        state = "shortage";
    } else {
        content = VStack({.spacing = VLSpacing::lg}, {boardView(s, game)}).padding(Edges::top, VLSpacing::md).modifier(vlTabBarClearance());
        state = "board";
    }

    // The state string keys the content, so each phase change replaces the view. The board stands
    // at the top.
    return gameScreen(s, content, state, game, "KanjiConnect", "connect-screen", Alignment::top());
}

View KanjiConnectView::boardView(const ScreenLifetime& s, const Game& game) {
    const KanjiConnectGame& g = *game;
    // Once every pair is matched, the summary takes the columns' place and the status row stays
    // above it.
    return VStack({.spacing = VLSpacing::lg}, {
        statusRow(g),
        Either(g.pairs().empty(), summary(s, game),
               VStack({.spacing = VLSpacing::md}, {
                   HStack({.alignment = VAlign::top, .spacing = VLSpacing::md}, {
                       column(game, Side::kanji),
                       column(game, Side::hanviet),
                   })
                       .padding(Edges::horizontal, VLSpacing::md),
                   Text("Chạm một chữ Kanji rồi chạm âm Hán-Việt tương ứng.")
                       .font(VLType::caption)
                       .foregroundStyle(VLColor::inkSubtle)
                       .multilineTextAlignment(TextAlignment::center)
                       .padding(Edges::horizontal, VLSpacing::md),
               })),
        Spacer(),
    })
        .compactHeight({.spacing = VLSpacing::sm});
}

View KanjiConnectView::statusRow(const KanjiConnectGame& g) {
    // The streak shows only from 2 and the mistakes from 1, so a streak of 1 shows nothing and 2
    // shows "×2". "Còn" counts the pairs still on the board.
    return HStack({
        Label(std::to_string(g.matched()) + " cặp", "checkmark.seal.fill")
            .font(VLType::captionSemibold)
            .foregroundStyle(VLColor::matcha)
            .accessibilityIdentifier("connect-matched"),
        When(g.streak() >= 2, Label("×" + std::to_string(g.streak()), "flame.fill")
                                  .font(VLType::captionSemibold)
                                  .foregroundStyle(VLColor::seal)
                                  .accessibilityIdentifier("connect-streak")),
        Spacer(),
        When(g.mistakes() >= 1, Label(std::to_string(g.mistakes()) + " sai", "xmark")
                                    .font(VLType::captionSemibold)
                                    .foregroundStyle(VLColor::inkSubtle)
                                    .accessibilityIdentifier("connect-mistakes")),
        Text("Còn " + std::to_string(g.pairs().size()))
            .font(VLType::caption)
            .foregroundStyle(VLColor::inkSubtle)
            .accessibilityIdentifier("connect-left"),
    })
        .padding(Edges::horizontal, VLSpacing::md);
}

View KanjiConnectView::column(const Game& game, Side side) {
    // Kanji tiles come from left() and Hán-Việt tiles from right(). Each tile's view id is its
    // pair's id, so one pair carries the same id in both columns.
    const std::vector<Pair>& pairs = side == Side::kanji ? game->left() : game->right();
    std::vector<View> tiles;
    for (const Pair& pair : pairs) tiles.push_back(tile(game, pair, side).id(std::to_string(pair.id)));
    // Where the window is short a column's tiles stand two by two, so the whole board is in view.
    return VStack({.spacing = VLSpacing::sm}, {
               Text(side == Side::kanji ? "漢字" : "HÁN-VIỆT").font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
               VStack({.spacing = VLSpacing::sm}, std::move(tiles)).compactHeight({.columns = 2}),
           })
        .frame({.maxWidth = infinity});
}

View KanjiConnectView::tile(const Game& game, const Pair& pair, Side side) {
    const KanjiConnectGame& g = *game;
    // The flash outranks selection: a flashing tile is seal in both text and border, a selected
    // one gets an ochre border, and any other gets none.
    const bool selected = g.isSelected(pair, side);
    const bool flashing = g.showsFlash(pair, side);
    const Color textColor = flashing ? VLColor::seal : VLColor::ink;
    const Color border = flashing ? VLColor::seal : selected ? VLColor::ochre : Color::clear();
    const bool kanjiSide = side == Side::kanji;
    // Kanji tiles add the reading only when it is non-empty; Hán-Việt tiles show the Hán-Việt text
    // upper-cased.
    View label = VStack({.spacing = VLSpacing::xxs}, {
        kanjiSide ? Text(pair.kanji).font(Font::system(30, Weight::medium, FontDesign::serif)).foregroundStyle(textColor)
                  : Text(platform::uppercased(pair.hanViet)).font(VLType::body.bold()).foregroundStyle(textColor),
        When(kanjiSide && !pair.reading.empty(), Text(pair.reading).font(VLType::micro).foregroundStyle(VLColor::inkSubtle)),
    })
                     .frame({.maxWidth = infinity, .minHeight = 64})
                     .padding(VLSpacing::xs)
                     .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
                     .overlay(StrokeBorder(RoundedRectangle(VLRadius::control), border, 2));
    // The tile reports only the pair and its side, and the game judges the match. Identifiers
    // read, for pair 3, "connect-k3" and "connect-h3".
    return Button(std::move(label), [game, pair, side] { game->pick(pair, side); })
        .buttonStyle(VLTactileButtonStyle{})
        .accessibilityIdentifier(std::string("connect-") + (kanjiSide ? "k" : "h") + std::to_string(pair.id));
}

View KanjiConnectView::summary(const ScreenLifetime& s, const Game& game) {
    const KanjiConnectGame& g = *game;
    // Example: 6 pairs and 2 misses read "6 cặp · 2 lần sai". "Ván mới" runs replay through the
    // screen's lifetime.
    return VStack({.spacing = VLSpacing::lg}, {
        Text("完了").font(VLType::display).foregroundStyle(VLColor::seal),
        VStack({.spacing = VLSpacing::xs}, {
            Text(std::to_string(g.matched()) + " cặp · " + std::to_string(g.mistakes()) + " lần sai")
                .font(VLType::body)
                .foregroundStyle(VLColor::ink)
                .accessibilityIdentifier("connect-result"),
        }),
        Button("Ván mới", [&s, game] { s.run(game, game->replay(), [] {}); }).modifier(vlPrimaryButton()).accessibilityIdentifier("connect-replay"),
    })
        .padding(VLSpacing::lg)
        .frame({.maxWidth = infinity})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card))
        .padding(VLSpacing::md)
        .accessibilityIdentifier("connect-summary");
}

}  // namespace velmarin
