/*
 * Checks that a file-backed search index applies index and delete requests in the order they were
 * handed over. It also checks that it writes them to a JSON file that readSearchIndex reads back,
 * and that it picks that file up again when reopened. Requests run asynchronously, so each check
 * first calls waitUntilDone or lets the destructor finish the queued work. Further tests cover an
 * unreadable file being renamed aside while the index starts empty, and empty, very long or
 * non-UTF-8 texts surviving the round trip. The last test checks that matchesSearch and
 * foldedForSearch ignore case, accents and width while treating pattern characters literally.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "system/search/FileSearchIndex.h"
#include "system/search/SearchText.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using platform::FileSearchIndex;
using platform::SearchableItem;
using vt::TempFolder;

namespace {
// Every item gets description "d" and the single keyword "k", so a test varies only the id, the
// domain and sometimes the title.
SearchableItem item(std::string id, std::string domain, std::string title = "t") {
    return {std::move(id), std::move(domain), platform::kContentTypeText, std::move(title), "d", {"k"}};
}

// Returns the stored identifiers in file order; a failed read is recorded as a test failure with
// its message and yields an empty list, so the comparison fails instead of dereferencing an error.
std::vector<std::string> ids(const std::filesystem::path& file) {
    auto read = platform::readSearchIndex(file);
    EXPECT_TRUE(read) << (read ? "" : read.error().message);
    std::vector<std::string> out;
    if (read)
        for (const auto& entry : *read) out.push_back(entry.uniqueIdentifier);
    return out;
}
}  // namespace

// Trace: vocab:1 and x:1 are stored, deleting domain a.saved drops vocab:1, then vocab:2 is added
// and x:1 is replaced; x:1 keeps first place with its new title, so the file holds {x:1, vocab:2}.
TEST(FileSearchIndex, CarriesOutRequestsInTheOrderHandedOver) {
    TempFolder folder;
    const auto file = folder / "search_index.json";
    {
        FileSearchIndex index(file);
        index.indexItems({item("vocab:1", "a.saved"), item("x:1", "other")});
        // deleteItems takes domain names, not identifiers: every item of a.saved goes.
        index.deleteItems({"a.saved"});
        index.indexItems({item("vocab:2", "a.saved"), item("x:1", "other", "replaced")});
        index.waitUntilDone();
        EXPECT_EQ(ids(file), (std::vector<std::string>{"x:1", "vocab:2"}));
        EXPECT_EQ(platform::readSearchIndex(file)->at(0).title, "replaced");
        // Queued without waitUntilDone; the check after the scope passes only if destruction runs
        // this deletion before returning.
        index.deleteItems({"a.saved"});
    }  // the destructor carries out what was handed over
    EXPECT_EQ(ids(file), (std::vector<std::string>{"x:1"}));
    // A new index on the same path starts from the stored entries, so the next item lands after
    // x:1.
    FileSearchIndex reopened(file);
    reopened.indexItems({item("vocab:3", "a.saved")});
    reopened.waitUntilDone();
    EXPECT_EQ(ids(file), (std::vector<std::string>{"x:1", "vocab:3"})) << "the file is read back, not forgotten";
}

TEST(FileSearchIndex, AnUnreadableFileIsSetAsideAndTheIndexStartsEmpty) {
    // Not JSON, an object instead of an array, an id of the wrong type, and an array whose entry
    // readSearchIndex still refuses.
    for (const char* bad : {"not json", "{}", "[{\"id\": 1}]", "[{\"id\":\"a\",\"domain\":\"d\"}]"}) {
        SCOPED_TRACE(bad);
        TempFolder folder;
        const auto file = folder / "search_index.json";
        vt::writeText(file, bad);
        // Precondition for the rest of the loop: each content really is unreadable, so the index
        // must set the file aside rather than load it.
        EXPECT_FALSE(platform::readSearchIndex(file));
        FileSearchIndex index(file);
        index.indexItems({item("vocab:1", "a.saved")});
        index.waitUntilDone();
        EXPECT_EQ(ids(file), std::vector<std::string>{"vocab:1"});
        // Exactly one file with the corrupt- prefix holding the original bytes shows the bad file
        // was moved aside once, unchanged, not overwritten.
        int asides = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().starts_with("search_index.json.corrupt-") && vt::readText(entry.path()) == bad)
                ++asides;
        EXPECT_EQ(asides, 1);
    }
}

TEST(FileSearchIndex, KeepsEmptyLongAndBrokenTexts) {
    TempFolder folder;
    const auto file = folder / "search_index.json";
    const std::string longText(200'000, 'a');
    FileSearchIndex index(file);
    // An item with an empty id suffix and empty fields, one with 200,000-character fields, and one
    // whose title holds a byte that is not UTF-8.
    index.indexItems({{"vocab:", "a.saved", platform::kContentTypeText, "", "", {}},
                      {"vocab:long", "a.saved", platform::kContentTypeText, longText, longText, {longText}},
                      {"vocab:bad", "a.saved", platform::kContentTypeText, "m\xE8o", "", {}}});
    index.waitUntilDone();
    auto read = platform::readSearchIndex(file);
    ASSERT_TRUE(read);
    // None of the three is dropped and their order is kept.
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ((*read)[1].title, longText);
    EXPECT_EQ((*read)[2].title, "m\xEF\xBF\xBDo") << "a byte that is not UTF-8 is written as U+FFFD, not lost with the file";
}

TEST(SearchText, MatchesIgnoringCaseAccentsAndWidthButNotPatterns) {
    const SearchableItem cat{"vocab:42", "app.velmarin.saved", platform::kContentTypeText, "猫", "ねこ · con mèo",
                             {"猫", "42", "ねこ", "con mèo", "Từ vựng"}};
    const SearchableItem star{"grammar:1", "app.velmarin.saved", platform::kContentTypeText, "a*b [x] (y)?", "Đi đâu", {}};
    struct Case {
        const char* query;
        const SearchableItem& item;
        bool matches;
    };
    // A query matches only where, after folding case, accents and width, it occurs in the title,
    // details or keywords. Hiragana and katakana stay distinct ("ネコ" misses "ねこ"), and ".", "*"
    // and "?" are literal, so "c.n" misses "con" while "a*b" hits. Empty or blank queries match
    // nothing.
    const Case cases[] = {
        {"MEO", cat, true},         {"con meo", cat, true},     {"Tu Vung", cat, true},   {"TỪ VỰNG", cat, true},
        {"ねこ", cat, true},        {"ネコ", cat, false},       {"猫", cat, true},        {"42", cat, true},
        {"が", cat, false},         {"c.n", cat, false},        {"c*", cat, false},       {"con m?o", cat, false},
        {"", cat, false},           {"   ", cat, false},        {"a*b", star, true},      {"[x]", star, true},
        {"(y)?", star, true},       {"a.b", star, false},       {"di dau", star, true},   {"ĐI", star, true},
        // Full-width letters and the ideographic space, as a Japanese keyboard types them.
        {"ｍｅｏ", cat, true},      {"ＭＥＯ", cat, true},      {"ｃｏｎ　ｍèｏ", cat, true}, {"４２", cat, true},
        {"ｄｉ　ｄａｕ", star, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(platform::matchesSearch(c.item, c.query), c.matches);
    }
    EXPECT_NE(platform::foldedForSearch("が"), platform::foldedForSearch("か")) << "voicing marks are no accents";
    EXPECT_EQ(platform::foldedForSearch("ｶﾞｯｺｳ"), platform::foldedForSearch("ガッコウ")) << "half-width kana";
    EXPECT_EQ(platform::foldedForSearch("ｎｕｉ"), platform::foldedForSearch("núi"));
}
