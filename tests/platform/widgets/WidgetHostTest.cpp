/*
 * Tests WidgetHost, which asks each configured widget's provider for a timeline, shows the entry
 * whose date has come, and asks again when the timeline's reload policy says so. All timing
 * follows the test runtime's clock, so runtime.advance moves the shown entries. ScriptedProvider
 * numbers its timelines and their entries, so a shown text such as "2.1" tells which timeline and
 * which entry is on screen. The fixture builds a host over two kinds, "Words" and "Other", and
 * each kind has its own Script. The last tests put a host under WidgetBoard and tap through
 * ui::Inspector.
 */
#include "widgets/WidgetHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>

#include "TestRuntime.h"
#include "runtime/MainActor.h"
#include "ui/Inspector.h"
#include "ui/Views.h"
#include "widgets/WidgetActions.h"
#include "widgets/WidgetBoard.h"

using namespace velmarin;
using namespace velmarin::widgets;
using namespace std::chrono_literals;
namespace vt = velmarin::testing;

namespace {

// The entry type: the date from which it is current, and the text that gets drawn.
struct Word {
    runtime::WallTime date;
    std::string text;
};

// Answers timeline number n (from 1) as entries "n.0", "n.1", … half an hour apart from now.
struct Script {
    // Number of entries in each timeline; zero gives an empty timeline.
    std::size_t entries = 3;
    TimelineReloadPolicy::Kind policy = TimelineReloadPolicy::Kind::atEnd;
    runtime::Duration afterDelay = 2h;  // for `after`
    // Counts getTimeline calls, and each new count becomes the timeline's number n. The host and
    // the test share it through the shared_ptr, so the test can see how often the host asked.
    int timelines = 0;
};

struct ScriptedProvider {
    using Entry = Word;
    std::shared_ptr<Script> script;
    // Dates are read from the main actor's clock at the time of the call, so a timeline asked for
    // later starts later.
    static runtime::WallTime now() { return runtime::MainActor::clock().wallNow(); }
    Word placeholder(const TimelineContext&) const { return {now(), "placeholder"}; }
    void getSnapshot(const TimelineContext&, const std::function<void(Word)>& done) const { done({now(), "snapshot"}); }
    void getTimeline(const TimelineContext&, const std::function<void(Timeline<Word>)>& done) const {
        // Pre-increment makes the first timeline number 1.
        const int n = ++script->timelines;
        Timeline<Word> timeline;
        for (std::size_t i = 0; i < script->entries; ++i)
            timeline.entries.push_back({now() + i * 30min, std::to_string(n) + "." + std::to_string(i)});
        // The after-date is set for every policy kind; only the `after` test varies it.
        timeline.policy = {script->policy, now() + script->afterDelay};
        done(std::move(timeline));
    }
};

// Both kinds draw a Button with the entry's text, which is what shown() reads. Words supports
// systemSmall and Other supports accessoryInline.
std::vector<BundleMember> bundle(const std::shared_ptr<Script>& script, const std::shared_ptr<Script>& other) {
    auto word = [](const Word& entry, WidgetFamily) { return ui::Button(entry.text, [] {}); };
    return {StaticConfiguration("Words", ScriptedProvider{script}, word).supportedFamilies({WidgetFamily::systemSmall}),
            StaticConfiguration("Other", ScriptedProvider{other}, word).supportedFamilies({WidgetFamily::accessoryInline})};
}

struct WidgetHostTest : ::testing::Test {
    vt::TestRuntime runtime;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<Script> other = std::make_shared<Script>();
    std::unique_ptr<WidgetHost> host;

    void start() {
        // The host is built only here, so a test can change `script` and `other` before start.
        host = std::make_unique<WidgetHost>(bundle(script, other));
        host->start();
    }
    // Draws the placement's current entry at systemSmall whatever its own family, and returns the
    // first text of the first view found. The tests use placement 0 for Words and 1 for Other;
    // placed().at throws when the index is out of range.
    std::string shown(std::size_t placement = 0) {
        ui::Inspector ui{host->placed().at(placement).entry.draw(WidgetFamily::systemSmall)};
        return ui.texts(*ui.all().front()).front();
    }
};

// The advances add up to 0, 29, 30, 60, 89, 90 and 120 min. "1.2" is dated +60 and keeps the
// screen for a further 30 min. At 90 the atEnd policy brings timeline 2, whose "2.0" is dated 90
// and "2.1" is dated 120.
TEST_F(WidgetHostTest, ShowsEachEntryWhenItsDateComesAndAsksAgainAtTheEnd) {
    start();
    struct Step {
        runtime::Duration advance;
        std::string shown;
    } steps[] = {
        {0min, "1.0"}, {29min, "1.0"}, {1min, "1.1"}, {30min, "1.2"},
        // The last entry is shown as long as the one before it, then a new timeline starts.
        {29min, "1.2"}, {1min, "2.0"}, {30min, "2.1"},
    };
    for (const auto& step : steps) {
        runtime.advance(step.advance);
        // The message prints this step's advance, not the total time elapsed.
        EXPECT_EQ(shown(), step.shown) << "after " << std::chrono::duration_cast<std::chrono::minutes>(step.advance).count();
    }
    EXPECT_EQ(script->timelines, 2);
}

// At 30 min both kinds show "1.1". Reloading Words asks for a new timeline whose first entry is
// dated now, so Words shows "2.0" while Other stays on "1.1".
TEST_F(WidgetHostTest, AReloadOfAKindReplacesOnlyThatKindsTimeline) {
    start();
    runtime.advance(30min);
    host->reloadKind("Words");
    EXPECT_EQ(shown(0), "2.0");
    EXPECT_EQ(shown(1), "1.1");
    EXPECT_EQ(script->timelines, 2);
    EXPECT_EQ(other->timelines, 1);
    // An unknown kind asks no provider, so the total stays at three.
    host->reloadKind("Nobody");
    EXPECT_EQ(script->timelines + other->timelines, 3);
    // The replaced timeline's timers are gone: only the new one moves on.
    runtime.advance(30min);
    EXPECT_EQ(shown(0), "2.1");
}

// Words reloads at +45 min, before its last entry at +60, so it shows "2.0". Other never reloads,
// so after 24 h it still shows its last entry from its only timeline.
TEST_F(WidgetHostTest, PoliciesAfterAndNever) {
    script->policy = TimelineReloadPolicy::Kind::after;
    script->afterDelay = 45min;  // before the last entry
    other->policy = TimelineReloadPolicy::Kind::never;
    start();
    runtime.advance(45min);
    EXPECT_EQ(shown(0), "2.0");
    runtime.advance(24h);
    EXPECT_EQ(shown(1), "1.2");
    EXPECT_EQ(other->timelines, 1);
}

// A single entry dated now leaves a timeline with nothing to come, yet the next request waits
// until 5 min: at 4 min there is still one request, and at 5 min there are two.
TEST_F(WidgetHostTest, ATimelineThatRunsOutAtOnceIsNotAskedForAgainSoonerThanFiveMinutes) {
    script->entries = 1;
    start();
    runtime.advance(4min);
    EXPECT_EQ(script->timelines, 1);
    runtime.advance(1min);
    EXPECT_EQ(script->timelines, 2);
}

// Words gets an empty timeline, so its placement is flagged as a preview and draws the provider's
// placeholder. Other has entries and is not a preview.
TEST_F(WidgetHostTest, AnEmptyTimelineShowsThePlaceholderAsAPreview) {
    script->entries = 0;
    start();
    auto placed = host->placed();
    EXPECT_TRUE(placed[0].preview);
    EXPECT_EQ(shown(0), "placeholder");
    EXPECT_FALSE(placed[1].preview);
}

// The board gives the placed widget the id "Words/systemSmall" and its preview the id
// "preview/Words/systemSmall". The preview shows the snapshot and takes no tap; the placed "1.0"
// counts one tap. The board follows the timeline: after 30 min it shows "1.1".
TEST_F(WidgetHostTest, TheBoardTakesTapsOnPlacedWidgetsButNotOnPreviews) {
    int taps = 0;
    auto tapping = [&taps](const Word& entry, WidgetFamily) { return ui::Button(entry.text, [&taps] { ++taps; }); };
    auto counted = std::make_shared<Script>();
    WidgetHost board({StaticConfiguration("Words", ScriptedProvider{counted}, tapping).supportedFamilies({WidgetFamily::systemSmall})});
    board.start();
    // WidgetBoard holds a raw pointer to `board`, which is declared first and so outlives the
    // inspector.
    ui::Inspector ui{WidgetBoard{.host = &board}};
    EXPECT_TRUE(ui.hasId("Words/systemSmall"));
    EXPECT_TRUE(ui.hasId("preview/Words/systemSmall"));
    ui.tap("snapshot");
    EXPECT_EQ(taps, 0);
    ui.tap("1.0");
    EXPECT_EQ(taps, 1);
    runtime.advance(30min);
    EXPECT_TRUE(ui.hasText("1.1"));
}

// The board speaks to the learner: each family is named in Vietnamese under the widget and its
// preview, and no family's code name shows (it stays in the identifiers).
TEST_F(WidgetHostTest, TheBoardLabelsEachFamilyInVietnamese) {
    // All seven families, so that each gets its own label.
    const WidgetFamily families[] = {WidgetFamily::systemSmall,       WidgetFamily::systemMedium,         WidgetFamily::systemLarge,
                                     WidgetFamily::systemExtraLarge,  WidgetFamily::accessoryCircular,    WidgetFamily::accessoryRectangular,
                                     WidgetFamily::accessoryInline};
    auto word = [](const Word& entry, WidgetFamily) { return ui::Text(entry.text); };
    WidgetHost board({StaticConfiguration("Words", ScriptedProvider{script}, word)
                          .supportedFamilies(std::vector<WidgetFamily>(std::begin(families), std::end(families)))});
    board.start();
    ui::Inspector ui{WidgetBoard{.host = &board}};
    std::set<std::string_view> labels;
    for (WidgetFamily family : families) {
        // familyName is the code name used in ids, and familyLabel is the shown label; the checks
        // below need the two to differ.
        const std::string name(familyName(family));
        SCOPED_TRACE(name);
        EXPECT_TRUE(ui.hasId("Words/" + name)) << "the identifier keeps the code name";
        EXPECT_FALSE(ui.hasText(name));
        // Each label must appear exactly twice: once under the widget and once under its preview.
        EXPECT_EQ(ui.findAllText(std::string(familyLabel(family))).size(), 2u) << "under the widget and under its preview";
        labels.insert(familyLabel(family));
    }
    // The set drops duplicates, so a size of seven shows that no two families share a label.
    EXPECT_EQ(labels.size(), std::size(families)) << "each family its own label";
}

}  // namespace
