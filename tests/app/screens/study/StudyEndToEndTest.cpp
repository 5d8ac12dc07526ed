// The study section end to end, through the root view: the deck the start button studies is the one
// AppModel::loadDeck publishes (the status line shows it), and the session's ratings, by key and by
// swipe, reach the local study server once, in one push 4 s after the last rating, whose states are the
// vault's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "native/NativeCore.h"
#include "screens/study/StudyView.h"
#include "shell/flow/RootView.h"
#include "sections/SectionTable.h"
#include "shell/flow/AppSection.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

class StudyEndToEnd : public ShellFixture {
protected:
    void TearDown() override {
        ui.reset();
        ShellFixture::TearDown();
    }
    std::string status() const { return ui->texts(ui->findId("status-text")).at(0); }
    // The bodies of the sync pushes the server has seen, in order.
    std::vector<nlohmann::json> pushes() const {
        std::vector<nlohmann::json> found;
        for (const auto& request : server->seenRequests())
            if (request.path == "/api/v1/sync/push") found.push_back(nlohmann::json::parse(request.body));
        return found;
    }

    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(StudyEndToEnd, TheLoadedDeckIsStudiedAndItsRatingsSyncOnceWithTheirStatesInTheVault) {
    createAccount("hoa@velmarin.app", "matkhau");
    ui = show<RootView>(RootView{.screens = sectionScreen});
    runTask(runtime, model->login("hoa@velmarin.app", "matkhau"));
    settle();
    ui->render();
    EXPECT_EQ(status(), "Sẵn sàng ôn tập");
    const std::size_t pushesAtStart = pushes().size();

    ui->tapId("study-start");
    serveUntil([&] { return model->activeTasks() == 0 && !model->dueQueue().isEmpty(); });
    serveUntil([&] { ui->render(); return ui->hasId("study-close"); });
    const std::size_t deck = model->dueQueue().count();
    EXPECT_EQ(status(), "0/" + std::to_string(deck) + " thẻ");

    // Three cards: by key, by key, by a swipe to the left ("again" brings that card back at the end).
    for (int i = 0; i < 3; ++i) {
        if (i > 0) ui->advance(1s);
        ui->pressKey("space");
        if (i < 2) ui->pressKey(i == 0 ? "3" : "4");
        else ui->drag(ui->findId("study-card"), -140, 10);
        settle();
    }
    ui->render();
    EXPECT_EQ(status(), "3/" + std::to_string(deck + 1) + " thẻ");

    ui->advance(3900ms);
    settle();
    EXPECT_EQ(pushes().size(), pushesAtStart) << "nothing sent before 4 s of quiet";
    ui->advance(100ms);
    serveUntil([&] { return pushes().size() == pushesAtStart + 1 && model->syncStatus() != AppModel::SyncStatus::syncing; });
    settle();
    const nlohmann::json body = pushes().back();
    ASSERT_EQ(body["new_logs"].size(), 3u);
    EXPECT_EQ(body["new_logs"][0]["rating"], "good");
    EXPECT_EQ(body["new_logs"][1]["rating"], "easy");
    EXPECT_EQ(body["new_logs"][2]["rating"], "again");
    EXPECT_EQ(model->pendingSyncCount(), 0);
    ui->advance(10s);
    settle();
    EXPECT_EQ(pushes().size(), pushesAtStart + 1) << "sent once";

    // The server's states of the three cards are the vault's.
    SyncPushRequest probe;
    probe.clientId = "probe";
    probe.userId = "hoa@velmarin.app";
    auto states = model->api()->syncPush(probe);
    ASSERT_TRUE(states) << states.error().errorDescription();
    auto vault = NativeCore::vaultDue(std::nullopt, std::string("vocab"), 0, NativeCore::kDistantFuture);
    ASSERT_TRUE(vault);
    std::size_t matched = 0;
    for (const nlohmann::json& log : body["new_logs"]) {
        const std::string key = log["item_key"];
        const auto server = std::find_if(states->updatedCards.begin(), states->updatedCards.end(),
                                         [&](const CardSyncDTO& c) { return c.itemKey == key; });
        ASSERT_NE(server, states->updatedCards.end()) << key;
        for (const VaultItemState& row : *vault) {
            if (row.itemType + ":" + row.itemKey != key) continue;
            ++matched;
            EXPECT_EQ(row.reps, server->reps) << key;
            EXPECT_EQ(row.reps, 1) << key;
            EXPECT_EQ(row.fsrsState, server->fsrsState) << key;
            EXPECT_NEAR(row.stability, server->stability, 1e-3) << key;
        }
    }
    EXPECT_EQ(matched, 3u);

    // Leaving the session: the status line counts the loaded deck.
    ui->tapId("study-close");
    EXPECT_EQ(status(), std::to_string(model->dueQueue().count()) + " thẻ trong bộ");
}

TEST_F(StudyEndToEnd, TheStudyScreenKeepsItsStateAcrossSections) {
    createAccount("hoa@velmarin.app", "matkhau");
    ui = show<RootView>(RootView{.screens = sectionScreen});
    runTask(runtime, model->login("hoa@velmarin.app", "matkhau"));
    settle();
    ui->render();
    auto studyState = [&]() -> StudyView::State& {
        auto found = ui->findAll([](const ui::Node& n) {
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(StudyView);
        });
        return ui->state<StudyView::State>(*found.at(0));
    };
    auto selectTab = [&](AppSection section) {
        const auto& order = iOSTabs();
        ui->select(ui->find(ui::Kind::tabView), std::find(order.begin(), order.end(), section) - order.begin());
    };

    ui->select(ui->findId("mode-picker"), 1);  // "Trắc nghiệm"
    selectTab(AppSection::dictionary);
    EXPECT_FALSE(ui->hasId("mode-picker"));
    selectTab(AppSection::study);
    EXPECT_EQ(studyState().mode, StudyStore::Mode::quiz) << "the picked mode is still there";

    // A flashcard turned over in the study tab is still turned when the learner comes back to it.
    ui->select(ui->findId("mode-picker"), 0);
    ui->tapId("study-start");
    serveUntil([&] { ui->render(); return ui->hasId("study-card"); });
    ui->pressKey("space");
    selectTab(AppSection::dictionary);
    EXPECT_FALSE(ui->pressKey("3")) << "a hidden section's keys do nothing";
    selectTab(AppSection::study);
    EXPECT_EQ(studyState().flipAngle, 180);
    ASSERT_TRUE(ui->pressKey("3"));
    EXPECT_EQ(studyState().flipAngle, 0);
    ui->pressKey("space");
    selectTab(AppSection::dictionary);
    selectTab(AppSection::study);
    EXPECT_EQ(studyState().flipAngle, 180);
    EXPECT_EQ(ui->findId("card-back-face").modifier<ui::mod::Opacity>()->value, 1);
}

}  // namespace
}  // namespace velmarin::testing
