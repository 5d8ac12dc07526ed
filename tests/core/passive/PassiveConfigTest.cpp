/*
 * Tests PassiveConfigStore's loading and saving of the passive settings in a DefaultsStore, the
 * schedule PassiveSchedule builds from any loaded settings, and NotificationCenter dispatch. Per
 * the rows, load maps wrong types, unreadable text and out-of-range values to the defaults, and
 * never writes back. save writes eight fields and posts the changed notification once.
 */
#include "passive/PassiveConfigStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "passive/PassiveSchedule.h"
#include "system/DateCoding.h"
#include "system/notifications/NotificationCenter.h"

namespace velmarin {
namespace {

PassiveConfig config(bool enabled, std::int64_t interval, std::int64_t start, std::int64_t end, bool hanViet,
                     bool example, bool sound, std::int64_t cap) {
    PassiveConfig c;
    c.enabled = enabled;
    c.intervalSeconds = interval;
    c.startHour = start;
    c.endHour = end;
    c.includeHanViet = hanViet;
    c.includeExample = example;
    c.soundEnabled = sound;
    c.dailyCap = cap;
    return c;
}

TEST(PassiveConfigStore, LoadDecodesOrFallsBackToTheDefaults) {
    const PassiveConfig defaults;
    // The defaults are: enabled, 900 seconds, 8 to 22, han-viet on, example and sound off, 40
    // cards a day.
    EXPECT_EQ(defaults, config(true, 900, 8, 22, true, false, false, 40));
    struct Case { const char* stored; PassiveConfig expected; };
    // When intervalSeconds is absent or null, intervalMinutes is read and multiplied by 60: 30
    // gives 1800 and 2 gives 120. When both are set, intervalSeconds wins. Unknown keys are
    // ignored.
    const Case cases[] = {
        {"{}", defaults},
        {R"({"intervalMinutes":30})", config(true, 1800, 8, 22, true, false, false, 40)},
        {R"({"intervalSeconds":60,"intervalMinutes":30})", config(true, 60, 8, 22, true, false, false, 40)},
        {R"({"intervalSeconds":null,"intervalMinutes":2})", config(true, 120, 8, 22, true, false, false, 40)},
        {R"({"intervalSeconds":0,"startHour":23,"endHour":5})", defaults},  // out of range: the defaults
        {R"({"enabled":"yes","dailyCap":10})", defaults},  // one wrong type fails the whole value
        {R"({"dailyCap":10.5})", defaults},
        {R"({"enabled":false,"extra":1})", config(false, 900, 8, 22, true, false, false, 40)},
        {R"({"intervalMinutes":153722867280912931})", defaults},  // minutes * 60 would overflow
        {R"({"intervalMinutes":-153722867280912931})", defaults},
        {R"({"dailyCap":18446744073709551615})", defaults},
        {R"([1,2])", defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto store = platform::DefaultsStore::inMemory();
        // set stores parsed JSON here, while the later cases use setString, so both stored forms
        // are covered.
        store->set(PassiveConfigStore::key, nlohmann::json::parse(c.stored));
        EXPECT_EQ(PassiveConfigStore::load(*store), c.expected);
    }
    auto empty = platform::DefaultsStore::inMemory();
    EXPECT_EQ(PassiveConfigStore::load(*empty), defaults);
    // A stored string that is not JSON also gives the defaults.
    empty->setString(PassiveConfigStore::key, "not json");
    EXPECT_EQ(PassiveConfigStore::load(*empty), defaults);
    EXPECT_EQ(empty->string(PassiveConfigStore::key), "not json") << "nothing is rewritten by a load";
}

// Each stored setting is read into the range the settings screen offers (interval 10 s to 2 h, hours
// 0 to 23 with the start before the end, 10 to 200 cards a day), else taken as its default, so no
// stored value, however it came there, silences the card notifications or stalls the scheduling.
TEST(PassiveConfigStore, AnyStoredSettingGivesAWorkingSchedule) {
    struct Case { const char* stored; std::int64_t interval, start, end, cap; };
    // Only the four ranged fields vary between rows; enabled, han-viet, example and sound stay at
    // their defaults.
    const Case cases[] = {
        {R"({"startHour":-100000000,"endHour":22,"intervalSeconds":1})", 900, 8, 22, 40},
        {R"({"startHour":9223372036854775807,"endHour":-9223372036854775808})", 900, 8, 22, 40},
        {R"({"intervalSeconds":9223372036854775807,"dailyCap":9223372036854775807})", 900, 8, 22, 40},
        {R"({"intervalSeconds":-900,"dailyCap":-1})", 900, 8, 22, 40},
        {R"({"intervalSeconds":0,"dailyCap":0})", 900, 8, 22, 40},
        {R"({"intervalSeconds":NaN})", 900, 8, 22, 40},  // not JSON: the defaults
        {R"({"intervalSeconds":1e999})", 900, 8, 22, 40},
        {R"({"startHour":23,"endHour":5})", 900, 8, 22, 40},  // start after end: the default window
        {R"({"startHour":12,"endHour":12})", 900, 8, 22, 40},
        {R"({"startHour":24,"endHour":30})", 900, 8, 22, 40},
        {R"({"startHour":0,"endHour":23,"intervalSeconds":10,"dailyCap":200})", 10, 0, 23, 200},  // the edges stay
        {R"({"startHour":6,"endHour":7,"intervalSeconds":7200,"dailyCap":10})", 7200, 6, 7, 10},
        {R"({"intervalSeconds":7201,"dailyCap":201,"startHour":-1})", 900, 8, 22, 40},
        {R"({"intervalSeconds":9,"dailyCap":9})", 900, 8, 22, 40},
    };
    // A fixed start instant and the UTC calendar keep the schedule independent of the machine's
    // clock and zone.
    const auto from = platform::parseIso8601("2026-03-10T10:07:00Z", platform::Fraction::without);
    ASSERT_TRUE(from);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto store = platform::DefaultsStore::inMemory();
        store->setString(PassiveConfigStore::key, c.stored);
        const PassiveConfig loaded = PassiveConfigStore::load(*store);
        EXPECT_EQ(loaded, config(true, c.interval, c.start, c.end, true, false, false, c.cap));
        // Asks for up to 64 times. They must be non-empty, after the start instant and strictly
        // increasing.
        const auto times = PassiveSchedule::times(loaded, *from, 64, platform::Calendar::utc());
        ASSERT_FALSE(times.empty());
        EXPECT_GT(times.front(), *from);
        for (std::size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]);
    }
}

TEST(PassiveConfigStore, SaveWritesTheEightFieldsAndPostsOnce) {
    auto store = platform::DefaultsStore::inMemory();
    // An intervalMinutes key is stored first, so the size check shows that save replaces the
    // object instead of merging into it.
    store->set(PassiveConfigStore::key, nlohmann::json{{"intervalMinutes", 5}});
    int posted = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observer expects no userInfo and counts the posts it receives.
    const auto id = center.addObserver(PassiveConfigStore::changedNotification, [&](const platform::Notification& n) {
        EXPECT_TRUE(n.userInfo.is_null());
        ++posted;
    });
    const PassiveConfig edited = config(false, 45, 6, 21, false, true, true, 200);
    PassiveConfigStore::save(edited, *store);
    // Removed before the checks, so later posts in the process cannot reach the captured locals.
    center.removeObserver(id);
    EXPECT_EQ(posted, 1);
    const auto stored = store->value(PassiveConfigStore::key);
    ASSERT_TRUE(stored && stored->is_object());
    EXPECT_EQ(stored->size(), 8u);
    EXPECT_FALSE(stored->contains("intervalMinutes"));
    EXPECT_EQ(PassiveConfigStore::load(*store), edited);
    // dump prints the keys sorted, as nlohmann::json's default object map orders them, so this
    // string is stable.
    EXPECT_EQ(PassiveConfig().toJson().dump(),
              R"({"dailyCap":40,"enabled":true,"endHour":22,"includeExample":false,"includeHanViet":true,"intervalSeconds":900,"soundEnabled":false,"startHour":8})");
}

TEST(NotificationCenter, ObserversOfANameInOrderAndRemovedOnesNotAtAll) {
    // A local center, so no other observer in the process interferes.
    platform::NotificationCenter center;
    std::vector<std::string> heard;
    std::uint64_t second = 0;
    center.addObserver("a", [&](const platform::Notification& n) {
        heard.push_back("first " + n.userInfo.value("k", ""));
        // second is captured by reference; it is assigned after this observer is added and before
        // the post.
        center.removeObserver(second);  // removed during the post: not called by it
    });
    second = center.addObserver("a", [&](const platform::Notification&) { heard.push_back("second"); });
    center.addObserver("b", [&](const platform::Notification&) { heard.push_back("other name"); });
    center.post("a", {{"k", "v"}});
    // Only the first observer runs: the second was removed mid-post, and the b observer listens to
    // a different name.
    EXPECT_EQ(heard, std::vector<std::string>{"first v"});
}

}  // namespace
}  // namespace velmarin
