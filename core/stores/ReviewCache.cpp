/*
 * Keeps item key → Card in a mutable map that is read lazily from review_cache.json and rewritten
 * whole after each change. Every public member takes mutex_, and all except clear() then call
 * ensureLoadedLocked. Changes go through commitLocked: it applies them to the map, then writes the
 * file, or queues them in unsettledChanges_ while the file is still unread. Once the file does
 * read, the queue is replayed over its cards.
 */
#include "stores/ReviewCache.h"

#include "models/JsonCoder.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {
constexpr const char* kReviewCacheLog = "review-cache";
}

ReviewCache::ReviewCache(std::optional<std::filesystem::path> file)
    : file_(file ? std::move(*file) : platform::AppPaths::appFolder() / "review_cache.json", kReviewCacheLog) {}

void ReviewCache::ensureLoadedLocked() const {
    const auto outcome = file_.load([this](const nlohmann::json& document) -> Expected<void> {
        // Returning a failure for a non-array hands the file to the loader's failure path instead
        // of building an empty map.
        if (!document.is_array()) return fail("decoding", "not a JSON array of cards");
        std::map<std::string, Card> loaded;
        std::size_t dropped = 0;
        for (const nlohmann::json& element : document) {
            auto card = JsonCoder::review().decodeDocument<Card>(element);
            if (!card) {
                ++dropped;
                platform::Log::error(kReviewCacheLog, "dropped a cached card that does not decode: " + card.error().message);
                continue;
            }
            std::string key = card->itemKey;
            // insert_or_assign lets a later element with the same key replace an earlier one.
            loaded.insert_or_assign(std::move(key), std::move(*card));
        }
        if (dropped > 0)
            platform::Log::error(kReviewCacheLog, std::to_string(dropped) + " of " + std::to_string(document.size()) +
                                                " cached cards dropped");
        // Whatever happened before the file could be read is newer than the file.
        cards_ = std::move(loaded);
        // For example, save(X) is queued while the file is unreadable; once the file reads with an
        // old X and Y, the replay puts the newer X back over the old one.
        for (const Change& change : unsettledChanges_) applyLocked(change);
        return {};
    });
    // Only the first successful read gets past this line; a file that is already read or still
    // unread returns here.
    if (outcome == StoreFileLoader::Outcome::alreadyRead || !file_.isRead()) return;
    // Without a file to take, the map already holds exactly those changes.
    const bool replayed = !unsettledChanges_.empty();
    // The queue is cleared once the file has been taken in, and the file is written only when
    // something was replayed.
    unsettledChanges_.clear();
    if (replayed) persistLocked();
}

bool ReviewCache::applyLocked(const Change& change) const {
    switch (change.kind) {
    case Change::Kind::save:
        cards_.insert_or_assign(change.card.itemKey, change.card);
        return true;
    case Change::Kind::updateMemory: {
        auto found = cards_.find(change.itemKey);
        // An unknown key returns false, so commitLocked neither writes the file nor queues the
        // change.
        if (found == cards_.end()) return false;
        found->second.memory = change.memory;
        return true;
    }
    case Change::Kind::remove:
        cards_.erase(change.itemKey);
        return true;  // written in either case
    }
    return false;
}

void ReviewCache::commitLocked(const Change& change) {
    ensureLoadedLocked();
    if (!applyLocked(change)) return;
    // While the file is unread, the change lives only in the map and the queue until a later read
    // replays it.
    if (file_.isRead()) persistLocked();
    else unsettledChanges_.push_back(change);
}

void ReviewCache::persistLocked() const {
    const std::filesystem::path& file = file_.file();
    // The parent folder is created before each write; if that fails, the error is logged and the
    // old file stays untouched.
    if (auto folder = platform::ensureFolder(file.parent_path()); !folder) {
        platform::Log::error(kReviewCacheLog, "cannot create " + file.parent_path().string() + ": " + folder.error().message);
        return;
    }
    std::vector<Card> cards;
    cards.reserve(cards_.size());
    // std::map iterates in key order, so the array is written sorted by item key.
    for (const auto& [key, card] : cards_) cards.push_back(card);
    auto bytes = JsonCoder::review().encode(cards);
    if (!bytes) {
        platform::Log::error(kReviewCacheLog, "cannot encode the cache: " + bytes.error().message);
        return;
    }
    file_.write(*bytes);
}

void ReviewCache::load() {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
}

void ReviewCache::save(const Card& card) {
    std::lock_guard lock(mutex_);
    commitLocked(Change{Change::Kind::save, card, {}, {}});
}

void ReviewCache::updateMemory(const std::string& itemKey, const MemoryState& memory) {
    std::lock_guard lock(mutex_);
    commitLocked(Change{Change::Kind::updateMemory, {}, itemKey, memory});
}

void ReviewCache::remove(const std::string& itemKey) {
    std::lock_guard lock(mutex_);
    commitLocked(Change{Change::Kind::remove, {}, itemKey, {}});
}

std::optional<MemoryState> ReviewCache::memory(const std::string& itemKey) const {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    auto found = cards_.find(itemKey);
    if (found == cards_.end()) return std::nullopt;
    return found->second.memory;
}

std::map<std::string, MemoryState> ReviewCache::snapshot() const {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    std::map<std::string, MemoryState> memories;
    for (const auto& [key, card] : cards_) memories.emplace(key, card.memory);
    return memories;
}

std::vector<Card> ReviewCache::allCards() const {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    std::vector<Card> cards;
    cards.reserve(cards_.size());
    for (const auto& [key, card] : cards_) cards.push_back(card);
    return cards;
}

std::map<std::string, std::map<std::string, std::string>> ReviewCache::glosses() const {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    std::map<std::string, std::map<std::string, std::string>> table;
    for (const auto& [key, card] : cards_)
        if (!card.glossI18n.empty()) table.emplace_hint(table.end(), key, card.glossI18n);
    return table;
}

std::size_t ReviewCache::count() const {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    return cards_.size();
}

void ReviewCache::clear() {
    std::lock_guard lock(mutex_);
    cards_.clear();
    // The queue is dropped as well, so nothing replays over a file that is read later.
    unsettledChanges_.clear();
    file_.remove();
}

}  // namespace velmarin
