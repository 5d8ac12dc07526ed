/*
 * Turns saved items into system search index entries under the saved domain, each identified by
 * its kind's raw value and its key. Reindexing clears the whole domain before adding the given
 * list.
 */
#include "spotlight/SpotlightIndexer.h"

#include <string>

namespace velmarin {

namespace {
std::string joinedDescription(const SavedItemsStore::Item& item) {
    std::string out;
    // Joins subtitle, meaning and note in that order with " · ", skipping empty or absent parts;
    // subtitle "a", empty meaning and note "b" give "a · b".
    for (const std::string* part : {&item.subtitle, &item.meaning, item.note ? &*item.note : nullptr}) {
        if (!part || part->empty()) continue;
        if (!out.empty()) out += " · ";
        out += *part;
    }
    return out;
}
}  // namespace

platform::SearchableItem SpotlightIndexer::searchableItem(const SavedItemsStore::Item& item) {
    platform::SearchableItem out;
    // The kind prefix keeps items of different kinds that share a key from colliding.
    out.uniqueIdentifier = std::string(SavedItemsStore::rawValue(item.kind)) + ":" + item.key;
    out.domainIdentifier = domainSaved;
    out.contentType = platform::kContentTypeText;
    out.title = item.title;
    out.contentDescription = joinedDescription(item);
    const std::string label(SavedItemsStore::titleVi(item.kind));
    for (const std::string* keyword : {&item.title, &item.key, &item.subtitle, &item.meaning,
                                       item.note ? &*item.note : nullptr, &label})
        if (keyword && !keyword->empty()) out.keywords.push_back(*keyword);
    return out;
}

void SpotlightIndexer::reindexSaved(const std::vector<SavedItemsStore::Item>& items) {
    auto& index = platform::SearchableIndex::shared();
    // Clearing first removes entries for items no longer saved; an empty list leaves the domain
    // empty.
    index.deleteItems({domainSaved});
    if (items.empty()) return;
    std::vector<platform::SearchableItem> searchable;
    searchable.reserve(items.size());
    for (const auto& item : items) searchable.push_back(searchableItem(item));
    index.indexItems(std::move(searchable));
}

void SpotlightIndexer::clearSaved() { platform::SearchableIndex::shared().deleteItems({domainSaved}); }

}  // namespace velmarin
