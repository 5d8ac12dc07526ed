/*
 * Stores the search index as a JSON array and applies changes on one worker thread. indexItems,
 * deleteItems and relocate only queue a Request under mutex_ and wake the worker. work() pops
 * requests in order, reads the file lazily into items_, and applies each change together with the
 * changes already queued behind it; it then writes once and signals idle_ when the queue drains.
 * workerFile_ and items_ belong to the worker alone, while file_ follows the latest relocation for
 * callers. readSearchIndex and searchItemsFromJson parse the same format for other readers.
 */
#include "system/search/FileSearchIndex.h"

#include <malloc.h>

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin::platform {

namespace {
// ordered_json keeps the keys in this order in the written file.
nlohmann::ordered_json toJson(const SearchableItem& item) {
    return {{"id", item.uniqueIdentifier}, {"domain", item.domainIdentifier}, {"contentType", item.contentType},
            {"title", item.title},         {"description", item.contentDescription}, {"keywords", item.keywords}};
}

// Every key is required. A missing key or a wrong type throws a json exception, which
// searchItemsFromJson turns into a failure of the whole document.
SearchableItem fromJson(const nlohmann::json& json) {
    SearchableItem item;
    item.uniqueIdentifier = json.at("id").get<std::string>();
    item.domainIdentifier = json.at("domain").get<std::string>();
    item.contentType = json.at("contentType").get<std::string>();
    item.title = json.at("title").get<std::string>();
    item.contentDescription = json.at("description").get<std::string>();
    item.keywords = json.at("keywords").get<std::vector<std::string>>();
    return item;
}
}  // namespace

std::filesystem::path defaultSearchIndexFile() { return AppPaths::appFolder() / "search_index.json"; }

Expected<std::vector<SearchableItem>> readSearchIndex(const std::filesystem::path& file) {
    auto bytes = readFile(file);
    if (!bytes) {
        // A missing file reads as an empty index; any other read error passes through unchanged.
        if (bytes.error().code == "missing") return std::vector<SearchableItem>{};
        return tl::unexpected(bytes.error());
    }
    // Parsing without exceptions yields a discarded value for malformed text, reported as a
    // "parse" error.
    const auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (json.is_discarded()) return fail("parse", file.string() + " is not JSON");
    auto items = searchItemsFromJson(json);
    if (!items) return fail("parse", file.string() + ": " + items.error().message);
    return items;
}

Expected<std::vector<SearchableItem>> searchItemsFromJson(const nlohmann::json& document) {
    if (!document.is_array()) return fail("parse", "not a JSON array");
    try {
        std::vector<SearchableItem> items;
        for (const auto& element : document) items.push_back(fromJson(element));
        return items;
    } catch (const nlohmann::json::exception& error) {
        return fail("parse", error.what());
    }
}

// Both paths start out equal. The thread is started in the body, after every member has been
// initialised.
FileSearchIndex::FileSearchIndex(std::filesystem::path file) : file_(file), workerFile_(std::move(file)) {
    worker_ = std::thread([this] { work(); });
}

// The worker returns only once the queue is empty, so requests queued before this point are still
// carried out and written before join returns.
FileSearchIndex::~FileSearchIndex() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void FileSearchIndex::deleteItems(std::vector<std::string> domainIdentifiers) {
    // Removes every item whose domain appears in the list; an empty list removes nothing.
    submit({[domains = std::move(domainIdentifiers)](std::vector<SearchableItem>& items) {
                 std::erase_if(items, [&](const SearchableItem& item) {
                     return std::find(domains.begin(), domains.end(), item.domainIdentifier) != domains.end();
                 });
             },
             {}});
}

void FileSearchIndex::indexItems(std::vector<SearchableItem> added) {
    submit({[added = std::move(added)](std::vector<SearchableItem>& items) mutable {
                 // By identifier: a learner's whole saved list is indexed at once.
                 std::unordered_map<std::string, std::size_t> at;
                 at.reserve(items.size() + added.size());
                 for (std::size_t i = 0; i < items.size(); ++i) at.emplace(items[i].uniqueIdentifier, i);
                 for (SearchableItem& item : added) {
                     // A known identifier overwrites its item in place, and a new one is appended.
                     // If added holds the same identifier twice, say x1 then x2, x1 is appended
                     // and then overwritten by x2.
                     auto [place, fresh] = at.emplace(item.uniqueIdentifier, items.size());
                     if (fresh) items.push_back(std::move(item));
                     else items[place->second] = std::move(item);
                 }
                 added.clear();
             },
             {}});
}

void FileSearchIndex::relocate(std::filesystem::path file) {
    {
        std::lock_guard lock(mutex_);
        // file() reports the new path at once. workerFile_ changes only when the worker reaches
        // this request, after everything queued earlier has been written to the old file.
        file_ = file;
    }
    submit({{}, std::move(file)});
}

std::filesystem::path FileSearchIndex::file() const {
    std::lock_guard lock(mutex_);
    return file_;
}

void FileSearchIndex::waitUntilDone() {
    std::unique_lock lock(mutex_);
    // busy_ covers the window in which a popped request is still being carried out, after the
    // queue already looks empty.
    idle_.wait(lock, [this] { return requests_.empty() && !busy_; });
}

void FileSearchIndex::submit(Request request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void FileSearchIndex::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
        if (requests_.empty()) return;  // stopping, with everything handed over carried out
        Request request = std::move(requests_.front());
        requests_.pop_front();
        busy_ = true;
        // The lock is released while working so that callers can queue requests meanwhile.
        lock.unlock();

        if (!request.change) {
            workerFile_ = std::move(request.file);
            items_.reset();  // the new file is read by the next change
            lock.lock();
        } else {
            // The first change after construction or after a relocation reads the file.
            if (!items_) load();
            request.change(*items_);
            // Resetting the request now frees its closure and the items it captured before the
            // write.
            request = {};
            // The changes handed over meanwhile for the same file (a reindex is a removal, then the
            // additions) go into the same write.
            lock.lock();
            // The run stops at a relocation, so changes queued after it are never written to the
            // old file.
            while (!requests_.empty() && requests_.front().change) {
                Request next = std::move(requests_.front());
                requests_.pop_front();
                lock.unlock();
                next.change(*items_);
                lock.lock();
            }
            lock.unlock();
            // The write happens once per run and outside the lock. For example, a deletion
            // followed by an indexing queued together produce a single write.
            write();
            lock.lock();
        }

        busy_ = false;
        if (requests_.empty()) idle_.notify_all();
    }
}

void FileSearchIndex::write() {
    // Item by item into the text: no document of the whole index beside it.
    std::string text = "[";
    for (const SearchableItem& item : *items_) {
        // A comma goes before every item except the first; text holds only "[" until the first
        // item is added.
        if (text.size() > 1) text += ',';
        // The replace handler substitutes invalid UTF-8 instead of throwing, so one bad title
        // cannot stop the write. A failed write leaves items_ untouched, and the next change
        // rewrites everything.
        text += toJson(item).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    text += ']';
    if (auto written = writeFileAtomically(workerFile_, text); !written)
        Log::error("search", "index not written: " + written.error().message);
    // The text and the items replaced were freed on this thread's arena, which keeps them unless asked:
    // a learner's saved list of 10,000 items is a few MiB each time.
    text = std::string();
    ::malloc_trim(0);
}

// Even on failure, items_ is set to an empty list so that changes continue. Only a "parse" error
// moves the file aside; a file unreadable for other reasons stays in place and is replaced by the
// next write.
void FileSearchIndex::load() {
    auto read = readSearchIndex(workerFile_);
    if (read) {
        items_ = std::move(*read);
        return;
    }
    items_.emplace();
    Log::error("search", "index unreadable, starting empty: " + read.error().message);
    if (read.error().code != "parse") return;
    if (auto aside = moveAside(workerFile_); aside) Log::error("search", "unreadable index kept as " + aside->string());
    else Log::error("search", "cannot move the unreadable index aside: " + aside.error().message);
}

}  // namespace velmarin::platform
