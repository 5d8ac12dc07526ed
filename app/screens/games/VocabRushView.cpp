/*
 * Draws a VocabRush kept in State. body makes the rush once, switches on its phase to a spinner,
 * the play view or the game-over card, and passes that with the phase's name to gameScreen. The
 * play view puts a header (score, combo and one heart per life), the time bar and the current word
 * with its options into timedGameColumn. Choosing an option calls resolve on the rush, and replay
 * goes through the screen's run.
 */
#include "screens/games/VocabRushView.h"

#include "appmodel/AppModel.h"
#include "screens/games/GameScreen.h"
#include "screens/common/ListLoadViews.h"
#include "screens/games/GameAnswerFeedback.h"
#include "screens/games/GameEnvironment.h"
#include "screens/games/GameOverCard.h"
#include "screens/games/TimedGameViews.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {

// Turns the phase into the state string given to gameScreen. Any value outside the three cases
// falls back to "loading".
const char* phaseName(VocabRush::Phase phase) {
    switch (phase) {
        case VocabRush::Phase::loading: return "loading";
        case VocabRush::Phase::playing: return "playing";
        case VocabRush::Phase::gameOver: return "gameOver";
    }
    return "loading";
}
}  // namespace

View VocabRushView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // Made only when State has none, so every render after the first draws the same rush.
    if (!s.rush)
        s.rush = std::make_shared<VocabRush>(VocabRush::Services{app.shared_from_this(), gameDefaults(), gameSpeech(), GameRandom{}});
    const Rush rush = s.rush;

    View content;
    switch (rush->phase()) {
        case VocabRush::Phase::loading: content = loadProgressView("Đang chuẩn bị…"); break;
        case VocabRush::Phase::playing: content = playView(rush); break;
        case VocabRush::Phase::gameOver: content = gameOverView(s, rush); break;
    }

    return gameScreen(s, content, phaseName(rush->phase()), rush, "VocabRush", "rush-screen");
}

View VocabRushView::playView(const Rush& rush) {
    // current() can be null; then the column holds only the header and the time bar.
    const RushItem* item = rush->current();
    // Where the window is short the word stands beside its options, all of them in view while the time runs.
    return timedGameColumn(header(*rush), {.timeLeft = rush->timeLeft(), .identifier = "rush-timer"},
                           {When(item != nullptr, item ? VStack({.spacing = VLSpacing::lg}, {prompt(*item), options(rush)})
                                                             .compactHeight({.columns = 2})
                                                       : EmptyView())});
}

View VocabRushView::header(const VocabRush& rush) {
    std::vector<View> hearts;
    // One heart per slot in kLives, filled while i < lives(). With two lives left, hearts 0 and 1
    // are filled and the rest struck out. Each heart's id is its index.
    for (int i = 0; i < VocabRush::kLives; ++i) {
        const bool left = i < rush.lives();
        // A life lost differs in shape as well as colour: a filled heart against a struck-out one.
        hearts.push_back(Image(left ? "heart.fill" : "heart.slash")
                             .font(VLType::caption)
                             .foregroundStyle(left ? VLColor::seal : VLColor::inkSubtle)
                             .id(std::to_string(i)));
    }
    return HStack({.alignment = VAlign::center, .spacing = VLSpacing::sm}, {
        timedGameScore(rush.score(), "rush"),
        timedGameCombo(rush.combo(), "rush"),
        Spacer(),
        HStack({.spacing = 3}, std::move(hearts))
            .accessibilityLabel("Còn " + std::to_string(rush.lives()) + " mạng")
            .accessibilityIdentifier("rush-lives"),
    })
        .padding(Edges::horizontal, VLSpacing::md);
}

View VocabRushView::prompt(const RushItem& item) {
    // The reading shows only when it is non-empty and differs from the word, so a word written in
    // kana is not repeated.
    const bool showReading = !item.reading.empty() && item.reading != item.expression;
    return VStack({.spacing = VLSpacing::xs}, {
        When(showReading, Text(item.reading).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
        Text(item.expression)
            .font(Font::system(34, Weight::medium, FontDesign::serif))
            .foregroundStyle(VLColor::ink)
            .multilineTextAlignment(TextAlignment::center)
            .accessibilityIdentifier("rush-word"),
    })
        .padding(Edges::vertical, VLSpacing::md)
        .padding(Edges::horizontal, VLSpacing::md);
}

View VocabRushView::options(const Rush& rush) {
    // This dereferences current() with no check, so it is called only from playView's non-null
    // branch. The right answer is given so gameOptionRows can mark the options once one is picked.
    return gameOptionRows(rush->options(), rush->picked(), rush->current()->answer, "rush-opt",
                          [rush](const std::string& text) { rush->resolve(text); });
}

View VocabRushView::gameOverView(const ScreenLifetime& s, const Rush& rush) {
    // The rush's error goes in as the card's message, so a failed load shows on the game-over
    // card.
    return timedGameResult({.title = "終了",
                             .titleColor = VLColor::seal,
                             .score = rush->score(),
                             .best = rush->best(),
                             .message = rush->error(),
                             .replayTitle = "Chơi lại",
                             .replayIdentifier = "rush-replay",
                             .onReplay = [&s, rush] { s.run(rush, rush->replay(), [] {}); }});
}

}  // namespace velmarin
