/*
 * Keeps the learner's saved vocabulary, kanji and grammar items in a SyncedCollection, with Traits
 * supplying the file form, the server form, merge rules and ordering. Item converts to the
 * server's SavedItemDTO, a share line and skim cards. Edits go through collection_.update, whose
 * lambda returns false when the target is not found and true otherwise. Screen views are cached in
 * shown_ and rebuilt lazily once the collection's revision moves past the one they were made for.
 */
#include "stores/SavedItemsStore.h"

#include <algorithm>
#include <map>

#include "models/CurrentTime.h"
#include "models/JLPTLevel.h"
#include "system/AppPaths.h"
#include "system/DateCoding.h"
#include "system/Log.h"
#include "system/Trimming.h"

namespace velmarin {

namespace {
// Uses ordered_json so the keys are written in this order; "note" is written only when present,
// and "addedAt" has no fractional seconds.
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

// An unknown kind or an addedAt that does not parse without a fraction throws wire::DecodeError
// naming the field.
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


// The hooks SyncedCollection is built with: records are matched by id ("kind:key"), stored under
// category "saved", and exchanged with the API as SavedItemDTO.
struct SavedItemsStore::Traits {
    static constexpr const char* kCategory = "saved";
    static constexpr const char* kElementName = "saved item";
    static std::string key(const Item& item) { return item.id(); }
    static nlohmann::ordered_json toFile(const Item& item) { return fileForm(item); }
    static Item fromFile(const Json& json) { return itemFromFile(json_fields::requireObject(json)); }
    // The id as sent, not rebuilt from kind and key.
    static std::string serverKey(const SavedItemDTO& entry) { return entry.id; }
    static std::optional<runtime::WallTime> serverTime(const SavedItemDTO& entry) { return entry.addedAt; }
    // An entry whose kind is unknown yields no item, so it is dropped; one without addedAt is
    // stamped with the current time.
    static std::optional<Item> fromServer(const SavedItemDTO& entry) {
        auto kind = kindFromRaw(entry.kind);
        if (!kind) return std::nullopt;
        return Item{*kind, entry.key, entry.title, entry.subtitle, entry.meaning, entry.level, entry.note,
                    entry.addedAt.value_or(currentWallTime())};
    }
    // The device's item wins, except that a server note fills an item without one.
    static bool replaces(const Item& local, const Item& incoming) { return !local.note && incoming.note; }
    // Compares the whole DTO, so a difference in any field, note and addedAt included, counts as
    // not the same.
    static bool sameOnServer(const Item& local, const SavedItemDTO& server) { return local.dto() == server; }
    static void arrange(std::vector<Item>& items) {
        // Newest addedAt first; the stable sort keeps items with equal times in their previous
        // order.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.addedAt > b.addedAt; });
    }
    static APIResult<std::vector<SavedItemDTO>> pull(const VelmarinAPI& api, const std::string& userId) {
        return api.savedPull(userId);
    }
    static APIResult<std::vector<SavedItemDTO>> push(const VelmarinAPI& api, const std::string& userId,
                                                     const std::vector<Item>& items) {
        std::vector<SavedItemDTO> outgoing;
        for (const auto& item : items) outgoing.push_back(item.dto());
        return api.savedPush(userId, outgoing);
    }
};

std::string_view SavedItemsStore::rawValue(Kind kind) {
    switch (kind) {
        case Kind::vocab: return "vocab";
        case Kind::kanji: return "kanji";
        case Kind::grammar: return "grammar";
    }
    // Reached only for a value outside the three enumerators.
    return "vocab";
}

// Exact, case-sensitive match against rawValue: "kanji" gives Kind::kanji, while "Kanji" gives
// none.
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

// For example, kind kanji and key "水" give "kanji:水".
std::string SavedItemsStore::Item::id() const { return std::string(rawValue(kind)) + ":" + key; }

SavedItemDTO SavedItemsStore::Item::dto() const {
    return SavedItemDTO{id(), std::string(rawValue(kind)), key, title, subtitle, meaning, level, note, addedAt};
}

// For example, title "食べる", subtitle "たべる", meaning "eat" and level "N5" give "食べる (たべる) — eat ·
// N5".
std::string SavedItemsStore::Item::shareText() const {
    std::string text = title;
    auto add = [&text](const std::string& part) { text += " " + part; };
    if (!subtitle.empty() && subtitle != title) add("(" + subtitle + ")");
    if (!meaning.empty()) add("— " + meaning);
    if (!level.empty()) add("· " + level);
    if (note && !note->empty()) add("— " + *note);
    return text;
}

std::vector<Card> SavedItemsStore::skimCards(const std::vector<Item>& items, runtime::WallTime now) {
    std::vector<Card> cards;
    cards.reserve(items.size());
    for (const Item& item : items) {
        Card card;
        card.itemKey = item.id();
        // Maps the kind through its raw string; a string Card does not know falls back to vocab.
        card.kind = cardKindFromRaw(rawValue(item.kind)).value_or(CardKind::vocab);
        card.expression = item.title;
        card.reading = item.subtitle;
        card.meaning = item.meaning;
        // An empty level becomes the text of kDefaultJLPTLevel.
        card.level = item.level.empty() ? levelText(kDefaultJLPTLevel) : item.level;
        card.memory = MemoryState::newState(now);
        cards.push_back(std::move(card));
    }
    return cards;
}

SavedItemsStore::SavedItemsStore(std::optional<std::filesystem::path> directory)
    : collection_((directory ? *directory : platform::AppPaths::appFolder()) / "saved-items.json") {}

std::vector<SavedItemsStore::Item> SavedItemsStore::items(Kind kind) const {
    std::vector<Item> result;
    std::copy_if(items().begin(), items().end(), std::back_inserter(result), [&](const Item& i) { return i.kind == kind; });
    return result;
}

// For example, kindFilter 2 gives kAllKinds[1], the kanji, while 0, 4 or -1 gives every item.
std::vector<SavedItemsStore::Item> SavedItemsStore::filtered(int kindFilter) const {
    const int kinds = static_cast<int>(kAllKinds.size());
    if (kindFilter >= 1 && kindFilter - 1 < kinds) return items(kAllKinds[std::size_t(kindFilter - 1)]);
    return items();
}

std::size_t SavedItemsStore::slotOf(int kindFilter) {
    // Slot 0 holds every kind and slots 1 to 3 hold one kind each, matching Shown's arrays of
    // kAllKinds.size() + 1.
    return kindFilter >= 1 && kindFilter <= static_cast<int>(kAllKinds.size()) ? std::size_t(kindFilter) : 0;
}

SavedItemsStore::Shown& SavedItemsStore::current() const {
    // Any change of revision discards the cached items, cards and counts together.
    if (!shown_.valid || shown_.revision != collection_.revision()) shown_ = Shown{collection_.revision(), true, {}, {}, {}};
    return shown_;
}

std::shared_ptr<const std::vector<SavedItemsStore::Item>> SavedItemsStore::shown(int kindFilter) const {
    const std::size_t slot = slotOf(kindFilter);
    auto& held = current().items[slot];
    // Slot 0 takes collection_.shared(); a kind's slot gets a filtered vector, built once per
    // revision.
    if (!held) held = slot == 0 ? collection_.shared() : std::make_shared<const std::vector<Item>>(items(kAllKinds[slot - 1]));
    return held;
}

std::shared_ptr<const std::vector<Card>> SavedItemsStore::shownSkimCards(int kindFilter, runtime::WallTime now) const {
    auto& held = current().cards[slotOf(kindFilter)];
    // Cards are built at the first ask after a change with that call's `now`; until the revision
    // moves, later calls return them and ignore their own `now`.
    if (!held) held = std::make_shared<const std::vector<Card>>(skimCards(*shown(kindFilter), now));
    return held;
}

std::array<std::size_t, SavedItemsStore::kAllKinds.size()> SavedItemsStore::kindCounts() const {
    auto& counts = current().counts;
    // Counted once per revision, by a single pass over the items.
    if (!counts) {
        counts.emplace();
        counts->fill(0);
        for (const Item& item : items())
            for (std::size_t p = 0; p < kAllKinds.size(); ++p)
                if (item.kind == kAllKinds[p]) ++(*counts)[p];
    }
    return *counts;
}

bool SavedItemsStore::isSaved(Kind kind, const std::string& key) const {
    return std::any_of(items().begin(), items().end(), [&](const Item& i) { return i.kind == kind && i.key == key; });
}

bool SavedItemsStore::toggle(Kind kind, const std::string& key, const std::string& title, const std::string& subtitle,
                             const std::string& meaning, const std::string& level) {
    // Stays false when an existing item is removed.
    bool saved = false;
    collection_.update([&](std::vector<Item>& items) {
        auto found = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.kind == kind && i.key == key; });
        if (found != items.end()) {
            items.erase(found);
            return true;
        }
        // Inserted at the front with no note and the current time, so the list stays newest first
        // without a sort.
        items.insert(items.begin(), Item{kind, key, title, subtitle, meaning, level, std::nullopt, currentWallTime()});
        saved = true;
        return true;
    });
    return saved;
}

void SavedItemsStore::setNote(const std::string& id, const std::optional<std::string>& note) {
    collection_.update([&](std::vector<Item>& items) {
        auto found = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id() == id; });
        // An unknown id leaves the list as it is.
        if (found == items.end()) return false;
        std::optional<std::string> cleaned;
        if (note) {
            // Unicode's white space: a note of ideographic or no-break spaces is as blank as one of blanks.
            std::string text(platform::trimmedWhiteSpace(*note));
            if (!text.empty()) cleaned = std::move(text);
        }
        // Absent, empty or white-space-only input clears the note.
        found->note = std::move(cleaned);
        return true;
    });
}

void SavedItemsStore::remove(const std::string& id) {
    collection_.update([&](std::vector<Item>& items) {
        auto found = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id() == id; });
        // An unknown id changes nothing.
        if (found == items.end()) return false;
        items.erase(found);
        return true;
    });
}

void SavedItemsStore::configure(std::shared_ptr<const VelmarinAPI> api, std::optional<std::string> userId) {
    // Passes the client and user to the collection, which runs the pull, merge and push with them.
    collection_.configure(std::move(api), std::move(userId));
}

// Follows Traits: the device's item wins unless it lacks a note that the server's has.
void SavedItemsStore::merge(const std::vector<SavedItemDTO>& serverItems) { collection_.merge(serverItems); }

}  // namespace velmarin
