/*
 * Keeps a bounded, file-backed map from cache key to explanation text and its last-use time. The
 * to_json/from_json pairs in the anonymous namespace let the Entries wrapper be written and read
 * as one JSON object keyed by cache key. Both load() and put() go through loadLocked(), which
 * merges decoded entries without overwriting any already in memory. put() then drops the entries
 * with the oldest createdAt beyond kCapacity and rewrites the file through persistLocked(). Every
 * public member takes mutex_, and the *Locked helpers assume the caller already holds it.
 */
#include "ai/ExplainCache.h"

#include <algorithm>
#include <vector>

#include "models/JsonCoder.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {
constexpr const char* kExplainCacheLog = "explain";

// ordered_json keeps "text" before "createdAt" in the written file; the time goes through
// encodeDate.
void to_json(nlohmann::ordered_json& json, const ExplainCache::Entry& entry) {
    json = nlohmann::ordered_json{{"text", entry.text}, {"createdAt", encodeDate(entry.createdAt)}};
}

void from_json(const nlohmann::json& json, ExplainCache::Entry& entry) {
    entry.text = json_fields::requireString(json, "text");
    entry.createdAt = requireDate(json, "createdAt");
}

// A distinct type, so the coder picks up this file's to_json/from_json pair for the whole document
// rather than a bare std::map.
struct Entries {
    std::map<std::string, ExplainCache::Entry> map;
};

void to_json(nlohmann::ordered_json& json, const Entries& entries) {
    json = nlohmann::ordered_json::object();
    // std::map iterates in key order, so the file lists entries sorted by key, not by age.
    for (const auto& [key, entry] : entries.map) to_json(json[key], entry);
}

void from_json(const nlohmann::json& json, Entries& entries) {
    // Only an object is accepted; each value then goes through the Entry decoder above.
    if (!json.is_object()) throw JsonDecodingError("the cache file is not a JSON object");
    for (const auto& [key, value] : json.items()) {
        ExplainCache::Entry entry;
        from_json(value, entry);
        entries.map.emplace(key, std::move(entry));
    }
}
}  // namespace

// The clock is held by reference and must outlive the cache. The default path is fixed at
// construction, and kExplainCacheLog is also handed to the loader.
ExplainCache::ExplainCache(std::optional<std::filesystem::path> file, runtime::Clock& clock)
    : clock_(clock), file_(file ? std::move(*file) : platform::AppPaths::appFolder() / "explain_cache.json", kExplainCacheLog) {}

void ExplainCache::load() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

// Caller must hold mutex_.
void ExplainCache::loadLocked() {
    file_.load([this](const nlohmann::json& document) -> Expected<void> {
        // The whole document is decoded before anything is merged, so a file that fails to decode
        // adds no entries.
        auto decoded = JsonCoder::review().decodeDocument<Entries>(document);
        if (!decoded) return tl::unexpected(decoded.error());
        // Entries stored before the load are newer than the file's; they stay.
        for (auto& [key, entry] : decoded->map) entries_.try_emplace(key, std::move(entry));
        return {};
    });
}

// Not const: a hit stamps createdAt with the current time, so eviction follows last use. The new
// time stays in memory until the next put writes the file.
std::optional<std::string> ExplainCache::get(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    found->second.createdAt = clock_.wallNow();
    return found->second.text;
}

void ExplainCache::put(const std::string& key, std::string text) {
    std::lock_guard lock(mutex_);
    // Loading before writing makes the file's entries join the map, so the rewrite below does not
    // discard them.
    loadLocked();
    // Overwriting an existing key keeps the size unchanged and makes that key the newest.
    entries_[key] = Entry{std::move(text), clock_.wallNow()};
    if (entries_.size() > kCapacity) {
        std::vector<std::map<std::string, Entry>::iterator> byAge;
        byAge.reserve(entries_.size());
        for (auto it = entries_.begin(); it != entries_.end(); ++it) byAge.push_back(it);
        // stable_sort keeps key order among equal times, so ties drop the alphabetically first
        // keys. Example: 201 entries gives an excess of 1, and the single oldest entry goes.
        std::stable_sort(byAge.begin(), byAge.end(),
                         [](const auto& a, const auto& b) { return a->second.createdAt < b->second.createdAt; });
        const std::size_t excess = entries_.size() - kCapacity;
        // Erasing a std::map element invalidates only that element's iterator, so the remaining
        // entries of byAge stay usable.
        for (std::size_t i = 0; i < excess; ++i) entries_.erase(byAge[i]);
    }
    persistLocked();
}

std::size_t ExplainCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void ExplainCache::persistLocked() {
    auto bytes = JsonCoder::review().encode(Entries{entries_});
    // On an encode failure the entries stay in memory, the file keeps its previous contents, and
    // the failure only reaches the log.
    if (!bytes) {
        platform::Log::error(kExplainCacheLog, "cannot encode the cache: " + bytes.error().message);
        return;
    }
    file_.write(*bytes);  // kept in memory while the file is there but unread
}

}  // namespace velmarin
