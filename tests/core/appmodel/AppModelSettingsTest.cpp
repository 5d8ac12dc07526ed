// The model's settings, its change notifications and the picture addresses.
#include <gtest/gtest.h>

#include <cctype>

#include "AppModelFixture.h"
#include "ai/ExplainService.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;
using Property = AppModel::Property;

namespace {

// Records each property notification, each deck handed to the deck consumer and each reminder
// count, in order.
class AppModelSettings : public AppModelFixture {
protected:
    void SetUp() override {
        startServer();
        makeModel();
        model->addObserver([this](Property property) { heard.push_back(property); });
        model->setOnDeckChanged([this](const std::vector<Card>& cards) { decks.push_back(cards); });
        // Only the reminder hook is given; both snapshot hooks stay empty.
        model->setPassiveSurfaces({.updateReminder = [this](std::int64_t due) { reminders.push_back(due); },
                                   .snapshotCards = {}, .writeSnapshot = {}});
        // Drops whatever the setup itself announced, so each test sees only its own notifications.
        heard.clear();
    }
    std::vector<Property> heard;
    std::vector<std::vector<Card>> decks;
    std::vector<std::int64_t> reminders;
};

}  // namespace

TEST_F(AppModelSettings, FirstLaunchDefaultsAndADeviceIdentifierKeptForLater) {
    EXPECT_EQ(model->glossLang(), "vi");
    EXPECT_EQ(model->selectedLevel(), "N5");
    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::idle);
    const std::string id = model->deviceId();
    // 36 characters, of which only digits, upper-case letters and hyphens are allowed.
    ASSERT_EQ(id.size(), 36u);
    for (char c : id) EXPECT_TRUE(c == '-' || std::isdigit((unsigned char)c) || std::isupper((unsigned char)c)) << id;
    EXPECT_EQ(defaults->string(LearnerSettings::kDeviceIdKey), id);

    defaults->setString(LearnerSettings::kGlossLangKey, "en");
    defaults->setString(LearnerSettings::kSelectedLevelKey, "N2");
    // A second model on the same defaults reuses the stored identifier and reads the changed
    // language and level.
    auto second = AppModel::create(model->api(), defaults, standardDefaults);
    EXPECT_EQ(second->deviceId(), id);
    EXPECT_EQ(second->glossLang(), "en");
    EXPECT_EQ(second->selectedLevel(), "N2");
    // Lets the second model's start-up tasks end before teardown.
    ASSERT_TRUE(runtime.runUntil([&] { return second->activeTasks() == 0; }));
}

TEST_F(AppModelSettings, TheSameGlossLanguageAgainIsNoChange) {
    runTask(runtime, model->loadDeck());
    decks.clear();
    heard.clear();
    // With the key removed, the check below shows the value is written even when it equals what
    // the model already holds.
    defaults->remove(LearnerSettings::kGlossLangKey);
    model->setGlossLang("vi");
    EXPECT_EQ(defaults->string(LearnerSettings::kGlossLangKey), "vi");  // still written
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(decks.empty());
    EXPECT_EQ(model->activeTasks(), 0u);  // no refresh of the explanation service
}

TEST_F(AppModelSettings, ANewGlossLanguageReResolvesTheDeckAndTellsItsConsumers) {
    runTask(runtime, model->loadDeck());
    runtime.runUntilIdle();
    decks.clear();
    reminders.clear();
    heard.clear();
    const std::vector<Card> before = model->dueQueue().cards;
    model->setGlossLang("en");
    // The language is announced first, then the re-resolved queue.
    EXPECT_EQ(heard, (std::vector<Property>{Property::glossLang, Property::dueQueue}));
    ASSERT_EQ(model->dueQueue().count(), before.size());
    // The first card's meaning now comes from its English gloss.
    EXPECT_EQ(model->dueQueue().cards[0].meaning, before[0].glossI18n.at("en"));
    ASSERT_EQ(decks.size(), 1u);
    EXPECT_EQ(decks[0], model->dueQueue().cards);  // stored order, not review order
    EXPECT_GT(model->activeTasks(), 0u);  // the explanation service hears the new language
    // Running the pending tasks is what delivers the reminder with the deck's card count.
    settle();
    EXPECT_EQ(reminders, std::vector<std::int64_t>{std::int64_t(before.size())});
    EXPECT_EQ(defaults->string(LearnerSettings::kGlossLangKey), "en");
}

TEST_F(AppModelSettings, ANewGlossLanguageWithNoDeckStillRefreshesTheReminder) {
    model->setGlossLang("ja");
    settle();
    // With no deck the reminder gets 0 and the consumer one empty deck.
    EXPECT_EQ(reminders, std::vector<std::int64_t>{0});
    ASSERT_EQ(decks.size(), 1u);
    EXPECT_TRUE(decks[0].empty());
    EXPECT_FALSE(model->explain()->cloudEnabled());  // signed out: no cloud setting
}

TEST_F(AppModelSettings, SelectingALevelStoresAnyTextAndLeavesTheDeck) {
    runTask(runtime, model->loadDeck());
    heard.clear();
    const auto deck = model->dueQueue().cards;
    model->selectLevel("N3");
    EXPECT_EQ(defaults->string(LearnerSettings::kSelectedLevelKey), "N3");
    EXPECT_EQ(heard, std::vector<Property>{Property::selectedLevel});
    EXPECT_EQ(model->dueQueue().cards, deck);
    // The same level a second time stores nothing new and announces nothing.
    model->selectLevel("N3");
    EXPECT_EQ(heard.size(), 1u);
    model->selectLevel("whatever");
    EXPECT_EQ(defaults->string(LearnerSettings::kSelectedLevelKey), "whatever");
}

TEST_F(AppModelSettings, PicturesResolveAgainstTheServerRoot) {
    const std::string root = "http://127.0.0.1:" + std::to_string(port);
    struct Case { std::optional<std::string> path; std::optional<std::string> expected; };
    // No path and an empty path give no address, an absolute address stays as it is, and a
    // relative path joins the server root with one slash whether or not it starts with one.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"https://cdn.example.vn/a.png", "https://cdn.example.vn/a.png"},
        {"img/vocab/1.png", root + "/img/vocab/1.png"},
        {"/img/vocab/1.png", root + "/img/vocab/1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or("<none>"));
        EXPECT_EQ(model->imageURL(c.path), c.expected);
    }
}
