/*
 * These tests check how saved items become entries in the platform's searchable index.
 * searchableItem maps one item to an entry with an identifier built from kind and key, a fixed
 * domain and content type, a description joined from subtitle, meaning and note, and keywords that
 * end with the kind's label. reindexSaved deletes the domain and then indexes the whole list,
 * while clearSaved only deletes it. The last test connects a SavedItemsStore to reindexSaved over
 * a file-backed index and checks what search finds after each toggle.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "spotlight/SpotlightIndexer.h"
#include "system/search/FileSearchIndex.h"
#include "system/search/SearchText.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using Item = SavedItemsStore::Item;
using Kind = SavedItemsStore::Kind;
using Request = platform::RecordingSearchableIndex::Request;

namespace {
Item saved(Kind kind, std::string key, std::string title, std::string subtitle, std::string meaning,
           std::optional<std::string> note = std::nullopt) {
    // The level is always "N5" and the trailing field is always empty.
    return Item{kind, std::move(key), std::move(title), std::move(subtitle), std::move(meaning), "N5", std::move(note), {}};
}
}  // namespace

TEST(SpotlightIndexer, BuildsOneSearchableItemPerSavedItem) {
    struct Case {
        const char* name;
        Item item;
        const char* identifier;
        const char* description;
        std::vector<std::string> keywords;
    };
    // Empty subtitle or note parts are left out of the " · " join and out of the keywords; equal
    // title and key (the kanji case) are both kept.
    const Case cases[] = {
        {"vocabulary without a note", saved(Kind::vocab, "42", "猫", "ねこ", "con mèo"), "vocab:42", "ねこ · con mèo",
         {"猫", "42", "ねこ", "con mèo", "Từ vựng"}},
        {"grammar with an empty subtitle and a note", saved(Kind::grammar, "g7", "〜たい", "", "muốn", "dùng với động từ"),
         "grammar:g7", "muốn · dùng với động từ", {"〜たい", "g7", "muốn", "dùng với động từ", "Ngữ pháp"}},
        {"kanji with an empty note", saved(Kind::kanji, "日", "日", "にち", "mặt trời", ""), "kanji:日", "にち · mặt trời",
         {"日", "日", "にち", "mặt trời", "Kanji"}},
        {"every text empty", saved(Kind::vocab, "", "", "", ""), "vocab:", "", {"Từ vựng"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = SpotlightIndexer::searchableItem(c.item);
        EXPECT_EQ(item.uniqueIdentifier, c.identifier);
        EXPECT_EQ(item.domainIdentifier, "app.velmarin.saved");
        EXPECT_EQ(item.contentType, "public.text");
        EXPECT_EQ(item.title, c.item.title);
        EXPECT_EQ(item.contentDescription, c.description);
        EXPECT_EQ(item.keywords, c.keywords);
    }
}

TEST(SpotlightIndexer, ReindexEmptiesTheDomainThenIndexesTheWholeList) {
    platform::RecordingSearchableIndex index;
    // While `installed` lives, the indexer's calls go to this recording index.
    platform::SearchableIndex::ScopedInstall installed(index);
    const auto cat = saved(Kind::vocab, "42", "猫", "ねこ", "con mèo");
    const auto dog = saved(Kind::vocab, "43", "犬", "いぬ", "con chó");

    // Three calls give four requests: delete then index, a delete only for the empty list, and a
    // delete for the clear.
    SpotlightIndexer::reindexSaved({cat, dog});
    SpotlightIndexer::reindexSaved({});
    SpotlightIndexer::clearSaved();

    const auto requests = index.requests();
    ASSERT_EQ(requests.size(), 4u) << "an empty list deletes and indexes nothing";
    const std::vector<std::string> domain{"app.velmarin.saved"};
    EXPECT_EQ(requests[0].kind, Request::Kind::deleteDomains);
    EXPECT_EQ(requests[0].domains, domain);
    EXPECT_EQ(requests[1].kind, Request::Kind::index);
    // The index request carries the items in list order.
    EXPECT_EQ(requests[1].items, (std::vector{SpotlightIndexer::searchableItem(cat), SpotlightIndexer::searchableItem(dog)}));
    EXPECT_EQ(requests[2].kind, Request::Kind::deleteDomains);
    EXPECT_EQ(requests[3].kind, Request::Kind::deleteDomains);
    EXPECT_EQ(requests[3].domains, domain);
}

TEST(SpotlightIndexer, TheStoreSavesChangeWhatSearchFinds) {
    vt::TestRuntime runtime;
    vt::TempFolder folder;
    platform::FileSearchIndex index(folder / "search_index.json");
    platform::SearchableIndex::ScopedInstall installed(index);
    SavedItemsStore store(folder.path());
    // The store calls reindexSaved after its saves change.
    store.setSpotlightReindex(&SpotlightIndexer::reindexSaved);

    auto found = [&](const char* query) {
        // The wait lets pending index writes finish before the file is read; the lambda returns
        // the identifiers of the entries that match the query.
        index.waitUntilDone();
        std::vector<std::string> ids;
        const auto items = platform::readSearchIndex(index.file());
        EXPECT_TRUE(items);
        if (items)
            for (const auto& item : *items)
                if (platform::matchesSearch(item, query)) ids.push_back(item.uniqueIdentifier);
        return ids;
    };
    store.toggle(Kind::vocab, "42", "猫", "ねこ", "con mèo", "N5");
    store.toggle(Kind::grammar, "g7", "〜たい", "", "muốn", "N5");
    runtime.runUntilIdle();
    // The accent-free query "meo" finds "con mèo", and "ngu phap" finds the grammar label.
    EXPECT_EQ(found("meo"), std::vector<std::string>{"vocab:42"});
    EXPECT_EQ(found("ngu phap"), std::vector<std::string>{"grammar:g7"});

    // Toggling the same item a second time unsaves it, which reindexes without it.
    store.toggle(Kind::vocab, "42", "猫", "ねこ", "con mèo", "N5");
    runtime.runUntilIdle();
    EXPECT_TRUE(found("meo").empty()) << "an unsaved item leaves search";
    EXPECT_EQ(found("muon"), std::vector<std::string>{"grammar:g7"});
}
