/*
 * Tests the widget kit pieces on their own, without a host. StaticConfiguration passes on its
 * provider's answers and draws each entry in the family asked for. WidgetActions sends a tap
 * either to an intent or to a widget URL, through handlers installed by a scope.
 * StaticControlConfiguration's button runs its intent. TimelineReloads sends a reload to a
 * listener in this process, or else to the reload file. The providers give fixed dates from kBase,
 * so no clock is advanced.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "ui/Inspector.h"
#include "ui/Views.h"
#include "widgets/TimelineReloads.h"
#include "widgets/WidgetActions.h"
#include "widgets/WidgetCenter.h"
#include "widgets/WidgetConfiguration.h"

using namespace velmarin;
using namespace velmarin::widgets;
using namespace std::chrono_literals;

namespace {

// A fixed base date; it is only used for comparing entry dates.
const runtime::WallTime kBase = runtime::ManualClock::defaultStart();

struct WordEntry {
    runtime::WallTime date;
    std::string word;
};

// A provider whose answers say which call made them and for which family it was asked.
struct WordProvider {
    using Entry = WordEntry;
    // The placeholder names the family of the context it was asked for. This lets a test tell the
    // requested family apart from the drawing family.
    WordEntry placeholder(const TimelineContext& context) const {
        return {kBase, "placeholder " + std::string(familyName(context.family))};
    }
    void getSnapshot(const TimelineContext&, const std::function<void(WordEntry)>& done) const { done({kBase, "snapshot"}); }
    void getTimeline(const TimelineContext&, const std::function<void(Timeline<WordEntry>)>& done) const {
        // Two entries one hour apart, with a policy to reload at kBase + 2h.
        done({{{kBase, "one"}, {kBase + 1h, "two"}}, TimelineReloadPolicy::after(kBase + 2h)});
    }
};

// Each entry is drawn as "<word> in <family>", so every drawing shows both the entry and the
// family it was drawn for.
StaticConfiguration wordWidget() {
    return StaticConfiguration("Words", WordProvider{},
                               [](const WordEntry& entry, WidgetFamily family) {
                                   return ui::Text(entry.word + " in " + std::string(familyName(family)));
                               })
        .configurationDisplayName("Từ")
        .supportedFamilies({WidgetFamily::accessoryInline, WidgetFamily::systemSmall});
}

// Draws the entry in `family` and returns the first text of the first view the inspector finds.
std::string drawnText(const ShownEntry& entry, WidgetFamily family) {
    ui::Inspector ui{entry.draw(family)};
    return ui.texts(*ui.all().front()).front();
}

TEST(StaticConfigurationTest, HandsOnTheProvidersAnswersAndDrawsEachEntryInTheFamilyAsked) {
    auto widget = wordWidget();
    EXPECT_EQ(widget.kind(), "Words");
    EXPECT_EQ(widget.displayName(), "Từ");
    EXPECT_EQ(widget.families(), (std::vector{WidgetFamily::accessoryInline, WidgetFamily::systemSmall}));

    const TimelineContext medium{.family = WidgetFamily::systemMedium};
    // The placeholder is asked for systemMedium and drawn at systemSmall, giving "placeholder
    // systemMedium in systemSmall". So the context reaches the provider and the drawing family
    // reaches the view, each separately.
    EXPECT_EQ(drawnText(widget.placeholder(medium), WidgetFamily::systemSmall), "placeholder systemMedium in systemSmall");
    EXPECT_EQ(drawnText(widget.snapshot(medium), WidgetFamily::accessoryInline), "snapshot in accessoryInline");

    // The timeline keeps the provider's entries in order with their dates, and its policy compares
    // equal to after(kBase + 2h).
    auto timeline = widget.timeline(medium);
    ASSERT_EQ(timeline.entries.size(), 2u);
    EXPECT_EQ(timeline.entries[0].date, kBase);
    EXPECT_EQ(timeline.entries[1].date, kBase + 1h);
    EXPECT_EQ(drawnText(timeline.entries[1], WidgetFamily::systemMedium), "two in systemMedium");
    EXPECT_EQ(timeline.policy, TimelineReloadPolicy::after(kBase + 2h));
}

// The URLs opened and the intents run, by name, in the order they arrived.
struct Recorded {
    std::vector<std::string> urls;
    std::vector<std::string> intents;
};

// A one-field intent: its only parameter is the text "url", which fromParameters and
// parameterValues map to and from the field. When performed here, its result asks to open that
// URL.
struct PingIntent {
    static constexpr std::string_view name = "PingIntent";
    static constexpr std::string_view title = "Ping";
    static constexpr bool openAppWhenRun = false;
    std::string url;
    static std::vector<intents::IntentParameter> parameters() { return {{"url", "URL", intents::ParameterType::text}}; }
    static PingIntent fromParameters(const intents::ParameterValues& values) { return {std::get<std::string>(values.at("url"))}; }
    intents::ParameterValues parameterValues() const { return {{"url", url}}; }
    intents::IntentResult perform() const { return {.openURL = url}; }
};

ui::View tile() {
    return widgetURL(ui::VStack({ui::Text("word"), IntentButton(intents::AnyIntent::of(PingIntent{"velmarin://rapid"}), ui::Text("Ping"))}),
                     "velmarin://study");
}

// Tapping the button runs its intent through runIntent and opens no URL. Tapping the plain text
// opens the widget URL and runs no intent.
TEST(WidgetActionsTest, ButtonRunsItsIntentAndAnyOtherTapOpensTheWidgetURL) {
    Recorded recorded;
    WidgetActions::Scope scope({.openURL = [&](const std::string& url) { recorded.urls.push_back(url); },
                                .runIntent = [&](const intents::AnyIntent& intent) { recorded.intents.push_back(intent.name()); }});
    ui::Inspector ui{tile()};
    ui.tap("Ping");
    EXPECT_EQ(recorded.intents, std::vector<std::string>{"PingIntent"});
    EXPECT_TRUE(recorded.urls.empty());
    ui.tap("word");
    EXPECT_EQ(recorded.urls, std::vector<std::string>{"velmarin://study"});
    EXPECT_EQ(recorded.intents.size(), 1u);
}

// With no runIntent handler, tapping Ping performs the intent in this process, and its result's
// URL reaches openURL.
TEST(WidgetActionsTest, WithoutAnIntentHandlerTheIntentRunsHereAndItsURLIsOpened) {
    Recorded recorded;
    WidgetActions::Scope scope({.openURL = [&](const std::string& url) { recorded.urls.push_back(url); }});
    ui::Inspector ui{tile()};
    ui.tap("Ping");
    EXPECT_EQ(recorded.urls, std::vector<std::string>{"velmarin://rapid"});
}

// A disabled tile passes neither tap to any handler.
TEST(WidgetActionsTest, ADisabledPreviewTakesNoTap) {
    Recorded recorded;
    WidgetActions::Scope scope({.openURL = [&](const std::string& url) { recorded.urls.push_back(url); },
                                .runIntent = [&](const intents::AnyIntent& intent) { recorded.intents.push_back(intent.name()); }});
    ui::Inspector ui{tile().disabled(true)};
    ui.tap("Ping");
    ui.tap("word");
    EXPECT_TRUE(recorded.urls.empty());
    EXPECT_TRUE(recorded.intents.empty());
}

TEST(WidgetActionsTest, ScopePutsTheEarlierHandlersBack) {
    Recorded outer;
    WidgetActions::Scope first({.openURL = [&](const std::string& url) { outer.urls.push_back(url); }});
    {
        WidgetActions::Scope second({.openURL = [](const std::string&) {}});
        WidgetActions::openURL("velmarin://saved");
    }
    WidgetActions::openURL("velmarin://study");
    EXPECT_EQ(outer.urls, std::vector<std::string>{"velmarin://study"});
}

// The control's view shows a label with the given symbol, and tapping its title sends the intent
// to runIntent.
TEST(ControlConfigurationTest, ItsButtonRunsTheAction) {
    Recorded recorded;
    WidgetActions::Scope scope({.runIntent = [&](const intents::AnyIntent& intent) { recorded.intents.push_back(intent.name()); }});
    StaticControlConfiguration control("app.test.control", intents::AnyIntent::of(PingIntent{"velmarin://rapid"}), "Ping",
                                       "forward.frame.fill");
    ui::Inspector ui{control.view()};
    EXPECT_EQ(ui.find(ui::Kind::label).symbol, "forward.frame.fill");
    ui.tap("Ping");
    EXPECT_EQ(recorded.intents, std::vector<std::string>{"PingIntent"});
}

// A host in this process hears the reload; without one it goes to the file another process watches.
TEST(TimelineReloadsTest, ReachesTheListenerElseTheReloadFile) {
    // The test relies on the reload file under this overridden home not existing beforehand, so
    // the file's absence below means this reload did not write it.
    velmarin::testing::HomeOverride home;
    std::vector<std::string> kinds;
    TimelineReloads::setListener([&](const std::string& kind) { kinds.push_back(kind); });
    // With a listener set, the kind goes to the listener and no reload file is written.
    TimelineReloads::reloadTimelines("Words");
    EXPECT_EQ(kinds, std::vector<std::string>{"Words"});
    EXPECT_FALSE(std::filesystem::exists(platform::defaultWidgetReloadFile()));

    // An empty function clears the listener. The next reload leaves `kinds` unchanged and is
    // counted once for "Words" in the file instead.
    TimelineReloads::setListener({});
    TimelineReloads::reloadTimelines("Words");
    EXPECT_EQ(kinds.size(), 1u);
    auto generations = platform::readWidgetReloads(platform::defaultWidgetReloadFile());
    ASSERT_TRUE(generations);
    EXPECT_EQ(generations->kinds.at("Words"), 1);
}

}  // namespace
