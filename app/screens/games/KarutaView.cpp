/*
 * Builds the karuta screen around one KarutaGame kept in State. body makes the game once, then
 * picks one view from the game's state in a fixed order: loading, error, shortage, a target to
 * find, and otherwise the summary. It passes that view and the state's name to gameScreen. The
 * board stacks the stats row, the clue card and a three-column grid of cells. Each cell is a
 * button that calls pick and turns off once any card is picked. Retry and replay go through the
 * screen's run, and every closure holds its own copy of the game's shared pointer.
 */
#include "screens/games/KarutaView.h"

#include "appmodel/AppModel.h"
#include "screens/games/GameScreen.h"
#include "screens/common/ListLoadViews.h"
#include "screens/games/GameEnvironment.h"
#include "screens/games/GameLoadFailed.h"
#include "screens/games/GameOverCard.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;
using Tatami = KarutaGame::Tatami;

View KarutaView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // The game is made only when State has none, so later renders reuse it and keep its round,
    // score and pick.
    if (!s.game) s.game = std::make_shared<KarutaGame>(app.shared_from_this(), gameDefaults(), GameRandom(), GameVoice(gameSpeech()));
    // A copy of the shared pointer, so the closures built below can capture it by value.
    const Game game = s.game;
    const KarutaGame& g = *game;

    View content;
    std::string state;
    // The order of these checks sets which state wins: loading over error, error over shortage,
    // shortage over a live target. With none of them set and no target, the round is over and the
    // summary shows.
    if (g.loading()) {
        content = loadProgressView("Đang xếp chiếu…").accessibilityIdentifier("karuta-loading");
        state = "loading";
    } else if (g.error()) {
        // The completion is empty: whatever retry changes is read back from the game the next time
        // body runs.
        content = gameLoadFailedView("Không tải được bộ bài", *g.error(), [&s, game] { s.run(game, game->retry(), [] {}); }, "karuta");
        state = "error";
    } else if (g.shortage()) {
        content = gameShortageView(*g.shortage(), "karuta");
        state = "shortage";
    } else if (g.target()) {
        // The board branch needs a target, and it is passed on dereferenced, which the check above
        // makes sure of.
        content = VStack({.spacing = VLSpacing::lg}, {gameBoard(game, *g.target())})
                      .padding(Edges::top, VLSpacing::md)
                      .compactHeight({.padding = VLSpacing::xs, .paddingEdges = Edges::top})
                      .modifier(vlTabBarClearance());
        state = "board";
    } else {
        content = summary(s, game);
        state = "summary";
    }

    // The state string names the branch taken ("loading", "error", "shortage", "board" or
    // "summary") and goes to gameScreen with the content and the game.
    return gameScreen(s, content, state, game, "Karuta", "karuta-screen", Alignment::top());
}

View KarutaView::gameBoard(const Game& game, const Tatami& target) {
    const KarutaGame& g = *game;
    AppModel& app = environment<AppModel>();
    std::vector<View> cells;
    // The loop walks by index rather than by element because the index goes into each cell's id.
    for (std::size_t i = 0; i < g.board().size(); ++i) {
        const Tatami& card = g.board()[i];
        // The same word twice on one board is two cells: the place keeps them apart.
        cells.push_back(cell(game, app, card).id(card.key + "#" + std::to_string(i)));
    }
    // Where the window is short the clue stands beside the board, every card in view while the round runs.
    return VStack({.spacing = VLSpacing::lg}, {
        statsRow(g),
        VStack({.spacing = VLSpacing::lg}, {
            clueCard(game, target).padding(Edges::horizontal, VLSpacing::md),
            LazyVGrid({GridItem{}, GridItem{}, GridItem{}}, VLSpacing::sm, std::move(cells)).padding(Edges::horizontal, VLSpacing::md),
        })
            .compactHeight({.spacing = 0, .columns = 2}),
        Spacer(),
    })
        .compactHeight({.spacing = VLSpacing::sm});
}

// The streak label shows from 2 on: a streak of 3 shows "×3", and a streak of 1 shows nothing.
View KarutaView::statsRow(const KarutaGame& g) {
    return HStack({
        Label(std::to_string(g.score()), "star.fill")
            .font(VLType::body.bold())
            .foregroundStyle(VLColor::ochre)
            .accessibilityIdentifier("karuta-score"),
        When(g.streak() >= 2, Label("×" + std::to_string(g.streak()), "flame.fill")
                                  .font(VLType::captionSemibold)
                                  .foregroundStyle(VLColor::seal)
                                  .accessibilityIdentifier("karuta-streak")),
        Spacer(),
        Text("Lượt " + std::to_string(g.round())).font(VLType::caption).foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("karuta-round"),
        Text("Best " + std::to_string(g.best())).font(VLType::caption).foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("karuta-best"),
    })
        .padding(Edges::horizontal, VLSpacing::md);
}

View KarutaView::clueCard(const Game& game, const Tatami& target) {
    return VStack({.spacing = VLSpacing::sm}, {
        Text("Chộp lá có nghĩa").font(VLType::micro).foregroundStyle(VLColor::seal).tracking(1),
        Text(target.meaning)
            .font(VLType::title)
            .foregroundStyle(VLColor::ink)
            .multilineTextAlignment(TextAlignment::center)
            .accessibilityIdentifier("karuta-meaning"),
        // Stays enabled through the pause after a grab.
        Button(Label("Nghe", "speaker.wave.2").font(VLType::caption), [game] { game->hear(); })
            .modifier(vlGlassButton())
            .accessibilityIdentifier("karuta-hear"),
    })
        .padding(VLSpacing::lg)
        .compactHeight({.padding = VLSpacing::md})
        .frame({.maxWidth = infinity})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card));
}

View KarutaView::cell(const Game& game, const AppModel& app, const Tatami& card) {
    const KarutaGame& g = *game;
    // A picture is kept only when imageURL gives an address and that address is a web address.
    // Otherwise address is cleared and the card shows only its text.
    std::optional<std::string> address = app.imageURL(card.imagePath);
    if (address && !TextSpan::isWebAddress(*address)) address.reset();
    // grabbed is true only when some key is picked and it equals this card's key; an empty pick
    // compares false. another marks every other card once a pick is made, and those cards are
    // dimmed to 0.55.
    const bool grabbed = g.pickedKey() == card.key;
    const bool another = g.pickedKey() && !grabbed;
    // The picked card's border is matcha when the pick was right and seal when wrong. Every other
    // card keeps a faint ink border 1 point wide.
    const Color border = grabbed ? (g.pickedRight() ? VLColor::matcha : VLColor::seal) : VLColor::inkSubtle.opacity(0.2);
    // The reading shows only when it is non-empty and differs from the text, so a word written in
    // its reading is not printed twice.
    const bool showReading = !card.reading.empty() && card.reading != card.text;
    View picture = address ? AsyncImage(*address,
                                        [url = *address](ImagePhase phase) {
                                            // Nothing while it loads or after it failed: the card still plays.
                                            if (phase != ImagePhase::success) return EmptyView();
                                            // Fitted, not filled: a wide card would show only a band
                                            // across the middle of a picture (a word's glyph cut in two).
                                            return ImageFile(url).frame({.height = 44, .maxWidth = infinity});
                                        })
                                 .frame({.maxWidth = infinity})
                                 .clipShape(RoundedRectangle(VLRadius::control))
                                 .accessibilityIdentifier("karuta-picture-" + card.key)
                           : EmptyView();
    View face = VStack({.spacing = VLSpacing::xs}, {
        std::move(picture),
        Text(card.text)
            .font(Font::system(20, Weight::medium, FontDesign::serif))
            .foregroundStyle(VLColor::ink)
            .lineLimit(1)
            .minimumScaleFactor(0.6),
        When(showReading, Text(card.reading).font(VLType::micro).foregroundStyle(VLColor::inkSubtle).lineLimit(1)),
    })
                    .frame({.maxWidth = infinity, .minHeight = 84})
                    .padding(VLSpacing::sm)
                    .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
                    .overlay(StrokeBorder(RoundedRectangle(VLRadius::control), border, grabbed ? 2.5 : 1));
    // The card is captured by value, so the action still holds its key and text after the board is
    // rebuilt.
    return Button(std::move(face), [game, card] { game->pick(card); })
        .buttonStyle(VLTactileButtonStyle{})
        .disabled(g.pickedKey().has_value())  // one grab a round
        .opacity(another ? 0.55 : 1)
        .accessibilityIdentifier("karuta-" + card.key);
}

// The game-over card shows the game's score and best; replay goes through run like retry does,
// with an empty completion.
View KarutaView::summary(const ScreenLifetime& s, const Game& game) {
    const KarutaGame& g = *game;
    return View(GameOverCard{.title = "終了",
                             .titleColor = VLColor::seal,
                             .score = g.score(),
                             .best = g.best(),
                             .replayTitle = "Chơi lại",
                             .replayIdentifier = "karuta-replay",
                             .onReplay = [&s, game] { s.run(game, game->replay(), [] {}); }})
        .accessibilityIdentifier("karuta-summary");
}

}  // namespace velmarin
