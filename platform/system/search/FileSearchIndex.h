#pragma once
// FileSearchIndex: the program's searchable index: the items in "search_index.json" in the app folder,
// a JSON array of {"id", "domain", "contentType", "title", "description", "keywords": [...]}.
// A worker thread of its own carries out the requests in the order they were handed over, rewriting
// the file atomically after each change, or after the run of changes waiting together; the file is
// read on the first request. A file that
// does not parse (or holds an element that does not) is moved aside, logged, and the index starts
// empty; a failed write is logged and the next request writes the whole index again.
// relocate moves the index to another file (each learner's saved items are searched apart): the
// requests handed over before it go to the old file, those after it to the new one, read afresh.
// readSearchIndex is for readers in other processes (`velmarin search`).
// Thread safety: any thread. The destructor carries out what was handed over before it returns.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "system/Error.h"
#include "system/search/SearchableIndex.h"

namespace velmarin::platform {

// "search_index.json" in the app folder.
std::filesystem::path defaultSearchIndexFile();
// The items in the file, in file order; none for a missing file; an error ("parse") when it does not parse.
Expected<std::vector<SearchableItem>> readSearchIndex(const std::filesystem::path& file);
// The items of an index document already parsed; an error ("parse") when it is not an array of items.
Expected<std::vector<SearchableItem>> searchItemsFromJson(const nlohmann::json& document);

class FileSearchIndex final : public SearchableIndex {
public:
    explicit FileSearchIndex(std::filesystem::path file = defaultSearchIndexFile());
    ~FileSearchIndex() override;
    FileSearchIndex(const FileSearchIndex&) = delete;
    FileSearchIndex& operator=(const FileSearchIndex&) = delete;

    void deleteItems(std::vector<std::string> domainIdentifiers) override;
    void indexItems(std::vector<SearchableItem> items) override;

    // The file the requests handed over from now on go to.
    void relocate(std::filesystem::path file);
    // Blocks until every request handed over before the call has been carried out.
    void waitUntilDone();
    // The file of the last relocation (or construction).
    std::filesystem::path file() const;

private:
    struct Request {
        std::function<void(std::vector<SearchableItem>&)> change;  // none: a relocation
        std::filesystem::path file;                                 // a relocation's
    };
    void submit(Request request);
    void work();
    void load();
    void write();

    // Guarded by mutex_.
    mutable std::mutex mutex_;
    std::filesystem::path file_;  // where requests handed over now will go
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Request> requests_;
    bool busy_ = false;
    bool stopping_ = false;
    // The worker's.
    std::filesystem::path workerFile_;
    std::optional<std::vector<SearchableItem>> items_;
    std::thread worker_;
};

}  // namespace velmarin::platform
