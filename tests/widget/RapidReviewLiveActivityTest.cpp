/*
 * Tests the rapid-review live activity. RapidReviewLiveActivity::presentations turns deck
 * attributes and a content state into seven views: the lock screen, three expanded regions, two
 * compact ones and minimal. DrawnActivity inspects each view by name, so a test can ask which
 * presentations show a given text or symbol. The last test feeds stored activity JSON to a
 * WidgetHost built from the widget bundle. The host keeps only entries whose type, attributes and
 * content all decode.
 */
#include "RapidReviewLiveActivity.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "VelmarinWidgetBundle.h"
#include "ui/Inspector.h"
#include "widgets/WidgetHost.h"

using namespace velmarin;
using ContentState = RapidReviewAttributes::ContentState;

namespace {

const ui::Color kRed = ui::Color::rgb(0.72, 0.16, 0.12);
const ui::Color kYellow = ui::Color::rgb(1.0, 0.8, 0.0);

// The same order as the view pointers in DrawnActivity's constructor; the two arrays are paired by
// index.
const char* const kNames[] = {"lockScreen", "expandedLeading", "expandedTrailing", "expandedBottom",
                              "compactLeading", "compactTrailing", "minimal"};

// Every presentation of one state, each in its own inspector, by name.
struct DrawnActivity {
    widgets::ActivityPresentations views;
    std::map<std::string, std::unique_ptr<ui::Inspector>> ui;

    // The default deck title is the one the pause test expects to find first on the lock screen.
    explicit DrawnActivity(const ContentState& state, std::string deckTitle = "N5 Từ vựng")
        : views(RapidReviewLiveActivity::presentations({RapidReviewAttributes{std::move(deckTitle)}, state})) {
        const ui::View* each[] = {&views.lockScreen,     &views.expandedLeading, &views.expandedTrailing, &views.expandedBottom,
                                  &views.compactLeading, &views.compactTrailing, &views.minimal};
        // Gives each presentation its own inspector, keyed by its name.
        for (std::size_t i = 0; i < std::size(kNames); ++i) ui.emplace(kNames[i], std::make_unique<ui::Inspector>(*each[i]));
    }
    const ui::Inspector& operator[](const std::string& name) const { return *ui.at(name); }
    std::vector<std::string> withText(const std::string& text) const {
        std::vector<std::string> out;
        for (const char* name : kNames)
            if ((*this)[name].hasText(text)) out.push_back(name);
        return out;
    }
    std::vector<std::string> withSymbol(const std::string& symbol) const {
        std::vector<std::string> out;
        for (const char* name : kNames)
            if (!(*this)[name].findAll([&](const ui::Node& n) { return n.symbol == symbol; }).empty()) out.push_back(name);
        return out;
    }
};

// The index is zero-based: index 0 with total 20 is shown as "1/20".
ContentState state(std::int64_t index, std::int64_t total, std::int64_t marked, bool paused, std::string reading = "たべる") {
    return ContentState{"食べる", std::move(reading), "ăn", index, total, marked, paused};
}

std::optional<ui::Color> activityColorOf(const ui::Node& node) {
    auto* foreground = node.modifier<ui::mod::Foreground>();
    return foreground ? std::optional(foreground->color) : std::nullopt;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(RapidReviewLiveActivity, TheCounterReadsOneOfTwentyWhereverItShows) {
    const DrawnActivity drawn(state(0, 20, 0, false));
    // The counter shows on the lock screen, in the expanded trailing region and in the compact
    // trailing region.
    EXPECT_EQ(drawn.withText("1/20"), (Names{"lockScreen", "expandedTrailing", "compactTrailing"}));
    const auto& counter = drawn["compactTrailing"].findText("1/20");
    const auto font = counter.modifier<ui::mod::FontMod>()->font;
    // Monospaced digits keep the counter's width steady as the digits change.
    EXPECT_TRUE(font.monospacedDigits());
    EXPECT_EQ(font.weight(), ui::Weight::semibold);
    // Index 2 shows "3/20" in the same three places.
    EXPECT_EQ(DrawnActivity(state(2, 20, 0, false)).withText("3/20").size(), 3u);
}

TEST(RapidReviewLiveActivity, ThePauseShowsOnTheLockScreenOnly) {
    const DrawnActivity paused(state(4, 20, 0, true));
    // A paused state adds the pause symbol only on the lock screen.
    EXPECT_EQ(paused.withSymbol("pause.fill"), (Names{"lockScreen"}));
    const auto* mark = paused["lockScreen"].findAll([](const ui::Node& n) { return n.symbol == "pause.fill"; }).front();
    EXPECT_EQ(activityColorOf(*mark), kRed);
    // After the deck title, in its row.
    const auto texts = paused["lockScreen"].texts(*paused["lockScreen"].all().front());
    EXPECT_EQ(texts.front(), "N5 Từ vựng");
    EXPECT_TRUE(DrawnActivity(state(4, 20, 0, false)).withSymbol("pause.fill").empty());
}

TEST(RapidReviewLiveActivity, TheBookmarkLabelShowsFromOneMarkedInTheExpandedTrailingRegionOnly) {
    // marked → presentations showing the bookmark
    const std::vector<std::pair<std::int64_t, Names>> cases{{0, {}}, {1, {"expandedTrailing"}}, {3, {"expandedTrailing"}}};
    for (const auto& [marked, shown] : cases) {
        SCOPED_TRACE(marked);
        const DrawnActivity drawn(state(0, 20, marked, true));
        EXPECT_EQ(drawn.withSymbol("bookmark.fill"), shown);
        if (shown.empty()) continue;
        // The label's text is the marked count, with the bookmark as its symbol and in yellow.
        const auto& label = drawn["expandedTrailing"].findText(std::to_string(marked));
        EXPECT_EQ(label.symbol, "bookmark.fill");
        EXPECT_EQ(activityColorOf(label), kYellow);
    }
}

TEST(RapidReviewLiveActivity, TheLockScreenOmitsAReadingEqualToTheExpression) {
    // reading → presentations showing it (the expression itself shows in the expression slots anyway)
    const DrawnActivity differs(state(0, 20, 0, false, "たべる"));
    // A reading that differs from the expression shows on the lock screen and in the expanded
    // leading region.
    EXPECT_EQ(differs.withText("たべる"), (Names{"lockScreen", "expandedLeading"}));
    const DrawnActivity same(state(0, 20, 0, false, "食べる"));
    // With the reading equal to the expression, the lock screen shows the string once. The
    // expanded leading region also shows it once, as the reading, because that region draws no
    // expression.
    EXPECT_EQ(same["lockScreen"].findAllText("食べる").size(), 1u);       // the expression, no reading line
    EXPECT_EQ(same["expandedLeading"].findAllText("食べる").size(), 1u);  // the reading, still shown
}

TEST(RapidReviewLiveActivity, TheExpressionStaysOnOneLineAndShrinksOnlyWhereAllowed) {
    const DrawnActivity drawn(ContentState{"非常に長い表現を書いてみる", "ひじょう", "rất dài", 0, 20, 0, false});
    struct Case {
        const char* presentation;
        double size;
        std::optional<double> shrink;
    };
    // Font size and minimum scale factor per presentation. The compact leading and minimal views
    // never shrink.
    const Case cases[] = {{"lockScreen", 44, 0.5}, {"expandedBottom", 40, 0.4}, {"compactLeading", 17, std::nullopt}, {"minimal", 15, std::nullopt}};
    EXPECT_EQ(drawn.withText("非常に長い表現を書いてみる"), (Names{"lockScreen", "expandedBottom", "compactLeading", "minimal"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presentation);
        const auto& expression = drawn[c.presentation].findText("非常に長い表現を書いてみる");
        ASSERT_NE(expression.modifier<ui::mod::LineLimit>(), nullptr);
        EXPECT_EQ(expression.modifier<ui::mod::LineLimit>()->lines, 1);
        const auto font = expression.modifier<ui::mod::FontMod>()->font;
        EXPECT_EQ(font.size(), c.size);
        EXPECT_EQ(font.design(), ui::FontDesign::serif);
        EXPECT_EQ(font.weight(), ui::Weight::medium);
        const auto* shrink = expression.modifier<ui::mod::MinimumScaleFactor>();
        EXPECT_EQ(shrink ? std::optional(shrink->factor) : std::nullopt, c.shrink);
    }
    // The meaning: two lines at most, on the lock screen and in the expanded leading region.
    for (const char* presentation : {"lockScreen", "expandedLeading"})
        EXPECT_EQ(drawn[presentation].findText("rất dài").modifier<ui::mod::LineLimit>()->lines, 2) << presentation;
}

TEST(RapidReviewLiveActivity, TheIslandOpensTheRapidReviewAndTheLockScreenIsPaperAndRed) {
    const DrawnActivity drawn(state(0, 20, 0, false));
    // The island URL opens the rapid review; the three tints set the activity's colours.
    EXPECT_EQ(drawn.views.islandURL, "velmarin://rapid");
    EXPECT_EQ(drawn.views.keylineTint, kRed);
    EXPECT_EQ(drawn.views.lockScreenBackgroundTint, ui::Color::rgb(0.96, 0.94, 0.90));
    EXPECT_EQ(drawn.views.lockScreenActionForeground, kRed);
}

TEST(RapidReviewLiveActivity, TheHostDrawsStoredActivitiesAndLeavesOutHandEditedOnes) {
    widgets::WidgetHost host(VelmarinWidgetBundle::body());
    const nlohmann::json good = state(0, 20, 0, false).toJson();
    // A discarded JSON value means "remove this key"; any other value replaces the key's value.
    auto edited = [&](const char* key, nlohmann::json value) {
        nlohmann::json content = good;
        if (value.is_discarded()) content.erase(key);
        else content[key] = std::move(value);
        return content;
    };
    auto activity = [](const char* id, nlohmann::json attributes, nlohmann::json content) {
        return platform::LiveActivity{id, "RapidReviewAttributes", std::move(attributes), std::move(content), platform::ActivityState::active, 1};
    };
    const nlohmann::json title{{"deckTitle", "N5"}};
    // Only a1 is well formed. a2 to a5 each break one thing, and a6 names another attributes type.
    host.showActivities({
        activity("a1", title, good),
        activity("a2", title, edited("meaning", nlohmann::json(nlohmann::json::value_t::discarded))),  // a key missing
        activity("a3", title, edited("paused", "yes")),                            // a wrong type
        activity("a4", title, edited("total", -1)),                                // a negative total
        activity("a5", nlohmann::json::object(), good),                                      // no deck title
        {"a6", "SomeOtherAttributes", title, good, platform::ActivityState::active, 1},
    });
    // The host drops every broken entry rather than drawing it with defaults.
    ASSERT_EQ(host.activities().size(), 1u);
    EXPECT_EQ(host.activities()[0].activity.id, "a1");
    ui::Inspector lockScreen(host.activities()[0].presentations.lockScreen);
    EXPECT_TRUE(lockScreen.hasText("1/20"));
    // An empty list clears every activity the host showed.
    host.showActivities({});
    EXPECT_TRUE(host.activities().empty());
}
