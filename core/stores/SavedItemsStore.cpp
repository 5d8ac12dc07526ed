#include "stores/SavedItemsStore.h"

#include <algorithm>
#include <map>

#include "runtime/MainActor.h"
#include "stores/StoreFile.h"
#include "system/AppPaths.h"
#include "system/DateCoding.h"
#include "system/Log.h"

namespace velmarin {

namespace {
constexpr const char* kCategory = "saved";

runtime::WallTime now() {
    return runtime::MainActor::isInstalled() ? runtime::MainActor::clock().wallNow()
                                             : runtime::SystemClock::shared().wallNow();
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

nlohmann::ordered_json fileForm(const SavedItemsStore::Item& item) {
    nlohmann::ordered_json json{{"kind", SavedItemsStore::rawValue(item.kind)},
                                {"key", item.key},
                                {"title", item.title},
                                {"subtitle", item.subtitle},
                                {"meaning", item.meaning},
                                {"level", item.level}};
    if (item.note) json["note"] = *item.note;
    json["addedAt"] = platform::formatIso8601(item.addedAt, platform::Fraction::without);
    return json;
}

SavedItemsStore::Item itemFromFile(const Json& json) {
    SavedItemsStore::Item item;
    auto kind = SavedItemsStore::kindFromRaw(json_fields::requireString(json, "kind"));
    if (!kind) throw wire::DecodeError("kind", "không phải vocab, kanji hay grammar");
    item.kind = *kind;
    item.key = json_fields::requireString(json, "key");
    item.title = json_fields::requireString(json, "title");
    item.subtitle = json_fields::requireString(json, "subtitle");
    item.meaning = json_fields::requireString(json, "meaning");
    item.level = json_fields::requireString(json, "level");
    item.note = json_fields::optionalString(json, "note");
    const std::string added = json_fields::requireString(json, "addedAt");
    auto addedAt = platform::parseIso8601(added, platform::Fraction::without);
    if (!addedAt) throw wire::DecodeError("addedAt", "invalid date: " + added);
    item.addedAt = *addedAt;
    return item;
}
}  // namespace

std::string_view SavedItemsStore::rawValue(Kind kind) {
    switch (kind) {
        case Kind::vocab: return "vocab";
        case Kind::kanji: return "kanji";
        case Kind::grammar: return "grammar";
    }
    return "vocab";
}

std::optional<SavedItemsStore::Kind> SavedItemsStore::kindFromRaw(std::string_view raw) {
    for (Kind kind : kAllKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::string_view SavedItemsStore::titleVi(Kind kind) {
    switch (kind) {
        case Kind::vocab: return "Từ vựng";
        case Kind::kanji: return "Kanji";
        case Kind::grammar: return "Ngữ pháp";
    }
    return "Từ vựng";
}

std::string SavedItemsStore::Item::id() const { return std::string(rawValue(kind)) + ":" + key; }

SavedItemDTO SavedItemsStore::Item::dto() const {
    return SavedItemDTO{id(), std::string(rawValue(kind)), key, title, subtitle, meaning, level, note, addedAt};
}

SavedItemsStore::SavedItemsStore(std::optional<std::filesystem::path> directory)
    : url_((directory ? *directory : platform::AppPaths::appFolder()) / "saved-items.json"),
      loop_([this] { return api_ && userId_; }, [this](PullPushLoop::Alive alive) { return syncPass(alive); }) {
    load();
}

void SavedItemsStore::load() {
    auto read = readStoreFile(url_, kCategory);
    fileSettled_ = read.settled();
    if (read.status != StoreFileRead::Status::parsed) return;
    if (!read.document.is_array()) {
        fileSettled_ = setStoreFileAside(url_, kCategory, "not a JSON array");
        return;
    }
    const Json document = read.document;  // the wire readers work on ordered JSON
    for (std::size_t i = 0; i < document.size(); ++i) {
        try {
            items_.push_back(itemFromFile(json_fields::requireObject(document[i])));
        } catch (const wire::DecodeError& error) {
            platform::Log::error(kCategory, "skipping saved item [" + std::to_string(i) + "]: " + error.path() + " " +
                                                wire::problemText(error));
        }
    }
}

void SavedItemsStore::save() {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& item : items_) array.push_back(fileForm(item));
    if (!fileSettled_) {
        // The file was there but could not be read or moved aside: try once more before writing over it.
        auto read = readStoreFile(url_, kCategory);
        fileSettled_ = read.status == StoreFileRead::Status::missing || read.status == StoreFileRead::Status::setAside;
    }
    if (fileSettled_) writeStoreFile(url_, array.dump(), kCategory);
    if (reindex_) reindex_(items_);
}

std::vector<SavedItemsStore::Item> SavedItemsStore::items(Kind kind) const {
    std::vector<Item> result;
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(result), [&](const Item& i) { return i.kind == kind; });
    return result;
}

bool SavedItemsStore::isSaved(Kind kind, const std::string& key) const {
    return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.kind == kind && i.key == key; });
}

bool SavedItemsStore::toggle(Kind kind, const std::string& key, const std::string& title, const std::string& subtitle,
                             const std::string& meaning, const std::string& level) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.kind == kind && i.key == key; });
    if (found != items_.end()) {
        items_.erase(found);
        save();
        loop_.kick();
        return false;
    }
    items_.insert(items_.begin(), Item{kind, key, title, subtitle, meaning, level, std::nullopt, now()});
    save();
    loop_.kick();
    return true;
}

void SavedItemsStore::setNote(const std::string& id, const std::optional<std::string>& note) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id() == id; });
    if (found == items_.end()) return;
    std::optional<std::string> cleaned;
    if (note) {
        std::string text = trimmed(*note);
        if (!text.empty()) cleaned = std::move(text);
    }
    found->note = std::move(cleaned);
    save();
    loop_.kick();
}

void SavedItemsStore::remove(const std::string& id) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id() == id; });
    if (found == items_.end()) return;
    items_.erase(found);
    save();
    loop_.kick();
}

void SavedItemsStore::configure(std::shared_ptr<const VelmarinAPI> api, std::optional<std::string> userId) {
    api_ = std::move(api);
    userId_ = std::move(userId);
    loop_.kick();
}

void SavedItemsStore::merge(const std::vector<SavedItemDTO>& serverItems) {
    // By id, first occurrence wins; insertion order kept for the stable sort below.
    std::vector<Item> merged;
    std::map<std::string, std::size_t> byId;
    for (const auto& item : items_)
        if (byId.emplace(item.id(), merged.size()).second) merged.push_back(item);
    for (const auto& entry : serverItems) {
        auto kind = kindFromRaw(entry.kind);
        if (!kind) continue;
        Item built{*kind, entry.key, entry.title, entry.subtitle, entry.meaning, entry.level, entry.note,
                   entry.addedAt.value_or(now())};
        auto found = byId.find(entry.id);  // the id as sent, not rebuilt from kind and key
        if (found == byId.end()) {
            byId.emplace(entry.id, merged.size());
            merged.push_back(std::move(built));
        } else if (!merged[found->second].note && built.note) {
            merged[found->second] = std::move(built);
        }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Item& a, const Item& b) { return a.addedAt > b.addedAt; });
    if (merged == items_) return;
    items_ = std::move(merged);
    save();
}

runtime::Task<bool> SavedItemsStore::syncPass(PullPushLoop::Alive alive) {
    auto api = api_;
    const std::string userId = *userId_;
    // Named awaiters: GCC 12 destroys a temporary with captures in a co_await expression twice.
    auto pull = runtime::onBackground([api, userId] { return api->savedPull(userId); });
    auto pulled = co_await pull;
    if (alive.expired() || !pulled) co_return false;
    merge(*pulled);
    std::vector<SavedItemDTO> outgoing;
    for (const auto& item : items_) outgoing.push_back(item.dto());
    auto push = runtime::onBackground([api, userId, outgoing = std::move(outgoing)] {
        return api->savedPush(userId, outgoing);
    });
    auto pushed = co_await push;
    if (alive.expired()) co_return false;
    co_return pushed.has_value();
}

}  // namespace velmarin
