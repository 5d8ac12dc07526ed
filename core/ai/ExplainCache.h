#pragma once
// ExplainCache: the explanation texts already produced, by cache key, so a card explained once is
// shown again at once. At most kCapacity entries; storing beyond that drops the least recently used
// (oldest createdAt, where a read counts as a use). The file explain_cache.json in the app folder is
// one JSON object: cache key -> {"text": string, "createdAt": seconds since 1970}, rewritten whole on
// every put; reads never touch the disk.
// The file is read once, by load() or by the first put, whichever comes first: an explanation stored
// before the start-up load joins the file's entries instead of being replaced by them (or replacing
// them). A file that does not decode is moved aside and the cache starts empty.
// Thread safety: an actor; every member from any thread, serialised by mutex_; files are touched
// under it, so call it off the main actor.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/Clock.h"
#include "stores/StoreFileLoader.h"

namespace velmarin {

class ExplainCache {
public:
    static constexpr std::size_t kCapacity = 200;

    // No file: explain_cache.json in the app folder. Reads nothing.
    explicit ExplainCache(std::optional<std::filesystem::path> file = std::nullopt,
                          runtime::Clock& clock = runtime::SystemClock::shared());

    void load();
    // The cached text, its entry now the most recently used.
    std::optional<std::string> get(const std::string& key);
    void put(const std::string& key, std::string text);

    std::size_t count() const;
    const std::filesystem::path& file() const { return file_.file(); }

    struct Entry {
        std::string text;
        runtime::WallTime createdAt;
    };

private:
    void loadLocked();
    void persistLocked();

    // Constant after construction.
    runtime::Clock& clock_;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    StoreFileLoader file_;
    std::map<std::string, Entry> entries_;
};

}  // namespace velmarin
