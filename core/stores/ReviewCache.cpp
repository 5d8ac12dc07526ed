#include "stores/ReviewCache.h"

#include <system_error>

#include "models/JsonCoder.h"
#include "stores/StoreFile.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {
constexpr const char* kCategory = "review-cache";
}

ReviewCache::ReviewCache(std::optional<std::filesystem::path> file)
    : file_(file ? std::move(*file) : platform::AppPaths::appFolder() / "review_cache.json") {}

void ReviewCache::ensureLoadedLocked() const {
    if (fileSettled_) return;
    StoreFileRead read = readStoreFile(file_, kCategory);
    if (!read.settled()) return;  // logged; try again at the next operation
    std::map<std::string, Card> loaded;
    if (read.status == StoreFileRead::Status::parsed) {
        if (!read.document.is_array()) {
            setStoreFileAside(file_, kCategory, "not a JSON array of cards");
        } else {
            std::size_t dropped = 0;
            for (const nlohmann::json& element : read.document) {
                auto card = JsonCoder::review().decodeDocument<Card>(element);
                if (!card) {
                    ++dropped;
                    platform::Log::error(kCategory, "dropped a cached card that does not decode: " + card.error().message);
                    continue;
                }
                std::string key = card->itemKey;
                loaded.insert_or_assign(std::move(key), std::move(*card));
            }
            if (dropped > 0)
                platform::Log::error(kCategory, std::to_string(dropped) + " of " + std::to_string(read.document.size()) +
                                                    " cached cards dropped");
        }
    }
    // Whatever happened before the file could be read is newer than the file.
    cards_ = std::move(loaded);
    fileSettled_ = true;
    bool replayed = !unsettledChanges_.empty();
    for (const Change& change : unsettledChanges_) applyLocked(change);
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
    if (fileSettled_) persistLocked();
    else unsettledChanges_.push_back(change);
}

void ReviewCache::persistLocked() const {
    if (auto folder = platform::ensureFolder(file_.parent_path()); !folder) {
        platform::Log::error(kCategory, "cannot create " + file_.parent_path().string() + ": " + folder.error().message);
        return;
    }
    std::vector<Card> cards;
    cards.reserve(cards_.size());
    for (const auto& [key, card] : cards_) cards.push_back(card);
    auto bytes = JsonCoder::review().encode(cards);
    if (!bytes) {
        platform::Log::error(kCategory, "cannot encode the cache: " + bytes.error().message);
        return;
    }
    writeStoreFile(file_, *bytes, kCategory);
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

std::size_t ReviewCache::count() const {
    std::lock_guard lock(mutex_);
    ensureLoadedLocked();
    return cards_.size();
}

void ReviewCache::clear() {
    std::lock_guard lock(mutex_);
    cards_.clear();
    unsettledChanges_.clear();
    fileSettled_ = true;
    std::error_code error;
    std::filesystem::remove(file_, error);
    if (error) platform::Log::error(kCategory, "cannot delete " + file_.string() + ": " + error.message());
}

}  // namespace velmarin
