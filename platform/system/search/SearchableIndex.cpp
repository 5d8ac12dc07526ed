/*
 * Keeps the shared index pointer in a function-local atomic, so shared() and install() can run
 * from any thread without a lock. While the pointer is null, shared() answers a static index whose
 * calls do nothing. The recording index appends each call to its list under its mutex, and
 * requests() returns a copy of that list.
 */
#include "system/search/SearchableIndex.h"

#include <atomic>

namespace velmarin::platform {

namespace {
// What shared() answers while no index is installed: there is no system search to feed.
class NoSearchableIndex final : public SearchableIndex {
public:
    void deleteItems(std::vector<std::string>) override {}
    void indexItems(std::vector<SearchableItem>) override {}
};

// A function-local static is set up on first use, so it does not depend on the order in which
// other files' statics are initialised.
std::atomic<SearchableIndex*>& installed() {
    static std::atomic<SearchableIndex*> index{nullptr};
    return index;
}
}  // namespace

SearchableIndex& SearchableIndex::shared() {
    static NoSearchableIndex none;
    SearchableIndex* index = installed().load();
    return index ? *index : none;
}

void SearchableIndex::install(SearchableIndex* index) { installed().store(index); }

void RecordingSearchableIndex::deleteItems(std::vector<std::string> domainIdentifiers) {
    std::lock_guard lock(mutex_);
    requests_.push_back({Request::Kind::deleteDomains, std::move(domainIdentifiers), {}});
}

void RecordingSearchableIndex::indexItems(std::vector<SearchableItem> items) {
    std::lock_guard lock(mutex_);
    requests_.push_back({Request::Kind::index, {}, std::move(items)});
}

std::vector<RecordingSearchableIndex::Request> RecordingSearchableIndex::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace velmarin::platform
