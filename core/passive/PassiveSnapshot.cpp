/*
 * Keeps the widget's card snapshot as a JSON file with a pictures folder beside it, at a location
 * tests can redirect. write, readContents and moveToBack each find the file through url(), take
 * its inter-process lock, and only then call readLocked or writeLocked, which assume the lock is
 * held. moveToBack reads and rewrites under one lock, so its reorder applies to the latest written
 * list. cacheImages hands a copy of the cards to a background job that prunes the pictures folder
 * to the first `limit` cards and fetches the pictures that are missing.
 */
#include "passive/PassiveSnapshot.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "models/JsonCoder.h"
#include "passive/SnapshotPictures.h"
#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "passive/PathOverride.h"
#include "stores/StoreFile.h"
#include "system/FileLock.h"
#include "system/Log.h"

namespace velmarin {

namespace fs = std::filesystem;
using platform::Log;

namespace {

constexpr const char* kSnapshotFileName = "passive_snapshot.json";
constexpr const char* kImagesFolder = "images";
constexpr const char* kPassiveSnapshotLog = "passive";

// A function-local static exists on first use, whatever order statics start in; PathOverride's own
// mutex guards it across threads.
PathOverride& snapshotFileOverride() {
    static PathOverride path;
    return path;
}

// Derived from url(), so an overridden snapshot location moves the pictures folder with it.
fs::path imagesDir() { return PassiveSnapshot::url().parent_path() / kImagesFolder; }

// Read under the file's lock. The file is the application's copy of data kept elsewhere: a damaged
// one is left for the next write to replace, and what a read drops is logged with the reason.
SnapshotContents readLocked(const fs::path& file) {
    const StoreFileRead read = readStoreFile(file, kPassiveSnapshotLog, Salvage::none, Damaged::leave);
    if (read.status != StoreFileRead::Status::parsed) return {};  // missing, or unusable (logged)
    const nlohmann::json& document = read.document;
    auto dropped = [&](const std::string& why) {
        Log::error(kPassiveSnapshotLog, "snapshot: cards of " + file.filename().string() + " dropped: " + why);
    };
    // An object is the form written with an account; anything else is tried as the bare array
    // written without one.
    if (document.is_object()) {
        const auto account = document.find("account");
        const auto cardsFound = document.find("cards");
        // A missing or non-string account, or no cards key, gives no account and no cards, as if
        // there were no file.
        if (account == document.end() || !account->is_string() || cardsFound == document.end()) {
            dropped("no account and cards in it");
            return {};
        }
        auto cards = JsonCoder::standard().decodeDocument<std::vector<Card>>(*cardsFound);
        if (!cards) {
            dropped(cards.error().message);
            // The account is still returned when only the cards fail to decode, so a reader learns
            // whom the file was written for.
            return {account->get<std::string>(), {}};
        }
        return {account->get<std::string>(), std::move(*cards)};
    }
    auto cards = JsonCoder::standard().decodeDocument<std::vector<Card>>(document);
    if (!cards) {
        dropped(cards.error().message);
        return {};
    }
    // A bare array yields an unknown account (none), kept apart from "" so callers can tell an old
    // file from one written while no one's data was open.
    return {std::nullopt, std::move(*cards)};
}

// The caller holds the file's lock.
void writeLocked(const fs::path& file, const std::vector<Card>& cards, std::int64_t limit,
                 const std::optional<std::string>& account) {
    // Clamping keeps the slice inside the vector: limit -5 gives 0 cards, limit 64 with 10 cards
    // gives 10, and limit 3 with 10 cards gives 3.
    const auto count = std::size_t(std::clamp<std::int64_t>(limit, 0, std::int64_t(cards.size())));
    const std::vector<Card> head(cards.begin(), cards.begin() + std::ptrdiff_t(count));
    auto text = JsonCoder::standard().encode(head);
    if (!text) {
        Log::error(kPassiveSnapshotLog, "snapshot: write failed " + text.error().message);
        return;
    }
    // dump() quotes and escapes the account, so the hand-joined object stays valid JSON; account
    // "a" gives {"account":"a","cards":[...]}, and the cards' text is the same in both forms.
    if (account) *text = "{\"account\":" + nlohmann::json(*account).dump() + ",\"cards\":" + *text + "}";
    // writeStoreFile logs its own failures, so only success is logged here.
    if (!writeStoreFile(file, *text, kPassiveSnapshotLog)) return;
    Log::debug(kPassiveSnapshotLog, "snapshot: wrote " + std::to_string(count) + " cards");
}

// The folder and the lock; without them the file is left alone.
std::optional<platform::FileLock> lockForWriting(const fs::path& file) {
    // The folder must exist before the lock can be taken, since the lock file lies beside the
    // snapshot.
    if (!platform::ensureFolder(file.parent_path())) {
        Log::error(kPassiveSnapshotLog, "snapshot: app group container unavailable");
        return std::nullopt;
    }
    auto lock = platform::FileLock::acquire(file);
    if (!lock) {
        // Unlocked, the other process's write could be undone: refuse rather than risk it.
        Log::error(kPassiveSnapshotLog, "snapshot: write failed " + lock.error().message);
        return std::nullopt;
    }
    // Moved out so the lock stays held for as long as the caller keeps the returned value.
    return std::move(*lock);
}

void cacheNow(const std::vector<Card>& cards, const PassiveSnapshot::Resolver& resolve, std::int64_t limit,
              DownloadLimits downloadLimits) {
    const fs::path folder = imagesDir();
    if (auto made = platform::ensureFolder(folder); !made) {
        Log::debug(kPassiveSnapshotLog, "pictures not cached: " + made.error().message);
        return;
    }
    // Same clamp as writeLocked; with kPictureLimit 12 and 30 cards, only the first 12 are
    // mirrored.
    const auto count = std::size_t(std::clamp<std::int64_t>(limit, 0, std::int64_t(cards.size())));
    const std::vector<Card> head(cards.begin(), cards.begin() + std::ptrdiff_t(count));

    // Only file names are kept and compared, since every picture is named directly inside the
    // folder.
    std::set<fs::path> keep;
    for (const Card& card : head)
        if (auto file = PassiveSnapshot::imageFileURL(card)) keep.insert(file->filename());
    std::error_code error;
    // The error_code forms keep a bad entry from throwing: an iteration error stops pruning, a
    // failed removal skips just that entry.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (keep.count(entry->path().filename())) continue;
        std::error_code removal;
        // remove_all also clears any subfolder, since no picture name matches one.
        fs::remove_all(entry->path(), removal);
        if (removal) Log::debug(kPassiveSnapshotLog, "stale picture not deleted: " + removal.message());
    }
    if (error) Log::debug(kPassiveSnapshotLog, "pictures not pruned: " + error.message());

    for (const Card& card : head) {
        const auto file = PassiveSnapshot::imageFileURL(card);
        if (!file || fs::exists(*file)) continue;  // a cached picture is never fetched again
        // With no resolver, or no address for this picture path, the card is skipped without a log
        // line.
        const auto address = resolve ? resolve(card.imagePath) : std::nullopt;
        if (!address) continue;
        // Downloads run one at a time on this background thread, in card order.
        auto answer = VelmarinAPI::download(*address, downloadLimits);
        if (!answer) {
            Log::debug(kPassiveSnapshotLog, "picture of " + card.itemKey + " not fetched: " + answer.error().message());
            continue;
        }
        // An error page stored under a picture's name would stay for good: it is never fetched again.
        if (answer->status < 200 || answer->status > 299 || !looksLikePicture(answer->contentType, answer->body)) {
            Log::debug(kPassiveSnapshotLog, "picture of " + card.itemKey + " not kept: status " +
                                         std::to_string(answer->status) + ", " + answer->contentType);
            continue;
        }
        // Written atomically, so a picture is either whole or absent; after a failure no file
        // exists, so the next call tries that card again.
        if (auto written = platform::writeFileAtomically(*file, answer->body); !written)
            Log::debug(kPassiveSnapshotLog, "picture of " + card.itemKey + " not written: " + written.error().message);
    }
}

}  // namespace

void PassiveSnapshot::setFileURLOverride(std::optional<fs::path> file) { snapshotFileOverride().set(std::move(file)); }

std::optional<fs::path> PassiveSnapshot::fileURLOverride() { return snapshotFileOverride().get(); }

fs::path PassiveSnapshot::url() {
    // Looked up on every call, so a test's new override applies to the next operation.
    if (auto file = fileURLOverride()) return *file;
    return platform::AppPaths::groupFolder() / kSnapshotFileName;
}

void PassiveSnapshot::write(const std::vector<Card>& cards, std::int64_t limit, std::optional<std::string> account) {
    const fs::path file = url();
    auto lock = lockForWriting(file);
    if (!lock) return;
    // The lock is released when `lock` goes out of scope, after the write has finished.
    writeLocked(file, cards, limit, account);
}

// Drops the account; callers that need it use readContents.
std::vector<Card> PassiveSnapshot::read() { return readContents().cards; }

SnapshotContents PassiveSnapshot::readContents() {
    const fs::path file = url();
    if (!fs::exists(file)) return {};  // nothing to read: no lock file is created for nothing
    auto lock = platform::FileLock::acquire(file);
    if (!lock) {
        Log::error(kPassiveSnapshotLog, "snapshot: not read: " + lock.error().message);
        return {};
    }
    return readLocked(file);
}

void PassiveSnapshot::moveToBack(const std::string& itemKey) {
    const fs::path file = url();
    if (!fs::exists(file)) return;  // nothing to move: no lock file is created for nothing
    auto lock = lockForWriting(file);
    if (!lock) return;
    SnapshotContents contents = readLocked(file);  // the latest complete write
    auto& cards = contents.cards;
    auto found = std::find_if(cards.begin(), cards.end(), [&](const Card& card) { return card.itemKey == itemKey; });
    // No matching card leaves the file untouched: no write at all.
    if (found == cards.end()) return;
    // Moves only the found card to the end: [A, B, C, D] with B found becomes [A, C, D, B].
    std::rotate(found, found + 1, cards.end());
    // Rewritten with the account read back, so a bare-array file stays a bare array and an account
    // file keeps its account.
    writeLocked(file, cards, kCardLimit, contents.account);
}

std::optional<fs::path> PassiveSnapshot::imageFileURL(const Card& card) {
    // pictureFileName decides the name from the item key and picture path; without one there is no
    // cache file.
    auto name = pictureFileName(card.itemKey, card.imagePath);
    if (!name) return std::nullopt;
    return imagesDir() / *name;
}

runtime::Task<void> PassiveSnapshot::cacheImages(std::vector<Card> cards, Resolver resolve, std::int64_t limit,
                                                 DownloadLimits downloadLimits) {
    // The cards and resolver are moved into the lambda, so the job owns them for as long as it
    // runs on the background pool.
    auto job = runtime::onBackground([cards = std::move(cards), resolve = std::move(resolve), limit, downloadLimits] {
        cacheNow(cards, resolve, limit, downloadLimits);
    });
    // The task finishes only after pruning and every download attempt are done.
    co_await job;
}

}  // namespace velmarin
