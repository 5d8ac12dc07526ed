#pragma once
// ReviewCache: the latest known copy of every card the learner has rated, by item key, mirrored to
// review_cache.json (default: in the app folder) as one JSON array of cards written by the review
// coders (dates as seconds since 1970, fractions kept). The file is always rewritten whole and
// atomically; the map in memory is the truth for the rest of the process whatever the disk does.
//
// The file is read once, by load() or by the first other operation, whichever comes first, so a card
// saved before the start-up load is merged over the file's cards instead of replacing them. An
// element that does not decode is dropped alone (logged); a file that cannot be read or parsed is
// moved aside, never overwritten. While a file exists that can be neither read nor moved aside,
// changes stay in memory and are written once a later operation manages to read it. Two elements
// with one item key: the later one wins.
// Nothing is reported to callers: failures are logged and the previous file stays.
//
// Thread safety: an actor; every member from any thread, serialised by mutex_. The file is read and
// written under it, so call it off the main actor (runtime::onBackground / background).

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "models/Card.h"
#include "stores/StoreFileLoader.h"

namespace velmarin {

class ReviewCache {
public:
    // No location: review_cache.json in the app folder. Touches neither folder nor file.
    explicit ReviewCache(std::optional<std::filesystem::path> file = std::nullopt);
    ReviewCache(const ReviewCache&) = delete;
    ReviewCache& operator=(const ReviewCache&) = delete;

    void load();
    // Stores the card under its item key, replacing an earlier copy, and writes the file.
    void save(const Card& card);
    std::optional<MemoryState> memory(const std::string& itemKey) const;
    std::map<std::string, MemoryState> snapshot() const;
    // Replaces the memory of a cached card and writes the file; an unknown key changes and writes nothing.
    void updateMemory(const std::string& itemKey, const MemoryState& memory);
    // Drops the key if cached and writes the file in either case.
    void remove(const std::string& itemKey);
    std::vector<Card> allCards() const;
    // Item key -> gloss dictionary of every cached card that has one: what the progress screen needs
    // of the cache, without copying thousands of whole cards.
    std::map<std::string, std::map<std::string, std::string>> glosses() const;
    std::size_t count() const;
    // Empties the cache and deletes the file (writes no empty file).
    void clear();

    const std::filesystem::path& file() const { return file_.file(); }

private:
    struct Change {
        enum class Kind { save, updateMemory, remove } kind;
        Card card;          // save
        std::string itemKey;  // updateMemory, remove
        MemoryState memory;   // updateMemory
    };

    void ensureLoadedLocked() const;
    // True when the change altered the map.
    bool applyLocked(const Change& change) const;
    void commitLocked(const Change& change);
    void persistLocked() const;

    // Guarded by mutex_. Reads load the file too, hence mutable.
    mutable std::mutex mutex_;
    mutable StoreFileLoader file_;
    mutable std::map<std::string, Card> cards_;
    // Changes made while the file could not be read, replayed over its cards once it can be.
    mutable std::vector<Change> unsettledChanges_;
};

}  // namespace velmarin
