#pragma once
// SavedItemsStore: the learner's saved vocabulary, kanji and grammar, each with an optional note, in
// saved-items.json, kept in step with the study server by pull, merge and push once configure() has
// given it a client and a user (the signed-in e-mail), and handed to the Spotlight index after every
// save through the reindex hook that passive learning installs.
// Order: a newly saved item comes first; a merge that changes anything re-sorts newest addedAt first.
// The merge adds what the server has, except what the learner removed since (SyncedCollection): the
// device's item wins, except that a server note fills an item without one.
// File: a JSON array of {"kind", "key", "title", "subtitle", "meaning", "level", "note" (only when
// present), "addedAt" (ISO 8601, UTC, whole seconds, "Z")}; every key but "note" required; removals
// not yet carried to the server in saved-items.sync.json. Read as SyncedCollection reads.
// Main actor only; server calls run on the background pool.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/VelmarinAPI.h"
#include "models/Card.h"
#include "runtime/Clock.h"
#include "stores/SyncedCollection.h"
#include "stores/SyncedStoreStatus.h"

namespace velmarin {

class SavedItemsStore : public SyncedStoreStatus<SavedItemsStore> {
public:
    enum class Kind { vocab, kanji, grammar };
    static constexpr std::array<Kind, 3> kAllKinds{Kind::vocab, Kind::kanji, Kind::grammar};
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(std::string_view raw);
    static std::string_view titleVi(Kind kind);  // "Từ vựng", "Kanji", "Ngữ pháp"

    struct Item {
        Kind kind = Kind::vocab;
        std::string key;
        std::string title;
        std::string subtitle;
        std::string meaning;
        std::string level;
        std::optional<std::string> note;
        runtime::WallTime addedAt;

        std::string id() const;  // "<kind>:<key>"
        SavedItemDTO dto() const;
        // The one line the item is shared and dragged as: title, (reading), — meaning, · level, — note;
        // a part left out when empty, the reading also when it is the title.
        std::string shareText() const;
        friend bool operator==(const Item&, const Item&) = default;
    };

    using SpotlightReindex = std::function<void(const std::vector<Item>&)>;

    // No directory: the app folder. Reads the file.
    explicit SavedItemsStore(std::optional<std::filesystem::path> directory = std::nullopt);
    SavedItemsStore(const SavedItemsStore&) = delete;
    SavedItemsStore& operator=(const SavedItemsStore&) = delete;

    const std::vector<Item>& items() const { return collection_.records(); }
    std::vector<Item> items(Kind kind) const;
    // The items a kind filter shows, in store order: kindFilter n ≥ 1 is kAllKinds[n − 1]; 0 and any
    // value naming no kind show every item.
    std::vector<Item> filtered(int kindFilter) const;
    // The skim's cards, one per item in order, each with a fresh memory as of `now`; an item without a
    // level skims at the default level.
    static std::vector<Card> skimCards(const std::vector<Item>& items, runtime::WallTime now);
    // What a screen shows of the list, made once per change of it and shared until the next (the list
    // itself for every kind): the items of filtered(kindFilter), their skim cards (fresh as of the
    // first ask after the change), and how many items there are of each kind (kAllKinds' order).
    std::shared_ptr<const std::vector<Item>> shown(int kindFilter) const;
    std::shared_ptr<const std::vector<Card>> shownSkimCards(int kindFilter, runtime::WallTime now) const;
    std::array<std::size_t, kAllKinds.size()> kindCounts() const;
    bool isSaved(Kind kind, const std::string& key) const;
    // Removes the item of that kind and key (false) or saves a new one first (true).
    bool toggle(Kind kind, const std::string& key, const std::string& title, const std::string& subtitle,
                const std::string& meaning, const std::string& level);
    // A note trimmed of white space and line breaks; empty or absent clears it.
    void setNote(const std::string& id, const std::optional<std::string>& note);
    void remove(const std::string& id);
    void configure(std::shared_ptr<const VelmarinAPI> api, std::optional<std::string> userId);
    void merge(const std::vector<SavedItemDTO>& serverItems);

    // Passive learning installs the Spotlight index here; until then nothing is indexed.
    void setSpotlightReindex(SpotlightReindex reindex) { collection_.setOnSaved(std::move(reindex)); }
    const SpotlightReindex& spotlightReindex() const { return collection_.onSaved(); }

private:
    friend class SyncedStoreStatus<SavedItemsStore>;
    struct Traits;
    struct Shown {
        std::uint64_t revision = 0;
        bool valid = false;
        std::array<std::shared_ptr<const std::vector<Item>>, kAllKinds.size() + 1> items;
        std::array<std::shared_ptr<const std::vector<Card>>, kAllKinds.size() + 1> cards;
        std::optional<std::array<std::size_t, kAllKinds.size()>> counts;
    };
    // The slot of a kind filter: 0 for every kind and any value naming none.
    static std::size_t slotOf(int kindFilter);
    Shown& current() const;

    SyncedCollection<Item, Traits> collection_;
    mutable Shown shown_;
};

}  // namespace velmarin
