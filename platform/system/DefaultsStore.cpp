/*
 * Keeps settings in a sorted map of JSON values under one mutex, loaded from the file when the
 * store is built and rewritten whole through the CoalescedFile after each change that alters the
 * map. atFile hands out one store per normalised path for as long as any caller holds it, and
 * standard keeps the store for the defaults file alive for the whole process. The typed readers
 * all go through value(), which copies the JSON under the lock.
 */
#include "system/DefaultsStore.h"

#include <utility>

#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin::platform {

using nlohmann::json;

// The writer exists only for a file-backed store. The lock is taken around the load so that
// loadLocked runs under the same rule as every other locked helper.
DefaultsStore::DefaultsStore(std::optional<std::filesystem::path> file)
    : file_(std::move(file)), writer_(file_ ? std::make_unique<CoalescedFile>(*file_) : nullptr) {
    std::lock_guard lock(mutex_);
    loadLocked();
}

std::shared_ptr<DefaultsStore> DefaultsStore::inMemory() {
    return std::shared_ptr<DefaultsStore>(new DefaultsStore(std::nullopt));
}

std::shared_ptr<DefaultsStore> DefaultsStore::atFile(std::filesystem::path file) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::weak_ptr<DefaultsStore>> live;
    // Relative and dotted spellings of one path become one key, so they share a store. Symbolic
    // links are not resolved.
    file = std::filesystem::absolute(file).lexically_normal();
    std::lock_guard lock(mutex);
    // Entries whose stores were all released are swept on each call, so the map does not grow with
    // dead entries.
    std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
    // When the path is absent, live[file] inserts an empty weak pointer whose lock() gives null,
    // and the code falls through to make a new store.
    if (auto store = live[file].lock()) return store;
    auto store = std::shared_ptr<DefaultsStore>(new DefaultsStore(file));
    live[file] = store;
    return store;
}

std::shared_ptr<DefaultsStore> DefaultsStore::standard() {
    // A function-local static is initialised once, even across threads, and holds the store until
    // the process ends.
    static std::shared_ptr<DefaultsStore> store = atFile(AppPaths::defaultsFile());
    return store;
}

void DefaultsStore::loadLocked() {
    if (!file_) return;
    auto bytes = readFile(*file_);
    if (!bytes) {
        // A missing file is the normal first run and starts empty with no log. Any other read
        // failure also starts empty, but it is logged and the file is left in place.
        if (bytes.error().code != "missing") Log::error("defaults", bytes.error().message);
        return;
    }
    // Parsing without exceptions yields a discarded value on bad text, which is not an object. So
    // broken text and sound JSON of another shape, such as an array, both take the moved-aside
    // path.
    json parsed = json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        auto aside = moveAside(*file_);
        Log::error("defaults", "unreadable settings file " + file_->string() + " moved aside" +
                                   (aside ? " to " + aside->string() : ": " + aside.error().message));
        // This is true only when the move succeeded. A failed move leaves it false, so
        // takeSetAside reports nothing.
        setAside_ = bool(aside);
        return;
    }
    for (auto& [key, value] : parsed.items()) values_.emplace(key, std::move(value));
}

void DefaultsStore::saveLocked() const {
    if (!writer_) return;
    json document = json::object();
    for (const auto& [key, value] : values_) document[key] = value;
    // A failed write is logged and keeps the value in memory for this run; the platform ignores it the
    // same way.
    writer_->write(document.dump(2));
}

bool DefaultsStore::takeSetAside() {
    std::lock_guard lock(mutex_);
    return std::exchange(setAside_, false);
}

bool DefaultsStore::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

std::optional<json> DefaultsStore::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool DefaultsStore::boolean(std::string_view key) const {
    auto stored = value(key);
    // Only a JSON boolean counts: the integer 1 or the string "true" reads as false.
    return stored && stored->is_boolean() && stored->get<bool>();
}

std::int64_t DefaultsStore::integer(std::string_view key) const {
    auto stored = value(key);
    // A stored double such as 2.0 is not an integer here and reads as 0.
    return stored && stored->is_number_integer() ? stored->get<std::int64_t>() : 0;
}

double DefaultsStore::number(std::string_view key) const {
    auto stored = value(key);
    return stored && stored->is_number() ? stored->get<double>() : 0.0;
}

std::optional<std::string> DefaultsStore::string(std::string_view key) const {
    auto stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

std::optional<json> DefaultsStore::document(std::string_view key) const {
    auto stored = value(key);
    if (!stored || !(stored->is_object() || stored->is_array())) return std::nullopt;
    return stored;
}

void DefaultsStore::set(std::string_view key, json newValue) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end()) {
        // The type check keeps 1 and 1.0, which compare equal, apart, so changing an integer to a
        // double still saves. An unchanged value writes nothing.
        if (it->second == newValue && it->second.type() == newValue.type()) return;
        it->second = std::move(newValue);
    } else {
        values_.emplace(std::string(key), std::move(newValue));
    }
    saveLocked();
}

std::vector<std::string> DefaultsStore::keys(std::string_view prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    // lower_bound finds the first key not below the prefix, and all keys with that prefix follow
    // it in order. An empty prefix lists every key.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it)
        found.push_back(it->first);
    return found;
}

void DefaultsStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // Removing an absent key writes nothing.
    if (it == values_.end()) return;
    values_.erase(it);
    saveLocked();
}

}  // namespace velmarin::platform
