/*
 * Tests for ReviewCache, a store of study cards keyed by itemKey and kept as one JSON array file.
 * Each change writes the whole file, and a fresh instance on the same path shows what reached
 * disk. Several checks read from a fresh instance without calling load and still get the file's
 * cards. An unreadable file is moved aside under a .corrupt- name, one bad element drops only
 * itself, and cards saved before load are merged with the file's cards.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Cards.h"
#include "TempFolder.h"
#include "models/JsonCoder.h"
#include "stores/ReviewCache.h"
#include "system/AppPaths.h"
#include "system/DateCoding.h"

namespace velmarin {
namespace {

using nlohmann::json;
using testing::readText;
using testing::TempFolder;
using testing::writeText;

// Builds a kanji card with a fixed new memory state. Tests use stability to tell apart copies that
// share a key.
Card cardFor(const std::string& key, double stability = 1) {
    Card card = testing::makeCard(key, "日", "mặt trời", "N5", CardKind::kanji);
    card.memory = MemoryState::newState(platform::fromSecondsSince1970(1768467600));
    card.memory.stability = stability;
    return card;
}

// Lists the names of files in the folder that contain .corrupt-, the mark of a file moved aside.
std::vector<std::string> cacheAsideFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

class ReviewCacheTest : public ::testing::Test {
protected:
    TempFolder folder_;
    // The nested folder does not exist yet, so the first write must create the missing parent
    // folders.
    std::filesystem::path file_ = folder_ / "nested" / "review_cache.json";
};

TEST_F(ReviewCacheTest, DefaultLocationIsTheAppFolder) {
    testing::HomeOverride home;
    ReviewCache cache;
    // Without a path, the cache uses review_cache.json in the app folder.
    EXPECT_EQ(cache.file(), platform::AppPaths::appFolder() / "review_cache.json");
    EXPECT_FALSE(std::filesystem::exists(cache.file().parent_path())) << "construction touches nothing";
}

TEST_F(ReviewCacheTest, NoFileLoadsEmpty) {
    ReviewCache cache(file_);
    // With no file, load gives an empty cache and does not create the file.
    cache.load();
    EXPECT_TRUE(cache.allCards().empty());
    EXPECT_TRUE(cache.snapshot().empty());
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(ReviewCacheTest, SaveReplacesByKeyAndSurvivesARestart) {
    {
        ReviewCache cache(file_);
        // Saving a key that is already present replaces its card, so two keys remain and the file
        // has two elements.
        cache.save(cardFor("kanji:日", 1));
        cache.save(cardFor("kanji:月", 2));
        cache.save(cardFor("kanji:日", 3));
        EXPECT_EQ(cache.count(), 2u);
    }
    auto document = json::parse(readText(file_));
    ASSERT_TRUE(document.is_array());
    EXPECT_EQ(document.size(), 2u);

    ReviewCache reopened(file_);
    reopened.load();
    EXPECT_EQ(reopened.memory("kanji:日")->stability, 3);
    EXPECT_EQ(reopened.memory("kanji:月")->stability, 2);
    // A key that was never saved gives nullopt.
    EXPECT_EQ(reopened.memory("kanji:星"), std::nullopt);
    EXPECT_EQ(reopened.snapshot().size(), 2u);
}

TEST_F(ReviewCacheTest, DatesAreSecondsSince1970WithFractions) {
    ReviewCache cache(file_);
    Card card = cardFor("vocab:1");
    // A due time 1.5 s after 1970 checks that the fraction survives both in the file and when it
    // is read back.
    card.memory.due = platform::fromSecondsSince1970(1.5);
    cache.save(card);
    auto document = json::parse(readText(file_));
    EXPECT_EQ(document[0]["memory"]["due"], 1.5);
    ReviewCache reopened(file_);
    EXPECT_EQ(reopened.memory("vocab:1")->due, platform::fromSecondsSince1970(1.5));
}

TEST_F(ReviewCacheTest, UpdateMemoryOnlyForCachedCards) {
    ReviewCache cache(file_);
    MemoryState memory = cardFor("x").memory;
    memory.reps = 7;
    // updateMemory on an absent key neither adds a card nor writes the file.
    cache.updateMemory("vocab:unknown", memory);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file_)) << "an unknown key writes nothing";

    cache.save(cardFor("vocab:1"));
    // Only the memory changes, and the card's other fields, such as meaning, are kept.
    cache.updateMemory("vocab:1", memory);
    EXPECT_EQ(cache.allCards().front().memory.reps, 7);
    EXPECT_EQ(cache.allCards().front().meaning, "mặt trời");
    // A temporary instance reads the file to confirm that updateMemory wrote it.
    EXPECT_EQ(ReviewCache(file_).memory("vocab:1")->reps, 7);
}

TEST_F(ReviewCacheTest, GlossesHoldOnlyCardsWithOneAndAreReadFromTheFile) {
    {
        ReviewCache cache(file_);
        Card glossed = cardFor("vocab:2");
        glossed.glossI18n = {{"en", "sun"}, {"vi", "mặt trời"}};
        cache.save(glossed);
        cache.save(cardFor("vocab:1"));
    }
    ReviewCache reopened(file_);
    using Table = std::map<std::string, std::map<std::string, std::string>>;
    // glosses maps each item key to its language-to-text table, read from the file by a new
    // instance, and leaves out cards whose table is empty.
    EXPECT_EQ(reopened.glosses(), (Table{{"vocab:2", {{"en", "sun"}, {"vi", "mặt trời"}}}}));
}

TEST_F(ReviewCacheTest, RemoveWritesEvenWhenNothingWasCached) {
    ReviewCache cache(file_);
    // remove writes the file even for an absent key, which leaves an empty array when nothing was
    // cached.
    cache.remove("vocab:none");
    EXPECT_EQ(json::parse(readText(file_)), json::array());
    cache.save(cardFor("vocab:1"));
    cache.remove("vocab:1");
    EXPECT_EQ(json::parse(readText(file_)), json::array());
}

TEST_F(ReviewCacheTest, ClearDeletesTheFile) {
    ReviewCache cache(file_);
    cache.clear();  // no file: nothing to report
    cache.save(cardFor("vocab:1"));
    ASSERT_TRUE(std::filesystem::exists(file_));
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(ReviewCacheTest, OneBadElementLosesOnlyThatElement) {
    // The bad element is a valid card with glossI18n removed, which is enough to make that element
    // fail to decode.
    json good1 = json::parse(*JsonCoder::review().encode(cardFor("vocab:1")));
    json good2 = json::parse(*JsonCoder::review().encode(cardFor("vocab:2")));
    json bad = good1;
    bad["itemKey"] = "vocab:bad";
    bad.erase("glossI18n");
    writeText(file_, json::array({good1, bad, good2}).dump());

    ReviewCache cache(file_);
    cache.load();
    // The two good elements on either side of the bad one still load.
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_TRUE(cache.memory("vocab:1"));
    EXPECT_TRUE(cache.memory("vocab:2"));
}

TEST_F(ReviewCacheTest, UnreadableFileIsMovedAsideNotOverwritten) {
    // Three unreadable forms are tried: an empty file, an object instead of an array, and JSON cut
    // off in the middle of a value.
    for (const char* content : {"", "{\"not\":\"an array\"}", "[{\"itemKey\": tru"}) {
        SCOPED_TRACE(content);
        TempFolder folder;
        auto file = folder / "review_cache.json";
        writeText(file, content);
        ReviewCache cache(file);
        cache.load();
        EXPECT_EQ(cache.count(), 0u);
        auto aside = cacheAsideFiles(folder.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readText(folder / aside[0]), content) << "the unreadable bytes are kept";

        // A later save writes a new file, while the set-aside copy keeps its original bytes.
        cache.save(cardFor("vocab:new"));
        EXPECT_EQ(ReviewCache(file).count(), 1u);
        EXPECT_EQ(readText(folder / aside[0]), content);
    }
}

TEST_F(ReviewCacheTest, CardsSavedBeforeTheLoadAreKept) {
    {
        ReviewCache earlier(file_);
        earlier.save(cardFor("vocab:old", 5));
        earlier.save(cardFor("vocab:both", 1));
    }
    ReviewCache cache(file_);
    cache.save(cardFor("vocab:both", 9));  // a rating recorded before the start-up load ran
    cache.save(cardFor("vocab:fresh", 2));
    // load merges the two sources. The file's vocab:old joins the cache, and for vocab:both the
    // card saved in memory wins over the file's copy.
    cache.load();
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_EQ(cache.memory("vocab:old")->stability, 5);
    EXPECT_EQ(cache.memory("vocab:both")->stability, 9);
    EXPECT_EQ(ReviewCache(file_).count(), 3u) << "the file holds the merge too";
}

TEST_F(ReviewCacheTest, DuplicateKeysInAFileKeepTheLaterCopy) {
    json first = json::parse(*JsonCoder::review().encode(cardFor("vocab:1", 1)));
    json second = json::parse(*JsonCoder::review().encode(cardFor("vocab:1", 2)));
    // Of two elements with the same key, the later one in the array wins and only one card is
    // kept.
    writeText(file_, json::array({first, second}).dump());
    ReviewCache cache(file_);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.memory("vocab:1")->stability, 2);
}

TEST_F(ReviewCacheTest, ConcurrentSavesAreSerialised) {
    ReviewCache cache(file_);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            // Four threads each save ten distinct keys, 0 to 39 in all, on one instance. All 40 in
            // memory and in the file show that no save was lost.
            for (int i = 0; i < 10; ++i) cache.save(cardFor("vocab:" + std::to_string(t * 10 + i)));
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(cache.count(), 40u);
    EXPECT_EQ(ReviewCache(file_).count(), 40u);
}

}  // namespace
}  // namespace velmarin
