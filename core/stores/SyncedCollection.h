#pragma once
// SyncedCollection: a list of records the learner keeps (the saved items, the wrong-answer book) in a
// JSON file of its own, kept in step with the study server by pull, merge and push (PullPushLoop)
// once configure() has given it a client and a user.
//
// Removals sync. The server answers a pull with the list it was last pushed, so a merge that only
// added would bring back whatever the learner removed since. The collection remembers each removal,
// with its time, until a successful push has carried the list without it: a merge skips a server
// record the learner removed unless the server's copy is newer than the removal (changed again on
// another device). A record absent from a pull is never taken away here: absence also follows a
// push that raced this device's, and losing the learner's record is worse than keeping one.
// Edits sync the same way: a record the learner changed here (a note cleared, say) is remembered until
// a successful push has carried it, and until then the device's copy wins whatever Traits::replaces
// says; otherwise the pull before that push would hand the old copy back (a server note refilling the
// note just cleared).
// Both live beside the list in "<file stem>.sync.json": {"removed": [{"key", "at" (ISO 8601, whole
// seconds)}], "edited": ["key", ...]}; the list's own file keeps its format. Without that file the
// merge only adds, and a file without "edited" holds no edit.
//
// File rules (StoreFileLoader): read once, at construction; a file that is not a JSON array is moved
// aside, never overwritten; an array cut short or damaged inside, or holding an element that does not
// decode, is moved aside too, and its elements that still read are kept and written back at once
// (setAside() says what was lost, for the learner to be told). A file that
// could not be read then is tried again at each save, and what it holds joins the list.
//
// Traits (complete wherever the member bodies are instantiated, i.e. in the store's own source):
//   kCategory, kElementName                       log category, what a list element is called
//   key(const Record&) -> std::string             the record's identity
//   toFile(const Record&) -> Json, fromFile(const Json&) -> Record (throws on a bad element)
//   serverKey(const Server&), serverTime(const Server&) -> std::optional<WallTime>
//   fromServer(const Server&) -> std::optional<Record>   none: skipped
//   replaces(const Record& local, const Record& incoming) -> bool
//   sameOnServer(const Record&, const Server&) -> bool   a push of the record would leave the entry as it is
//   arrange(std::vector<Record>&)                 order and bound after a merge
//   pull(api, user) -> APIResult<std::vector<Server>>, push(api, user, const std::vector<Record>&)
// The list is held once: shared() hands out the list itself, and a change made while it is out edits a
// copy (the holder keeps what it was given). revision() moves with every change of the list.
// Main actor only; server calls run on the background pool.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/VelmarinAPI.h"
#include "models/CurrentTime.h"
#include "runtime/Task.h"
#include "stores/PullPushLoop.h"
#include "stores/StoreFileLoader.h"
#include "system/DateCoding.h"
#include "system/Log.h"

namespace velmarin {

template <class Record, class Traits>
class SyncedCollection {
public:
    using OnSaved = std::function<void(const std::vector<Record>&)>;

    explicit SyncedCollection(std::filesystem::path file);
    SyncedCollection(const SyncedCollection&) = delete;
    SyncedCollection& operator=(const SyncedCollection&) = delete;

    const std::vector<Record>& records() const { return *records_; }
    std::shared_ptr<const std::vector<Record>> shared() const { return records_; }
    std::uint64_t revision() const { return revision_; }
    // Lets `change` edit the list (answering whether it changed anything); a record that leaves it is
    // remembered as removed now, one that comes back is no longer, one that stays but differs is
    // remembered as edited. Saves and syncs a change.
    template <class Change>
    void update(Change&& change);
    void configure(std::shared_ptr<const VelmarinAPI> api, std::optional<std::string> userId);
    template <class Server>
    void merge(const std::vector<Server>& serverRecords);

    // Heard after every save, with the list as saved.
    void setOnSaved(OnSaved onSaved) { onSaved_ = std::move(onSaved); }
    const OnSaved& onSaved() const { return onSaved_; }

    const std::filesystem::path& file() const { return file_.file(); }
    // Set when the read found the file damaged and moved it aside (StoreFileLoader::setAside).
    const std::optional<StoreFileLoader::SetAside>& setAside() const { return file_.setAside(); }
    bool isSyncing() const { return loop_.syncing(); }
    bool isDirty() const { return loop_.dirty(); }

private:
    void load();
    void loadSyncState();
    void save();
    void saveSyncState();
    runtime::Task<bool> syncPass(runtime::Lifetime::Watch store);
    // The list to edit in place: a copy when the one held is also out (shared()).
    std::vector<Record>& editable();
    template <class Server>
    bool serverHoldsAll(const std::vector<Server>& pulled) const;

    StoreFileLoader file_;
    StoreFileLoader syncFile_;
    std::shared_ptr<std::vector<Record>> records_ = std::make_shared<std::vector<Record>>();
    std::uint64_t revision_ = 0;
    std::map<std::string, runtime::WallTime> removed_;
    // Key to the edit's sequence number: a push carries the edits it saw, not one made while on the wire.
    std::map<std::string, std::uint64_t> edited_;
    std::uint64_t editSequence_ = 0;
    std::shared_ptr<const VelmarinAPI> api_;
    std::optional<std::string> userId_;
    OnSaved onSaved_;
    PullPushLoop loop_;
};

// --- Implementation -------------------------------------------------------------------------------

template <class Record, class Traits>
SyncedCollection<Record, Traits>::SyncedCollection(std::filesystem::path file)
    : file_(file, Traits::kCategory, Salvage::arrayElements),
      syncFile_(std::filesystem::path(file).replace_extension(".sync.json"), Traits::kCategory),
      loop_([this] { return api_ && userId_; }, [this](runtime::Lifetime::Watch store) { return syncPass(store); }) {
    load();
    loadSyncState();
    // What was recovered exists only here until written: the damaged file is aside.
    if (file_.setAside() && file_.setAside()->kept > 0) save();
}

template <class Record, class Traits>
void SyncedCollection<Record, Traits>::load() {
    file_.load([this](const nlohmann::json& read) -> Expected<void> {
        if (!read.is_array()) return fail("decoding", "not a JSON array");
        const Json document = read;  // the wire readers work on ordered JSON
        std::set<std::string> held;
        for (const auto& record : *records_) held.insert(Traits::key(record));
        for (std::size_t i = 0; i < document.size(); ++i) {
            const std::string where = std::string("skipping ") + Traits::kElementName + " [" + std::to_string(i) + "]: ";
            try {
                Record record = Traits::fromFile(document[i]);
                // Records kept or removed before the file could be read are newer than the file's.
                const std::string key = Traits::key(record);
                if (!held.count(key) && !removed_.count(key)) {
                    editable().push_back(std::move(record));
                    ++revision_;
                }
            } catch (const wire::DecodeError& error) {
                platform::Log::error(Traits::kCategory, where + error.path() + " " + wire::problemText(error));
                file_.elementLost();
            } catch (const nlohmann::json::exception& error) {
                platform::Log::error(Traits::kCategory, where + error.what());
                file_.elementLost();
            }
        }
        return {};
    });
}

template <class Record, class Traits>
void SyncedCollection<Record, Traits>::loadSyncState() {
    // Failing it only makes the merge add-only again; the file is kept aside for a look.
    syncFile_.load([this](const nlohmann::json& document) -> Expected<void> {
        std::map<std::string, runtime::WallTime> stored;
        std::set<std::string> edited;
        try {
            for (const auto& removal : document.at("removed")) {
                auto at = platform::parseIso8601(removal.at("at").get<std::string>(), platform::Fraction::without);
                if (!at) return fail("decoding", "removal without a date");
                stored[removal.at("key").get<std::string>()] = *at;
            }
            if (document.contains("edited"))
                for (const auto& key : document.at("edited")) edited.insert(key.get<std::string>());
        } catch (const nlohmann::json::exception& error) {
            return fail("decoding", error.what());
        }
        // Removals and edits made before the file could be read are newer than the file's.
        for (auto& [key, at] : stored) removed_.try_emplace(key, at);
        for (const auto& key : edited) edited_.try_emplace(key, 0);
        return {};
    });
}

template <class Record, class Traits>
void SyncedCollection<Record, Traits>::save() {
    load();  // a file that could not be read at construction is tried again before it is written over
    // Record by record into the text (the bytes of the whole array's dump): no document of the whole
    // list beside it.
    std::string text = "[";
    for (const auto& record : *records_) {
        if (text.size() > 1) text += ',';
        text += Traits::toFile(record).dump();
    }
    text += ']';
    file_.write(text, records_->size());
    saveSyncState();
    if (onSaved_) onSaved_(*records_);
}

template <class Record, class Traits>
void SyncedCollection<Record, Traits>::saveSyncState() {
    loadSyncState();
    if (!syncFile_.isRead()) return;
    if (removed_.empty() && edited_.empty() && !std::filesystem::exists(syncFile_.file())) return;
    nlohmann::ordered_json removed = nlohmann::ordered_json::array();
    for (const auto& [key, at] : removed_)
        removed.push_back({{"key", key}, {"at", platform::formatIso8601(at, platform::Fraction::without)}});
    nlohmann::ordered_json edited = nlohmann::ordered_json::array();
    for (const auto& entry : edited_) edited.push_back(entry.first);
    nlohmann::ordered_json document{{"removed", std::move(removed)}, {"edited", std::move(edited)}};
    syncFile_.write(document.dump());
}

template <class Record, class Traits>
template <class Change>
void SyncedCollection<Record, Traits>::update(Change&& change) {
    std::map<std::string, Record> before;
    for (const auto& record : *records_) before.emplace(Traits::key(record), record);
    if (!change(editable())) return;
    ++revision_;
    std::set<std::string> after;
    for (const auto& record : *records_) {
        const std::string key = Traits::key(record);
        after.insert(key);
        if (auto was = before.find(key); was != before.end() && !(was->second == record)) edited_[key] = ++editSequence_;
    }
    // Rounded up to whole seconds, as the file keeps them: read back, a removal must not fall before
    // the record it removed.
    const auto now = std::chrono::ceil<std::chrono::seconds>(currentWallTime());
    for (const auto& [key, record] : before)
        if (!after.count(key)) {
            removed_[key] = now;
            edited_.erase(key);
        }
    for (const auto& key : after) removed_.erase(key);
    save();
    loop_.kick();
}

template <class Record, class Traits>
void SyncedCollection<Record, Traits>::configure(std::shared_ptr<const VelmarinAPI> api,
                                                 std::optional<std::string> userId) {
    api_ = std::move(api);
    userId_ = std::move(userId);
    loop_.kick();
}

template <class Record, class Traits>
template <class Server>
void SyncedCollection<Record, Traits>::merge(const std::vector<Server>& serverRecords) {
    // By key, first occurrence wins; insertion order kept for the arrangement below.
    std::vector<Record> merged;
    std::map<std::string, std::size_t> byKey;
    for (const auto& record : *records_)
        if (byKey.emplace(Traits::key(record), merged.size()).second) merged.push_back(record);
    for (const auto& entry : serverRecords) {
        const std::string key = Traits::serverKey(entry);
        if (auto removal = removed_.find(key); removal != removed_.end()) {
            auto changed = Traits::serverTime(entry);
            if (!changed || *changed <= removal->second) continue;  // removed here after the server had it
            removed_.erase(removal);
        }
        auto incoming = Traits::fromServer(entry);
        if (!incoming) continue;
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            byKey.emplace(key, merged.size());
            merged.push_back(std::move(*incoming));
        } else if (!edited_.count(key) && Traits::replaces(merged[found->second], *incoming)) {
            merged[found->second] = std::move(*incoming);
        }
    }
    Traits::arrange(merged);
    if (merged == *records_) return;
    records_ = std::make_shared<std::vector<Record>>(std::move(merged));
    ++revision_;
    save();
}

template <class Record, class Traits>
runtime::Task<bool> SyncedCollection<Record, Traits>::syncPass(runtime::Lifetime::Watch store) {
    auto api = api_;
    const std::string userId = *userId_;
    // Named awaiters: GCC 12 destroys a temporary with captures in a co_await expression twice.
    auto pull = runtime::onBackground([api, userId] { return Traits::pull(*api, userId); });
    auto pulled = co_await pull;
    if (!store.alive() || !pulled) co_return false;
    merge(*pulled);
    // A push that would hand the server what it just answered changes nothing there: the list is not
    // encoded and sent again (for a large list, the largest transient of a sync).
    if (removed_.empty() && edited_.empty() && serverHoldsAll(*pulled)) co_return true;
    const auto carried = removed_;  // what this push tells the server, by leaving it out
    const auto carriedEdits = edited_;
    auto push = runtime::onBackground([api, userId, outgoing = records_] { return Traits::push(*api, userId, *outgoing); });
    auto pushed = co_await push;
    if (!store.alive()) co_return false;
    if (!pushed) co_return false;
    // A removal made while the push was on the wire has a later time, or was undone: it stays.
    for (const auto& [key, at] : carried)
        if (auto removal = removed_.find(key); removal != removed_.end() && removal->second == at) removed_.erase(removal);
    for (const auto& [key, sequence] : carriedEdits)
        if (auto edit = edited_.find(key); edit != edited_.end() && edit->second == sequence) edited_.erase(edit);
    if (carried != removed_ || carriedEdits != edited_) saveSyncState();
    co_return true;
}

template <class Record, class Traits>
std::vector<Record>& SyncedCollection<Record, Traits>::editable() {
    if (records_.use_count() > 1) records_ = std::make_shared<std::vector<Record>>(*records_);
    return *records_;
}

template <class Record, class Traits>
template <class Server>
bool SyncedCollection<Record, Traits>::serverHoldsAll(const std::vector<Server>& pulled) const {
    if (pulled.size() != records_->size()) return false;
    std::map<std::string, const Server*> byKey;
    for (const auto& entry : pulled)
        if (!byKey.emplace(Traits::serverKey(entry), &entry).second) return false;
    for (const auto& record : *records_) {
        auto found = byKey.find(Traits::key(record));
        if (found == byKey.end() || !Traits::sameOnServer(record, *found->second)) return false;
    }
    return true;
}

}  // namespace velmarin
