#include "system/DefaultsStore.h"

#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin::platform {

using nlohmann::json;

struct DefaultsStore::Values {
    std::map<std::string, json, std::less<>> byKey;
};

DefaultsStore::DefaultsStore(std::optional<std::filesystem::path> file)
    : file_(std::move(file)),
      writer_(file_ ? std::make_unique<CoalescedFile>(*file_) : nullptr),
      values_(std::make_unique<Values>()) {
    std::lock_guard lock(mutex_);
    loadLocked();
}

DefaultsStore::~DefaultsStore() = default;

std::shared_ptr<DefaultsStore> DefaultsStore::inMemory() {
    return std::shared_ptr<DefaultsStore>(new DefaultsStore(std::nullopt));
}

std::shared_ptr<DefaultsStore> DefaultsStore::atFile(std::filesystem::path file) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::weak_ptr<DefaultsStore>> live;
    file = std::filesystem::absolute(file).lexically_normal();
    std::lock_guard lock(mutex);
    std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
    if (auto store = live[file].lock()) return store;
    auto store = std::shared_ptr<DefaultsStore>(new DefaultsStore(file));
    live[file] = store;
    return store;
}

std::shared_ptr<DefaultsStore> DefaultsStore::standard() {
    static std::shared_ptr<DefaultsStore> store = atFile(AppPaths::defaultsFile());
    return store;
}

void DefaultsStore::loadLocked() {
    if (!file_) return;
    auto bytes = readFile(*file_);
    if (!bytes) {
        if (bytes.error().code != "missing") Log::error("defaults", bytes.error().message);
        return;
    }
    json parsed = json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        auto aside = moveAside(*file_);
        Log::error("defaults", "unreadable settings file " + file_->string() + " moved aside" +
                                   (aside ? " to " + aside->string() : ": " + aside.error().message));
        setAside_ = bool(aside);
        return;
    }
    for (auto& [key, value] : parsed.items()) values_->byKey.emplace(key, std::move(value));
}

void DefaultsStore::saveLocked() const {
    if (!writer_) return;
    json document = json::object();
    for (const auto& [key, value] : values_->byKey) document[key] = value;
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
    return values_->byKey.find(key) != values_->byKey.end();
}

std::optional<json> DefaultsStore::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_->byKey.find(key);
    if (it == values_->byKey.end()) return std::nullopt;
    return it->second;
}

bool DefaultsStore::boolean(std::string_view key) const {
    auto stored = value(key);
    return stored && stored->is_boolean() && stored->get<bool>();
}

std::int64_t DefaultsStore::integer(std::string_view key) const {
    auto stored = value(key);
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
    auto it = values_->byKey.find(key);
    if (it != values_->byKey.end()) {
        if (it->second == newValue && it->second.type() == newValue.type()) return;
        it->second = std::move(newValue);
    } else {
        values_->byKey.emplace(std::string(key), std::move(newValue));
    }
    saveLocked();
}

void DefaultsStore::setBoolean(std::string_view key, bool value) { set(key, json(value)); }
void DefaultsStore::setInteger(std::string_view key, std::int64_t value) { set(key, json(value)); }
void DefaultsStore::setNumber(std::string_view key, double value) { set(key, json(value)); }
void DefaultsStore::setString(std::string_view key, std::string value) { set(key, json(std::move(value))); }

std::vector<std::string> DefaultsStore::keys(std::string_view prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (auto it = values_->byKey.lower_bound(prefix); it != values_->byKey.end() && it->first.starts_with(prefix); ++it)
        found.push_back(it->first);
    return found;
}

void DefaultsStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_->byKey.find(key);
    if (it == values_->byKey.end()) return;
    values_->byKey.erase(it);
    saveLocked();
}

}  // namespace velmarin::platform
