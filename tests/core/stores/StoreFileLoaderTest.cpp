#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "stores/SavedItemsStore.h"
#include "stores/StoreFileLoader.h"

namespace velmarin {
namespace {

namespace vt = velmarin::testing;
using nlohmann::json;
using Outcome = StoreFileLoader::Outcome;

std::vector<std::filesystem::path> asideFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos && !name.ends_with(".count")) aside.push_back(entry.path());
    }
    return aside;
}

// Puts a folder where the file should be (so it cannot be read) and fills every name it could be
// moved aside to over the next minutes (so it cannot be moved either, even by root). The names carry
// the system clock's seconds, which the test cannot set.
struct UnreadableFile {
    std::filesystem::path file;

    explicit UnreadableFile(std::filesystem::path at) : file(std::move(at)) {
        std::filesystem::create_directories(file);
        vt::writeText(file / "inside", "kept");
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
        for (auto second = now - 1; second <= now + 300; ++second) {
            auto blocker = file;
            blocker += ".corrupt-" + std::to_string(second);
            std::filesystem::create_directories(blocker);
            vt::writeText(blocker / "x", "");
        }
    }
    // The file becomes readable, holding `content`.
    void mend(const std::string& content) {
        for (const auto& aside : asideFiles(file.parent_path())) std::filesystem::remove_all(aside);
        std::filesystem::remove_all(file);
        vt::writeText(file, content);
    }
};

TEST(StoreFileLoader, WhatTheFileHoldsDecidesWhatTheStoreTakes) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
        Salvage salvage;
        bool refuse;                          // the store says the document is not its content
        Outcome outcome;
        std::optional<json> taken;            // what the store was handed
        bool setAside;
    };
    const Case cases[] = {
        {"no file", std::nullopt, Salvage::none, false, Outcome::missing, std::nullopt, false},
        {"parsed and taken", "[1,2]", Salvage::none, false, Outcome::taken, json::array({1, 2}), false},
        {"parsed but refused", R"({"a":1})", Salvage::none, true, Outcome::setAside, json{{"a", 1}}, true},
        {"does not parse", "[1,", Salvage::none, false, Outcome::setAside, std::nullopt, true},
        {"cut short, salvaged", "[1,{\"a\":", Salvage::arrayElements, false, Outcome::recovered, json::array({1}), true},
        // A closing brace outside any element is damage to step over, not the end of an element (the
        // reader used to wait on it for ever).
        {"stray brace, salvaged past it", "[1}, 2]", Salvage::arrayElements, false, Outcome::recovered, json::array({1, 2}), true},
        {"not an array, nothing to salvage", "{\"a\":", Salvage::arrayElements, false, Outcome::setAside, std::nullopt, true},
        // A number past a double's range is damage like any other (it ended the program before).
        {"a number out of range", "[1e400]", Salvage::none, false, Outcome::setAside, std::nullopt, true},
        {"a number out of range, salvaged past it", "[1,757382e400,2]", Salvage::arrayElements, false, Outcome::recovered,
         json::array({1, 2}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::TempFolder folder;
        const auto file = folder / "store.json";
        if (c.content) {
            vt::writeText(file, *c.content);
            writeElementCount(file, 7, "test");
        }
        StoreFileLoader loader(file, "test", c.salvage);
        EXPECT_FALSE(loader.write("[]")) << "nothing is written before the file is read";

        std::optional<json> taken;
        auto take = [&](const json& document) -> Expected<void> {
            taken = document;
            if (c.refuse) return fail("decoding", "not mine");
            return {};
        };
        EXPECT_EQ(loader.load(take), c.outcome);
        EXPECT_EQ(taken, c.taken);
        const auto aside = asideFiles(folder.path());
        ASSERT_EQ(aside.size(), c.setAside ? 1u : 0u);
        if (c.setAside) {
            EXPECT_EQ(vt::readText(aside[0]), *c.content) << "the damaged bytes are kept";
            EXPECT_EQ(readElementCount(aside[0]), 7u) << "the count went with its file";
            EXPECT_EQ(readElementCount(file), std::nullopt) << "no count is left for the next file";
        }

        taken.reset();
        EXPECT_EQ(loader.load(take), Outcome::alreadyRead);
        EXPECT_EQ(taken, std::nullopt) << "read once";
        EXPECT_TRUE(loader.isRead());
        EXPECT_TRUE(loader.write("[3]", 1));
        EXPECT_EQ(vt::readText(file), "[3]");
        loader.remove();
        EXPECT_EQ(readElementCount(file), std::nullopt) << "a file removed takes its count";
    }
}

// What a damaged array file lost is told as exactly as it can be known, never as a wrong number: the
// count kept beside it names the elements past a cut, unless it could not be the file's; without one a
// file cut short lost an unknown number.
TEST(StoreFileLoader, ALossIsCountedOnlyAsFarAsItCanBeKnown) {
    std::string whole = "[";
    std::vector<std::size_t> ends;  // where each element ends
    for (int i = 0; i < 10; ++i) {
        if (i > 0) whole += ",";
        whole += json{{"itemKey", "vocab:" + std::to_string(i)}, {"rating", 3}, {"at", 1765360800.25 + i}}.dump();
        ends.push_back(whole.size());
    }
    whole += "]";
    std::string random(3000, '\0');
    std::uint32_t state = 20260101;
    for (char& byte : random) {
        state = state * 1664525u + 1013904223u;
        byte = char(0x80 | (state >> 24));  // never a bracket nor a blank: no array begins
    }
    const std::string cutAt60 = whole.substr(0, (ends[5] + ends[6]) / 2);  // inside the seventh of ten
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> count;  // the count beside the file; none: no count file
        StoreFileRead::Status status;
        std::optional<std::size_t> lost;
        std::size_t kept;
    };
    const Case cases[] = {
        {"random bytes, counted", random, 10, StoreFileRead::Status::setAside, 10, 0},
        {"random bytes, no count", random, std::nullopt, StoreFileRead::Status::setAside, std::nullopt, 0},
        {"a few random bytes and a count they could not hold", random.substr(0, 15), 10, StoreFileRead::Status::setAside,
         std::nullopt, 0},
        {"cut at 60 %, counted", cutAt60, 10, StoreFileRead::Status::recovered, 4, 6},
        {"cut at 60 %, a count of 1000", cutAt60, 1000, StoreFileRead::Status::recovered, std::nullopt, 6},
        {"cut at 60 %, a count smaller than it holds", cutAt60, 3, StoreFileRead::Status::recovered, std::nullopt, 6},
        {"cut after a whole element, no count", whole.substr(0, ends[5]), std::nullopt, StoreFileRead::Status::recovered,
         std::nullopt, 6},
        {"cut after a whole element and its comma, counted", whole.substr(0, ends[5] + 1), 10,
         StoreFileRead::Status::recovered, 4, 6},
        {"cut inside an element, no count", whole.substr(0, ends[5] + 10), std::nullopt, StoreFileRead::Status::recovered,
         std::nullopt, 6},
        {"whole but for one damaged element, no count", whole.substr(0, ends[1]) + ",{\"itemKey\":}" + whole.substr(ends[2]),
         std::nullopt, StoreFileRead::Status::recovered, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::TempFolder folder;
        const auto file = folder / "widget_reviews.json";
        vt::writeText(file, c.text);
        if (c.count) writeElementCount(file, *c.count, "test");
        const StoreFileRead read = readStoreFile(file, "test", Salvage::arrayElements);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.lost, c.lost);
        EXPECT_EQ(read.status == StoreFileRead::Status::recovered ? read.document.size() : 0u, c.kept);
        const auto aside = asideFiles(folder.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readElementCount(aside[0]), c.count) << "the count went with its file";
        EXPECT_EQ(readElementCount(file), std::nullopt);
    }
}

TEST(StoreFileLoader, AFileThatCanBeNeitherReadNorMovedIsTriedAgainAndNeverWrittenOver) {
    vt::TempFolder folder;
    UnreadableFile blocked(folder / "store.json");
    StoreFileLoader loader(blocked.file, "test");
    int takes = 0;
    auto take = [&](const json&) -> Expected<void> {
        ++takes;
        return {};
    };
    EXPECT_EQ(loader.load(take), Outcome::unreadable);
    EXPECT_FALSE(loader.isRead());
    EXPECT_FALSE(loader.write("[]"));
    EXPECT_EQ(vt::readText(blocked.file / "inside"), "kept");

    blocked.mend("[7]");
    EXPECT_EQ(loader.load(take), Outcome::taken) << "the next operation tries the file again";
    EXPECT_EQ(takes, 1);
    EXPECT_TRUE(loader.write("[7,8]"));
}

// A list whose file could not be read at start keeps its changes in memory; once the file reads, its
// records join them and the file is written with both.
TEST(StoreFileLoader, ASyncedListMergesAFileThatBecameReadable) {
    vt::TestRuntime runtime;
    vt::TempFolder folder;
    UnreadableFile blocked(folder / "saved-items.json");
    SavedItemsStore store(folder.path());
    ASSERT_TRUE(store.toggle(SavedItemsStore::Kind::vocab, "1", "一", "", "", "N5"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked.file)) << "nothing written over the unread file";

    blocked.mend(R"([{"kind":"kanji","key":"日","title":"日","subtitle":"","meaning":"","level":"N5","addedAt":"2026-01-01T00:00:00Z"}])");
    ASSERT_TRUE(store.toggle(SavedItemsStore::Kind::grammar, "3", "は", "", "", "N5"));
    EXPECT_TRUE(store.isSaved(SavedItemsStore::Kind::kanji, "日"));
    EXPECT_EQ(store.items().size(), 3u);
    EXPECT_EQ(SavedItemsStore(folder.path()).items().size(), 3u) << "the file holds all three";
}

}  // namespace
}  // namespace velmarin
