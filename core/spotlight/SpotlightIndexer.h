#pragma once
// SpotlightIndexer: the learner's saved items in the device's searchable index, under one domain of
// their own ("app.velmarin.saved"). The saved-items store hands its whole list to reindexSaved after
// every successful write of its file; the domain is emptied and the list indexed afresh, so an item
// removed from the list leaves search with it. One searchable item per saved item:
//   identifier   "<kind>:<key>"                      (vocab:42)
//   title        the item's title
//   description  subtitle · meaning · note, empty parts and a missing note left out (" · ")
//   keywords     title, key, subtitle, meaning, note, kind label ("Từ vựng", "Kanji", "Ngữ pháp"),
//                in this order, empty ones left out
// Level and date are not indexed. The index carries the requests out later, deletion first; what it
// reports is not awaited (it logs its own failures, and the next save indexes the list again).
// Thread safety: any thread (the caller is the store, on the main actor).

#include <vector>

#include "stores/SavedItemsStore.h"
#include "system/search/SearchableIndex.h"

namespace velmarin {

struct SpotlightIndexer {
    static constexpr const char* domainSaved = "app.velmarin.saved";

    static void reindexSaved(const std::vector<SavedItemsStore::Item>& items);
    static void clearSaved();
    static platform::SearchableItem searchableItem(const SavedItemsStore::Item& item);
};

}  // namespace velmarin
