/*
 * Draws the conjugation battle game. The view state holds one ConjugationBattle, made on the first
 * body from the app model and the game services and reused afterwards. Body picks a spinner, the
 * fight or the result from the battle's phase and wraps it in gameScreen under the phase's name.
 * The fight shows both HP bars with score and combo, the verb prompt and the option rows; a tapped
 * option goes to battle->resolve, after which picked() is set and the form hint appears. The
 * result's replay runs battle->replay() through the screen lifetime's run.
 */
#include "screens/games/ConjugationBattleView.h"

#include <algorithm>

#include "appmodel/AppModel.h"
#include "screens/games/GameScreen.h"
#include "screens/common/ListLoadViews.h"
#include "screens/games/GameAnswerFeedback.h"
#include "screens/games/GameEnvironment.h"
#include "screens/games/GameOverCard.h"
#include "screens/games/TimedGameViews.h"
#include "shell/components/VLChip.h"
#include "shell/design/VLTheme.h"
#include "system/CaseMapping.h"

namespace velmarin {

using namespace ui;

namespace {
// The name handed to gameScreen; the trailing return covers a value outside the three cases.
const char* phaseName(ConjugationBattle::Phase phase) {
    switch (phase) {
        case ConjugationBattle::Phase::loading: return "loading";
        case ConjugationBattle::Phase::fighting: return "fighting";
        case ConjugationBattle::Phase::over: return "over";
    }
    return "loading";
}
}  // namespace

std::string ConjugationBattleView::instruction(const std::string& formLabel) {
    // The form label is uppercased before it is joined, so a label "te-form" gives "HÃY CHIA
    // THÀNH: TE-FORM".
    return "HÃY CHIA THÀNH: " + platform::uppercased(formLabel);
}

View ConjugationBattleView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // Made only when absent, so later bodies reuse the same battle and its phase, HP and score
    // survive redraws.
    if (!s.battle)
        s.battle = std::make_shared<ConjugationBattle>(
            ConjugationBattle::Services{app.shared_from_this(), gameDefaults(), gameSpeech(), GameRandom{}});
    // A copy of the shared handle, which the closures below capture to keep the battle alive.
    const Battle battle = s.battle;

    View content;
    switch (battle->phase()) {
        case ConjugationBattle::Phase::loading: content = loadProgressView("Đang triệu hồi động từ…"); break;
        case ConjugationBattle::Phase::fighting: content = fightView(battle); break;
        case ConjugationBattle::Phase::over: content = overView(s, battle); break;
    }

    return gameScreen(s, content, phaseName(battle->phase()), battle, "ConjugationBattle", "battle-screen");
}

View ConjugationBattleView::fightView(const Battle& battle) {
    const auto& round = battle->round();
    // picked() holds a value once the round has been answered, and that is what reveals the hint.
    const bool judged = battle->picked().has_value();
    // Where the window is short the verb stands beside its options, all of them in view while the time runs.
    return timedGameColumn(header(*battle), {.timeLeft = battle->timeLeft(), .identifier = "battle-timer"}, {
        When(round.has_value(), round ? VStack({.spacing = VLSpacing::lg}, {prompt(*round), options(battle)})
                                            .compactHeight({.columns = 2})
                                      : EmptyView()),
        When(judged && round.has_value(), Text("💡 " + (round ? round->formHint : std::string()))
                                              .font(VLType::caption)
                                              .foregroundStyle(VLColor::inkSubtle)
                                              .multilineTextAlignment(TextAlignment::center)
                                              .padding(Edges::horizontal, VLSpacing::md)
                                              .accessibilityIdentifier("battle-hint")),
    });
}

View ConjugationBattleView::header(const ConjugationBattle& battle) {
    return HStack({.alignment = VAlign::center, .spacing = VLSpacing::md}, {
        hpBar("Bạn", battle.playerHp(), VLColor::matcha),
        // The combo beside the score, as in the rush: under it, it made the header a line taller from the
        // second right answer on, and pushed the last answer out of a short window.
        HStack({.alignment = VAlign::center, .spacing = VLSpacing::xs}, {
            timedGameScore(battle.score(), "battle"),
            timedGameCombo(battle.combo(), "battle"),
        }),
        hpBar("Boss", battle.bossHp(), VLColor::seal),
    })
        .padding(Edges::horizontal, VLSpacing::md);
}

View ConjugationBattleView::hpBar(const std::string& label, int hp, const Color& color) {
    // HP is clamped to 0–100 before it becomes a fraction, so 40 fills 0.4 of the bar, 135 fills
    // it and -5 leaves it empty; the animation and the accessibility label use the unclamped
    // value.
    const double fraction = std::clamp(hp, 0, 100) / 100.0;
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        Text(label).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
        ZStack(Alignment::leading(), {
            Fill(Capsule(), VLColor::surface).frame({.height = 10, .maxWidth = infinity}),
            Fill(Capsule(), color).frame(std::nullopt, 10).relativeWidth(fraction).animation(Animation::easeOut(0.3), hp),
        })
            .frame({.height = 10, .maxWidth = infinity}),
    })
        .frame({.maxWidth = infinity})
        .accessibilityLabel(label + ": " + std::to_string(hp))
        .accessibilityIdentifier("hp-" + label);
}

View ConjugationBattleView::prompt(const ConjugationBattle::Round& round) {
    const auto& verb = round.verb;
    // The reading shows only when it exists and differs from the expression, so a verb written
    // wholly in kana shows no furigana line.
    const bool showReading = !verb.reading.empty() && verb.reading != verb.expression;
    return VStack({.spacing = VLSpacing::xs}, {
        When(showReading, Text(verb.reading).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
        Text(verb.expression)
            .font(Font::system(34, Weight::medium, FontDesign::serif))
            .foregroundStyle(VLColor::ink)
            .accessibilityIdentifier("battle-verb"),
        // The group and the meaning one under the other: beside its options, where the window is short,
        // the column is too narrow for both on one line.
        vlChip(Text(ConjugationBattle::groupLabel(verb.group)).font(VLType::captionSemibold).lineLimit(1),
               {.look = VLChipStyle::Look::plain, .horizontal = 8, .vertical = 3})
            .accessibilityIdentifier("battle-group"),
        When(!verb.meaning.empty(), Text(verb.meaning)
                                        .font(VLType::caption)
                                        .foregroundStyle(VLColor::inkSubtle)
                                        .multilineTextAlignment(TextAlignment::center)
                                        .accessibilityIdentifier("battle-meaning")),
        // One line, shrunk a little where the column is narrow, never broken inside the form's kana.
        Text(instruction(round.formLabel))
            .font(VLType::body.weight(Weight::bold))
            .foregroundStyle(VLColor::seal)
            .lineLimit(1)
            .minimumScaleFactor(0.7)
            .padding(Edges::top, VLSpacing::xs)
            .accessibilityIdentifier("battle-form"),
    })
        .padding(Edges::vertical, VLSpacing::sm)
        .padding(Edges::horizontal, VLSpacing::md);
}

View ConjugationBattleView::options(const Battle& battle) {
    // Dereferenced without a check: options is built only inside fightView's branch where the
    // round has a value.
    const auto& round = *battle->round();
    // battle is captured by copy, so a tap resolves the round even when the view that built the
    // row is gone.
    return gameOptionRows(round.options, battle->picked(), round.answer, "battle-opt",
                          [battle](const std::string& text) { battle->resolve(text); });
}

View ConjugationBattleView::overView(const ScreenLifetime& s, const Battle& battle) {
    // victory() chooses both the title and its colour; replay runs battle->replay() through the
    // screen lifetime with an empty completion.
    return timedGameResult({.title = battle->victory() ? "勝利" : "敗北",
                             .titleColor = battle->victory() ? VLColor::matcha : VLColor::seal,
                             .score = battle->score(),
                             .best = battle->best(),
                             .replayTitle = "Chiến tiếp",
                             .replayIdentifier = "battle-replay",
                             .onReplay = [&s, battle] { s.run(battle, battle->replay(), [] {}); }});
}

}  // namespace velmarin
