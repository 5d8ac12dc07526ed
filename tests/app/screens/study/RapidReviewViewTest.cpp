// The rapid review's screen in the inspector, over an AppModel on the local study server: the card's
// tap rule, the kind filter and the empty view, a preset list, the badges and keys, the user activity,
// the tempo chips, and marks reaching the server as review logs without overwriting stored cards.
#include "screens/study/RapidReviewView.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "passive/RapidReviewActivity.h"
#include "shell/flow/AppSection.h"
#include "stores/ReviewCache.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

// A deck handed to the screen as the saved list hands its cards over.
std::function<std::shared_ptr<const std::vector<Card>>()> deckOf(std::vector<Card> cards) {
    return [held = std::make_shared<const std::vector<Card>>(std::move(cards))] { return held; };
}

class RapidReviewViewTest : public ShellFixture {
protected:
    void open(RapidReviewView screen = {}) {
        ui = show(std::move(screen), activity);
        serveUntil([&] {
            ui->render();
            return !ui->hasText("Đang nạp bộ thẻ…");
        });
        settle();
        ui->render();
    }
    RapidReviewSlideshow& slideshow() {
        auto found = ui->findAll([](const ui::Node& n) {
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(RapidReviewView);
        });
        return *ui->state<RapidReviewView::State>(*found.at(0)).slideshow;
    }
    std::string counter() { return ui->findId("skim-counter").text; }
    bool revealed() { return ui->hasId("skim-meaning"); }
    // The review logs the server received, as (item key, rating), in order.
    std::vector<std::pair<std::string, std::string>> pushedLogs() {
        std::vector<std::pair<std::string, std::string>> logs;
        for (const auto& request : server->seenRequests()) {
            if (request.path != "/api/v1/sync/push") continue;
            const auto body = nlohmann::json::parse(request.body);
            for (const auto& log : body.at("new_logs"))
                logs.emplace_back(log.at("item_key").get<std::string>(), log.at("rating").get<std::string>());
        }
        return logs;
    }

    // The window's live activity, as the program has one.
    std::shared_ptr<RapidReviewActivity> activity = std::make_shared<RecordingRapidReviewActivity>();
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(RapidReviewViewTest, TapRevealsThenStepsOnlyWhenPausedOrHeld) {
    open();
    ASSERT_TRUE(ui->hasId("skim-card"));
    EXPECT_EQ(counter(), "1/" + std::to_string(slideshow().cards().size()));
    EXPECT_TRUE(ui->hasText("Giữ để dừng · vuốt ↓ cần ôn"));
    ui->tapId("skim-card");
    EXPECT_TRUE(revealed());
    ui->tapId("skim-card");  // running: the timer moves on by itself
    EXPECT_EQ(counter().substr(0, 2), "1/");

    ui->tapId("skim-play");  // paused
    EXPECT_EQ(ui->findId("skim-play").modifier<ui::mod::AccessibilityLabel>()->text, "Tiếp tục");
    ui->tapId("skim-card");
    EXPECT_EQ(counter().substr(0, 2), "2/");
    EXPECT_FALSE(revealed());

    ui->tapId("skim-play");  // running again
    ui->tapId("skim-card");  // reveal
    const auto& card = ui->findId("skim-card");
    ui->pressDown(card);  // held
    EXPECT_TRUE(slideshow().holdPaused());
    EXPECT_EQ(ui->findId("skim-play").modifier<ui::mod::AccessibilityLabel>()->text, "Tiếp tục");
    ui->host().tap(ui->findId("skim-card").key);
    EXPECT_EQ(counter().substr(0, 2), "3/") << "held: a tap on a revealed card moves on";
    ui->pressUp(ui->findId("skim-card"));
    EXPECT_FALSE(slideshow().holdPaused());
}

TEST_F(RapidReviewViewTest, TheTimerAdvancesAndTheBarFollows) {
    open();
    ui->advance(1750ms);
    const double width = ui->findId("skim-bar").modifier<ui::mod::RelativeWidth>()->fraction;
    EXPECT_NEAR(width, 0.5, 0.02);
    EXPECT_FALSE(revealed());
    ui->advance(250ms);
    EXPECT_TRUE(revealed());
    ui->advance(1550ms);  // the first event after loading counts nothing: 3.5 s are reached here
    EXPECT_EQ(counter().substr(0, 2), "2/");
}

TEST_F(RapidReviewViewTest, AKindFilterChangeStartsTheNewSelectionOrShowsTheEmptyView) {
    open();
    ASSERT_TRUE(ui->hasId("skim-kind-filter"));
    ui->tapId("skim-next");
    ui->select(ui->findId("skim-kind-filter"), 0);  // "Tất cả"
    EXPECT_EQ(counter(), "1/" + std::to_string(slideshow().cards().size()));
    EXPECT_EQ(ui->findId("skim-deck-title").text, "JLPT N5 · Tất cả");
    ui->select(ui->findId("skim-kind-filter"), 2);  // the level deck holds no kanji
    EXPECT_TRUE(ui->hasText("Không có thẻ"));
    EXPECT_EQ(ui->find(ui::Kind::unavailable).as<ui::UnavailableData>().description, "Bộ lọc Kanji không có thẻ nào trong deck N5.");
}

TEST_F(RapidReviewViewTest, APresetListShowsNoFilterRowAndIsNeverFiltered) {
    Card grammar = makeCard("grammar:g1", "〜ません", "phủ định lịch sự", "", CardKind::grammar);
    grammar.reading = "〜ません";
    open(RapidReviewView{.cards = deckOf({grammar}), .title = "Đã lưu"});
    EXPECT_FALSE(ui->hasId("skim-kind-filter"));
    EXPECT_FALSE(ui->hasId("skim-lesson-picker"));
    EXPECT_EQ(ui->findId("skim-deck-title").text, "Đã lưu");
    EXPECT_TRUE(ui->hasText("TỪ VỰNG · #1")) << "a grammar card reads as vocabulary";
    EXPECT_TRUE(ui->hasText(" ")) << "reading equal to the expression: a blank line";
    EXPECT_EQ(counter(), "1/1");
}

// A revealed card shows the study server's picture above its meaning, and nothing while it loads or
// after a failure; a card without a picture shows only the meaning.
TEST_F(RapidReviewViewTest, ARevealedCardShowsItsPictureOnceLoaded) {
    Card eat = makeCard("vocab:13", "食べる", "ăn", "");
    eat.reading = "たべる";
    eat.imagePath = "img/vocab/13.png";
    Card plain = eat;
    plain.itemKey = "vocab:14";
    plain.imagePath.reset();
    open(RapidReviewView{.cards = deckOf({eat, plain}), .title = "Đã lưu"});
    ui->tapId("skim-play");  // paused: taps reveal and step
    EXPECT_FALSE(ui->hasId("skim-picture"));
    ui->tapId("skim-card");
    ASSERT_TRUE(ui->hasId("skim-picture"));
    const ui::Node& picture = ui->findId("skim-picture");
    EXPECT_EQ(picture.kind, ui::Kind::asyncImage);
    const std::string address = server->apiBase().substr(0, server->apiBase().find("/api/")) + "/img/vocab/13.png";
    EXPECT_EQ(picture.as<ui::AsyncImageData>().url, address);
    const auto shown = [&] {
        return ui->findAll([&](const ui::Node& n) { return n.kind == ui::Kind::image && n.as<ui::ImageData>().path == address; }).size();
    };
    EXPECT_EQ(shown(), 0u) << "nothing while loading";
    EXPECT_TRUE(ui->findAll(ui::Kind::progress).empty());
    ui->host().imagePhase(picture.key, ui::ImagePhase::success);
    ui->render();
    EXPECT_EQ(shown(), 1u);
    EXPECT_TRUE(revealed());

    ui->tapId("skim-card");  // the next card
    ui->tapId("skim-card");
    EXPECT_TRUE(revealed());
    EXPECT_FALSE(ui->hasId("skim-picture"));
}

TEST_F(RapidReviewViewTest, KeysBadgesAndTheUserActivity) {
    open();
    ASSERT_FALSE(ui->userActivities().empty());
    const auto& record = ui->userActivities().back();
    EXPECT_EQ(record.type, VLActivity::rapid);
    EXPECT_EQ(record.activity.title, "Lướt nhanh · JLPT N5 · Từ vựng");
    EXPECT_EQ(std::get<std::string>(record.activity.userInfo.at("itemKey")), slideshow().current()->itemKey);
    EXPECT_EQ(std::get<std::int64_t>(record.activity.userInfo.at("index")), 0);
    EXPECT_TRUE(record.activity.isEligibleForHandoff);

    ui->focus(ui->findId("skim-session"));
    EXPECT_TRUE(ui->pressKey("downArrow"));
    EXPECT_EQ(ui->findId("skim-badge").text, "Đã thêm vào ôn tập");
    EXPECT_EQ(ui->findId("skim-marked").text, "1");
    ui->advance(700ms);
    EXPECT_FALSE(ui->hasId("skim-badge"));
    EXPECT_TRUE(ui->pressKey("rightArrow"));
    EXPECT_EQ(std::get<std::int64_t>(ui->userActivities().back().activity.userInfo.at("index")), 1);
    EXPECT_TRUE(ui->pressKey("space"));
    EXPECT_FALSE(slideshow().playing());
    EXPECT_TRUE(ui->pressKey("m"));
    EXPECT_TRUE(ui->hasText("Bật tiếng"));

    // A drag previews its badge and springs back without marking below 90 points.
    ASSERT_TRUE(ui->drag(ui->findId("skim-card"), 0, 60));
    EXPECT_EQ(slideshow().marked(), 1);
}

TEST_F(RapidReviewViewTest, TempoChipsSelectByExactValueAndTheTempoIsKept) {
    TempFolder folder;
    auto store = platform::DefaultsStore::atFile(folder.path() / "defaults.json");
    ui = std::make_unique<ui::Inspector>(Gate<RapidReviewView>{});
    ui->put(store);  // before the model: the screen takes its tempo store when it is first shown
    ui->put(model);
    serveUntil([&] {
        ui->render();
        return !ui->hasText("Đang nạp bộ thẻ…");
    });
    // A selected chip writes its text in white on the seal.
    auto selected = [&] {
        std::vector<std::string> on;
        for (double tempo : RapidReviewSlideshow::kTempos) {
            const std::string label = RapidReviewView::speedLabel(tempo);
            for (const ui::Node* text : ui->findAll([&](const ui::Node& n) { return n.kind == ui::Kind::text && n.text == label; }))
                if (const auto* color = text->modifier<ui::mod::Foreground>(); color && color->color == ui::Color::white())
                    on.push_back(label);
        }
        return on;
    };
    EXPECT_EQ(selected(), (std::vector<std::string>{"3.5s"}));
    ui->tapId("skim-tempo-1s");
    EXPECT_EQ(selected(), (std::vector<std::string>{"1s"}));
    EXPECT_EQ(platform::DefaultsStore::atFile(folder.path() / "defaults.json")->number(RapidReviewSlideshow::kIntervalKey), 1);
    settle();
    // A new screen on the same store starts at the kept tempo.
    ui = std::make_unique<ui::Inspector>(Gate<RapidReviewView>{});
    ui->put(platform::DefaultsStore::atFile(folder.path() / "defaults.json"));
    ui->put(model);
    serveUntil([&] {
        ui->render();
        return ui->hasId("skim-card");
    });
    EXPECT_EQ(selected(), (std::vector<std::string>{"1s"}));
}

TEST(RapidReviewSpeedLabel, WholeSecondsAndOneDecimal) {
    std::vector<std::string> labels;
    for (double tempo : RapidReviewSlideshow::kTempos) labels.push_back(RapidReviewView::speedLabel(tempo));
    EXPECT_EQ(labels, (std::vector<std::string>{"1s", "2s", "3.5s", "5s", "8s", "10s", "15s", "20s", "30s"}));
}

TEST_F(RapidReviewViewTest, EveryMarkReachesTheServerAsAgainOrEasy) {
    // Signed in: nothing is sent for no one.
    signIn("lan@velmarin.app");
    open();
    ui->focus(ui->findId("skim-session"));
    const std::string first = slideshow().current()->itemKey;
    for (int i = 0; i < 3; ++i) ui->pressKey("downArrow");
    EXPECT_EQ(ui->findId("skim-marked").text, "3");
    ui->pressKey("rightArrow");
    const std::string second = slideshow().current()->itemKey;
    ui->pressKey("upArrow");
    EXPECT_EQ(ui->findId("skim-badge").text, "Đã đánh dấu thuộc");
    ASSERT_TRUE(ui->drag(ui->findId("skim-card"), 10, 120));  // ↑ then ↓: two reviews, the last "Quên"
    EXPECT_EQ(slideshow().marked(), 5);
    serveUntil([&] { return model->pendingSyncCount() >= 5; });
    runTask(runtime, model->flushSync());
    settle();
    EXPECT_EQ(pushedLogs(), (std::vector<std::pair<std::string, std::string>>{
                                {first, "again"}, {first, "again"}, {first, "again"}, {second, "easy"}, {second, "again"}}));
    EXPECT_EQ(model->reviewCache()->memory(first)->reps, 3) << "each mark grades on the one before";
    EXPECT_EQ(model->reviewCache()->memory(first)->lapses, 3);
}

TEST_F(RapidReviewViewTest, AMarkOnASavedItemKeepsTheLearnersStoredCard) {
    const Card stored = reviewedTeacherCard(runtime.now(), 2);
    model->reviewCache()->save(stored);

    // The saved item's card knows only the title, reading and meaning.
    Card fromSaved;
    fromSaved.itemKey = "vocab:777";
    fromSaved.expression = "先生";
    fromSaved.reading = "せんせい";
    fromSaved.meaning = "giáo viên";
    fromSaved.memory = MemoryState::newState(runtime.now());
    open(RapidReviewView{.cards = deckOf({fromSaved}), .title = "Đã lưu"});
    ui->focus(ui->findId("skim-session"));
    ui->pressKey("upArrow");
    settle();
    serveUntil([&] { return model->reviewCache()->memory("vocab:777") && model->reviewCache()->memory("vocab:777")->reps == 6; });
    Card after;
    for (const Card& card : model->reviewCache()->allCards())
        if (card.itemKey == "vocab:777") after = card;
    EXPECT_EQ(after.memory.reps, 6) << "graded from the stored memory, not a fresh one";
    EXPECT_EQ(after.exampleJa, stored.exampleJa) << "the stored card's content stays";
    EXPECT_GT(after.memory.due, runtime.now() + std::chrono::hours(24));
}

}  // namespace
}  // namespace velmarin::testing
