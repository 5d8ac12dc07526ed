// The games hub and the kanji connect and karuta screens in the inspector, over the real model on the
// local study server: the hub's rows and pushes, the tiles' and cards' looks through a game, the
// haptics, the speech stopped on leaving, and the summaries.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/games/GamesView.h"
#include "screens/games/KanjiConnectView.h"
#include "screens/games/KarutaView.h"
#include "shell/design/VLTheme.h"
#include "system/speech/AudioSession.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using Side = KanjiConnectGame::Side;

namespace {

// The first node under `node` (itself included) that carries an overlay: a tile's or a card's face.
const ui::Node* face(const ui::Node& node) {
    // Depth-first, the node itself before its children, returning the first node carrying an
    // Overlay modifier.
    if (node.modifier<ui::mod::Overlay>()) return &node;
    for (const ui::View& child : node.children)
        if (const ui::Node* found = face(child.node())) return found;
    return nullptr;
}

// A face's outline colour and stroke width; the defaulted == lets one expectation compare both.
struct Border {
    ui::Color color;
    double width;
    friend bool operator==(const Border&, const Border&) = default;
};

// A missing stroke colour reads as a default Color and a missing stroke as width 0; with no face
// at all the whole Border is default.
Border borderOf(const ui::Node& button) {
    const ui::Node* found = face(button);
    if (!found) return {};
    const auto& outline = found->modifier<ui::mod::Overlay>()->content->node().as<ui::ShapeData>();
    return {outline.strokeColor.value_or(ui::Color{}), outline.stroke ? outline.stroke->lineWidth : 0};
}

// The colour of the first text under `node`: a tile's main text.
ui::Color textColorOf(const ui::Node& node) {
    // A text node without a foreground yields the default Color, which the parent loop treats as
    // not found and so moves on to the next child.
    if (node.kind == ui::Kind::text) {
        const auto* foreground = node.modifier<ui::mod::Foreground>();
        return foreground ? foreground->color : ui::Color{};
    }
    for (const ui::View& child : node.children)
        if (const ui::Color found = textColorOf(child.node()); !(found == ui::Color{})) return found;
    return {};
}

double opacityOf(const ui::Node& node) {
    const auto* opacity = node.modifier<ui::mod::Opacity>();
    // No Opacity modifier means fully opaque.
    return opacity ? opacity->value : 1;
}

class GamesViewTest : public vt::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        // The synthesizer is owned by the voice; the raw pointer stays valid as long as `voice`
        // does, for reading what was spoken and the stop count.
        voice = std::make_shared<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    }
    void TearDown() override {
        // The inspector, and the screens inside it, are destroyed before the base fixture tears
        // down.
        ui.reset();
        ShellFixture::TearDown();
    }
    // The screen in an inspector with the voice and the defaults store in its environment.
    template <class Screen>
    std::unique_ptr<ui::Inspector> showGame(Screen screen = {}) {
        // The voice and the defaults store are put into the environment right after the inspector
        // is made.
        auto inspector = show(std::move(screen));
        inspector->put(voice);
        inspector->put(defaults);
        return inspector;
    }
    template <class Screen>
    Screen::State& stateOf() {
        // The first component node whose model type is Screen; at(0) throws if the screen is
        // absent.
        auto found = ui->findAll([](const ui::Node& n) {
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(Screen);
        });
        return ui->state<typename Screen::State>(*found.at(0));
    }
    void serveUntilShown(const std::string& id) {
        serveUntil([&] {
            ui->render();
            return ui->hasId(id);
        });
    }
    // An unavailable-content view's description.
    bool hasDescription(const std::string& text) const {
        // Matches a view of kind unavailable by its description text exactly.
        return !ui->findAll([&](const ui::Node& n) { return n.kind == ui::Kind::unavailable && n.as<ui::UnavailableData>().description == text; }).empty();
    }
    std::size_t heavyTaps() const {
        // Counts only heavy impacts among every recorded haptic, whatever else has been played.
        return std::count_if(ui->haptics().begin(), ui->haptics().end(), [](const ui::HapticRecord& r) {
            return r.feedback == ui::Feedback::impact(ui::Feedback::ImpactWeight::heavy);
        });
    }

    platform::speech::RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> voice;
    std::unique_ptr<ui::Inspector> ui;
};

}  // namespace

TEST_F(GamesViewTest, TheHubListsFourGamesInOrderAndEachPushesItsScreen) {
    ui = showGame(ui::View(ui::NavigationStack(ui::View(GamesView{}))));
    ASSERT_TRUE(ui->hasId("games-screen"));
    // Rows are the nodes with an id starting "game-" other than the hub screen itself; the
    // expectation on their texts also fixes their order.
    const auto rows = ui->findAll([](const ui::Node& n) {
        const auto* id = n.modifier<ui::mod::AccessibilityIdentifier>();
        return id && id->text.rfind("game-", 0) == 0 && id->text != "games-screen";
    });
    std::vector<std::vector<std::string>> shown;
    for (const ui::Node* row : rows) shown.push_back(ui->texts(*row));
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"Karuta", "Nghe và chọn thẻ nhanh"},
                                                          {"VocabRush", "Đua từ vựng tốc độ"},
                                                          {"KanjiConnect", "Nối kanji - nghĩa"},
                                                          {"ConjugationBattle", "Chiến chia động từ"}}));
    std::vector<std::string> symbols;
    // An image belongs to a row when its key starts with the row's key, since nested nodes carry
    // their parent's key as a prefix.
    for (const ui::Node* row : rows)
        for (const ui::Node* n : ui->findAll(ui::Kind::image))
            if (n->key.rfind(row->key, 0) == 0) symbols.push_back(n->symbol);
    EXPECT_EQ(symbols, (std::vector<std::string>{"hand.tap", "bolt", "link", "figure.fencing"}));

    const std::pair<const char*, const char*> pushes[] = {{"game-Karuta", "karuta-screen"},
                                                          {"game-VocabRush", "rush-screen"},
                                                          {"game-KanjiConnect", "connect-screen"},
                                                          {"game-ConjugationBattle", "battle-screen"}};
    for (const auto& [row, screen] : pushes) {
        SCOPED_TRACE(row);
        ui->tapId(row);
        EXPECT_TRUE(ui->hasId(screen));
        EXPECT_FALSE(ui->hasId("games-screen"));
        // Pops the pushed game off the stack, then settle lets the pop finish before the next row
        // is tapped.
        ui->host().back(ui->find(ui::Kind::navigationStack).key);
        EXPECT_TRUE(ui->hasId("games-screen"));
        EXPECT_FALSE(ui->hasId(screen));
        settle();
    }
}

TEST_F(GamesViewTest, KanjiConnectTilesShowSelectionAndTheMissFlashThenTheSummary) {
    ui = showGame<KanjiConnectView>();
    serveUntilShown("connect-matched");
    auto game = stateOf<KanjiConnectView>().game;
    // The first deal leaves 18 pairs to match, and no mistakes counter shows until the first miss.
    EXPECT_EQ(ui->findId("connect-left").text, "Còn 18");
    EXPECT_FALSE(ui->hasId("connect-mistakes"));
    const auto left = game->left();
    const std::string k0 = "connect-k" + std::to_string(left[0].id), h1 = "connect-h" + std::to_string(left[1].id);
    const std::string h0 = "connect-h" + std::to_string(left[0].id);
    // An unselected tile has a clear outline of width 2; the width stays 2 in every state checked
    // here, only the colour changes.
    EXPECT_EQ(borderOf(ui->findId(k0)), (Border{ui::Color::clear(), 2}));

    ui->tapId(k0);
    EXPECT_EQ(borderOf(ui->findId(k0)), (Border{VLColor::ochre, 2}));
    // h1 belongs to another pair than k0, so this pairing is a miss.
    ui->tapId(h1);  // a miss
    EXPECT_EQ(borderOf(ui->findId(h1)), (Border{VLColor::seal, 2}));
    EXPECT_EQ(textColorOf(ui->findId(h1)), VLColor::seal);
    EXPECT_EQ(textColorOf(ui->findId(k0)), VLColor::ink);
    EXPECT_EQ(borderOf(ui->findId(k0)), (Border{VLColor::ochre, 2})) << "the kanji keeps its selected look";
    EXPECT_EQ(heavyTaps(), 1u);
    EXPECT_EQ(ui->findId("connect-mistakes").text, "1 sai");
    // 400 ms later the miss flash is over, and the kanji has lost its selection as well.
    ui->advance(400ms);
    EXPECT_EQ(borderOf(ui->findId(h1)), (Border{ui::Color::clear(), 2}));
    EXPECT_EQ(borderOf(ui->findId(k0)), (Border{ui::Color::clear(), 2}));

    ui->tapId(h0);
    // Matched tiles leave the board, so neither id is found afterwards.
    ui->tapId(k0);  // a match from the reading's side
    EXPECT_FALSE(ui->hasId(k0));
    EXPECT_FALSE(ui->hasId(h0));
    EXPECT_EQ(ui->findId("connect-matched").text, "1 cặp");
    EXPECT_EQ(ui->findId("connect-left").text, "Còn 17");
    EXPECT_EQ(heavyTaps(), 1u) << "a match taps nothing";

    // The reading column upper-cases by Unicode's rules.
    game->start({{0, "日", "nhật", "ニチ", "ngày"}});
    ui->render();
    EXPECT_EQ(ui->texts(ui->findId("connect-h0")), (std::vector<std::string>{"NHẬT"}));
    EXPECT_EQ(ui->texts(ui->findId("connect-k0")), (std::vector<std::string>{"日", "ニチ"}));
    ui->tapId("connect-k0");
    ui->tapId("connect-h0");
    ASSERT_TRUE(ui->hasId("connect-summary"));
    EXPECT_TRUE(ui->hasText("完了"));
    // The counters carry over from before start: 2 pairs matched in total and the 1 earlier miss.
    EXPECT_EQ(ui->findId("connect-result").text, "2 cặp · 1 lần sai") << "the counters belong to the load, not the deal";
    // Replay loads again from the server, giving 18 left and counters back at 0.
    ui->tapId("connect-replay");
    serveUntil([&] {
        ui->render();
        return ui->hasId("connect-left") && ui->findId("connect-left").text == "Còn 18";
    });
    EXPECT_EQ(ui->findId("connect-matched").text, "0 cặp");
}

// A lesson too short to play is no network failure: its own view, with no "Thử lại" that could never win.
TEST_F(GamesViewTest, KanjiConnectLessonButtonAndTheShortLessonWithoutRetry) {
    ui = showGame<KanjiConnectView>();
    serveUntilShown("connect-matched");
    // The picker's texts show the bare "Bài" while no lesson is chosen.
    EXPECT_EQ(ui->texts(ui->findId("game-lesson-picker")), (std::vector<std::string>{"Bài"}));
    EXPECT_FALSE(ui->hasId("game-lesson-clear"));
    // pickLesson runs as a spawned task; serving until the shortage view shows lets its load
    // finish.
    runtime::spawn(stateOf<KanjiConnectView>().game->pickLesson(2));
    serveUntilShown("connect-shortage");
    EXPECT_TRUE(ui->hasText("Chưa đủ nội dung"));
    EXPECT_TRUE(hasDescription("Bài này chưa đủ kanji để chơi. Hãy chọn bài khác."));
    EXPECT_FALSE(ui->hasId("connect-retry"));
    EXPECT_FALSE(ui->hasId("connect-error"));
    // No wifi.slash image anywhere on the shortage view either.
    EXPECT_TRUE(ui->findAll([](const ui::Node& n) { return n.symbol == "wifi.slash"; }).empty());
    EXPECT_EQ(ui->texts(ui->findId("game-lesson-picker")), (std::vector<std::string>{"Bài 2"}));
    // Clearing the lesson loads the whole level again, and the clear control goes with it.
    ui->tapId("game-lesson-clear");
    serveUntilShown("connect-matched");
    EXPECT_FALSE(ui->hasId("game-lesson-clear"));
    ui->tapId("game-lesson-picker");
    // Tapping the picker opens exactly one sheet; settle lets it finish before teardown.
    EXPECT_EQ(ui->sheets().size(), 1u) << "the lesson picker";
    settle();
}

TEST_F(GamesViewTest, KarutaCardsBordersAndDimmingThroughAGrabAndSpeechStopsOnLeaving) {
    // A best of 40 stored before the screen opens, which the header shows as "Best 40".
    defaults->setInteger(KarutaGame::kBestKey, 40);
    ui = showGame(ui::View(ui::NavigationStack(ui::View(GamesView{}))));
    ui->tapId("game-Karuta");
    serveUntilShown("karuta-hear");
    auto game = stateOf<KarutaView>().game;
    EXPECT_EQ(ui->findId("karuta-round").text, "Lượt 1");
    EXPECT_EQ(ui->findId("karuta-best").text, "Best 40");
    EXPECT_EQ(ui->findId("karuta-meaning").text, game->target()->meaning);
    const auto board = game->board();
    ASSERT_EQ(board.size(), 6u);
    for (const auto& card : board) {
        SCOPED_TRACE(card.key);
        const ui::Node& cell = ui->findId("karuta-" + card.key);
        // An untouched card has a 1-point outline in inkSubtle at 20% opacity and can be tapped.
        EXPECT_EQ(borderOf(cell), (Border{VLColor::inkSubtle.opacity(0.2), 1}));
        EXPECT_TRUE(ui->isEnabled(cell));
        // A picture slot appears only for cards whose imagePath is set.
        EXPECT_EQ(ui->hasId("karuta-picture-" + card.key), card.imagePath.has_value()) << "a picture slot only with an address";
    }

    KarutaGame::Tatami wrong;
    // Any card other than the target; the last such card in board order is kept.
    for (const auto& card : board)
        if (!(card == *game->target())) wrong = card;
    const auto said = synthesizer->spoken().size();
    ui->tapId("karuta-" + wrong.key);
    // The wrong grab gets a 2.5-point seal outline and stays fully opaque, while every other card,
    // the right one included, dims to 0.55 with its plain outline, and all cards are disabled.
    EXPECT_EQ(borderOf(ui->findId("karuta-" + wrong.key)), (Border{VLColor::seal, 2.5}));
    EXPECT_EQ(opacityOf(ui->findId("karuta-" + wrong.key)), 1);
    for (const auto& card : board) {
        const ui::Node& cell = ui->findId("karuta-" + card.key);
        EXPECT_FALSE(ui->isEnabled(cell)) << "one grab a round";
        if (card.key != wrong.key) {
            EXPECT_EQ(opacityOf(cell), 0.55) << card.key << ": the right card is not shown either";
            EXPECT_EQ(borderOf(cell), (Border{VLColor::inkSubtle.opacity(0.2), 1}));
        }
    }
    // The hear button stays enabled after a grab, and each tap on it speaks once more.
    EXPECT_TRUE(ui->isEnabled(ui->findId("karuta-hear")));
    ui->tapId("karuta-hear");
    EXPECT_EQ(synthesizer->spoken().size(), said + 1);
    EXPECT_EQ(heavyTaps(), 1u);

    // After 600 ms the next round is dealt; target() is read afterwards, so it is the new round's
    // card, and grabbing it scores 10.
    ui->advance(600ms);
    const std::string right = game->target()->key;
    ui->tapId("karuta-" + right);
    EXPECT_EQ(borderOf(ui->findId("karuta-" + right)), (Border{VLColor::matcha, 2.5}));
    EXPECT_EQ(ui->findId("karuta-score").text, "10");

    const int stops = synthesizer->stopCount();
    // Going back off the stack must stop the synthesizer at least once more.
    ui->host().back(ui->find(ui::Kind::navigationStack).key);
    EXPECT_GT(synthesizer->stopCount(), stops) << "leaving the screen silences it";
    settle();
}

TEST_F(GamesViewTest, KarutaSummaryAndTheShortLessonWithoutRetry) {
    ui = showGame<KarutaView>();
    serveUntilShown("karuta-hear");
    auto game = stateOf<KarutaView>().game;
    // Lesson 3 has too few words, which shows as its own shortage view with no retry button.
    runtime::spawn(game->pickLesson(3));
    serveUntilShown("karuta-shortage");
    EXPECT_TRUE(hasDescription("Bài này chưa đủ từ vựng để chơi. Hãy chọn bài khác."));
    EXPECT_FALSE(ui->hasId("karuta-retry"));

    // Clearing the lesson reloads the whole level before the small pool is put in its place.
    runtime::spawn(game->clearLesson());
    serveUntilShown("karuta-hear");
    // A pool of four words replaces the loaded one and a new round is dealt from it; here one
    // right grab and its 600 ms pause lead to the summary.
    game->setPool({{"v1", "水", "みず", "nước", std::nullopt}, {"v2", "山", "やま", "núi", std::nullopt},
                   {"v3", "川", "かわ", "sông", std::nullopt}, {"v4", "本", "ほん", "sách", std::nullopt}});
    game->newRound();
    ui->render();
    ui->tapId("karuta-" + game->target()->key);
    ui->advance(600ms);
    ASSERT_TRUE(ui->hasId("karuta-summary"));
    EXPECT_TRUE(ui->hasText("終了"));
    EXPECT_EQ(ui->findId("game-over-score").text, "10");
    // Replay starts over from a fresh load: the score is 0 and the round counter back at 1.
    ui->tapId("karuta-replay");
    serveUntilShown("karuta-hear");
    EXPECT_EQ(ui->findId("karuta-score").text, "0");
    EXPECT_EQ(ui->findId("karuta-round").text, "Lượt 1");
}
