/*
 * Tests the explanation cache's file and its limits. Entries are stored as a JSON object keyed by
 * lookup key, each holding its text and createdAt as seconds since 1970. The cache holds at most
 * 200 entries and evicts the least recently used. An oversized file loads whole and is trimmed on
 * the next put, a put made before load is merged with the file, and an undecodable file is moved
 * aside under a ".corrupt-" name.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "ai/ExplainCache.h"
#include "system/DateCoding.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using vt::readText;
using vt::writeText;

namespace {
// Each test gets its own temporary folder and a test clock it can advance; the first test never
// creates the velmarin subfolder, so a put has to make it.
struct Fixture {
    vt::TempFolder folder;
    vt::TestRuntime runtime;
    std::filesystem::path file = folder / "velmarin/explain_cache.json";
    ExplainCache make() { return ExplainCache(file, runtime.clock()); }
};
}  // namespace

TEST(ExplainCache, FileHoldsTextAndSecondsSince1970AndSurvivesARestart) {
    Fixture f;
    {
        auto cache = f.make();
        cache.load();
        cache.put("2|vocab:1", "Dùng khi nói về chó.");
    }
    auto json = nlohmann::json::parse(readText(f.file));
    ASSERT_TRUE(json.is_object());
    ASSERT_EQ(json.size(), 1u);
    const auto& entry = json["2|vocab:1"];
    EXPECT_EQ(entry.size(), 2u);
    EXPECT_EQ(entry["text"], "Dùng khi nói về chó.");
    ASSERT_TRUE(entry["createdAt"].is_number());
    // No time passes between the put and this check, so createdAt must equal the test clock's
    // current time exactly.
    EXPECT_DOUBLE_EQ(entry["createdAt"].get<double>(), platform::secondsSince1970(f.runtime.now()));

    auto again = f.make();
    again.load();
    EXPECT_EQ(again.get("2|vocab:1"), "Dùng khi nói về chó.");
    EXPECT_EQ(again.get("2|vocab:2"), std::nullopt);
}

TEST(ExplainCache, EvictsTheLeastRecentlyUsedBeyond200) {
    Fixture f;
    auto cache = f.make();
    // The keys are put one second apart, so k0 is the oldest and k1 the next.
    for (int i = 0; i < 200; ++i) {
        cache.put("k" + std::to_string(i), "t");
        f.runtime.clock().advance(1s);
    }
    EXPECT_EQ(cache.get("k0"), "t");  // the oldest becomes the newest
    f.runtime.clock().advance(1s);
    cache.put("k0", "replaced");     // same key: nothing evicted
    EXPECT_EQ(cache.count(), 200u);
    cache.put("new", "t");
    EXPECT_EQ(cache.count(), 200u);
    // k0 was read and then replaced, so k1 is now the least recent use, and adding a 201st key
    // drops it.
    EXPECT_EQ(cache.get("k1"), std::nullopt) << "k1 was the least recently used";
    EXPECT_EQ(cache.get("k0"), "replaced");
    EXPECT_EQ(cache.get("new"), "t");
    EXPECT_EQ(nlohmann::json::parse(readText(f.file)).size(), 200u);
}

TEST(ExplainCache, OversizedFileLoadsWholeAndTheNextPutTrims) {
    Fixture f;
    nlohmann::json file = nlohmann::json::object();
    // createdAt rises with i, so k0 to k49 are the 50 oldest; trimming 250 + 1 = 251 entries down
    // to 200 drops 51, which is k0 through k50.
    for (int i = 0; i < 250; ++i) file["k" + std::to_string(i)] = {{"text", "t"}, {"createdAt", 1000.0 + i}};
    writeText(f.file, file.dump());
    auto cache = f.make();
    cache.load();
    EXPECT_EQ(cache.count(), 250u);
    cache.put("new", "t");
    EXPECT_EQ(cache.count(), 200u);
    EXPECT_EQ(cache.get("k50"), std::nullopt);
    EXPECT_EQ(cache.get("k51"), "t");
}

// An explanation stored before the start-up load must neither be lost to the load nor wipe the file.
TEST(ExplainCache, PutBeforeLoadKeepsBothTheFileAndTheNewEntry) {
    Fixture f;
    writeText(f.file, R"({"2|vocab:1":{"text":"cũ","createdAt":1000}})");
    auto cache = f.make();
    // The put comes before load, so load must merge the file's entry rather than replace what is
    // in memory, and the put's write must keep the file's entry.
    cache.put("2|vocab:2", "mới");
    cache.load();
    EXPECT_EQ(cache.get("2|vocab:1"), "cũ");
    EXPECT_EQ(cache.get("2|vocab:2"), "mới");
    auto restarted = f.make();
    restarted.load();
    // A restart finds both entries, so the file that was written also holds the entry that was
    // loaded.
    EXPECT_EQ(restarted.count(), 2u);
}

TEST(ExplainCache, UndecodableFileIsSetAsideAndTheCacheStartsEmpty) {
    const char* contents[] = {
        R"({"2|vocab:1":{"text":"x","createdAt":"2024-01-01T00:00:00Z"}})",  // ISO date, not a number
        "{not json",
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        Fixture f;
        writeText(f.file, content);
        auto cache = f.make();
        cache.load();
        EXPECT_EQ(cache.count(), 0u);
        cache.put("k", "t");
        // The put after the failed load writes a fresh file; exactly one ".corrupt-" file must
        // hold the old bytes unchanged, so the copy set aside is neither lost nor overwritten.
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(f.file.parent_path()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
                ++aside;
                EXPECT_EQ(readText(entry.path()), content);
            }
        EXPECT_EQ(aside, 1);
    }
}
