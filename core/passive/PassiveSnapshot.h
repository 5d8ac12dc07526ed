#pragma once
// PassiveSnapshot: the due cards the application hands to its widget extension, and their pictures,
// in the app-group folder both processes share.
//
// File "passive_snapshot.json" (or fileURLOverride): {"account": <the account it was written for, ""
// for none>, "cards": <the cards>}, compact, the cards a JSON array in review order, in the Card
// coding with the default coder (dates as seconds since 2001-01-01 UTC; any JSON number is read, and
// "\/" in texts). A write that names no account writes the bare array, as versions before accounts
// did; such a file reads with the account unknown. The account goes with every rating given on the
// snapshot's cards, so the rating reaches that learner and no other. Decoding is all or nothing: one
// element missing a key that is always written, a value of the wrong type or a date no clock can hold
// makes the whole file read as empty.
// Folder "images" beside the file: one picture per card, named by pictureFileName (SnapshotPictures.h);
// after cacheImages it holds nothing else.
//
// Two processes write the file: the application (every write) and the extension (moveToBack after a
// rating in a widget). Every read, write and moveToBack runs under one inter-process lock
// (platform::FileLock on "<file>.lock") and goes through StoreFile: a write replaces the file
// atomically, so a reader never sees it torn; a file that does not parse reads as empty and stays
// until the application's next write replaces it (it holds nothing that is not kept elsewhere);
// moveToBack reads under the lock, so it never writes back a list older than one the application
// wrote in between.
//
// Logs (category "passive"): "snapshot: app group container unavailable", "snapshot: write failed
// <reason>" (a lock not taken), StoreFile's lines for a file unusable or not written, and "snapshot:
// cards of <name> dropped: <why>" for a file that parses but does not decode, at error level;
// "snapshot: wrote <n> cards" at debug level.
// Thread safety: any thread and any process. cacheImages is awaited on the main actor and does its
// work on the background pool. fileURLOverride is set by tests before use.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/VelmarinAPI.h"
#include "models/Card.h"
#include "runtime/Task.h"

namespace velmarin {

// What the snapshot file holds. account: none when the file does not say (an earlier version's, or
// no file); "" when it was written while no one's data was open.
struct SnapshotContents {
    std::optional<std::string> account;
    std::vector<Card> cards;
};

class PassiveSnapshot {
public:
    PassiveSnapshot() = delete;

    static constexpr std::int64_t kCardLimit = 64;
    static constexpr std::int64_t kPictureLimit = 12;

    // An optional picture path to its download address (the application passes AppModel::imageURL).
    using Resolver = std::function<std::optional<std::string>(const std::optional<std::string>&)>;

    // Replaces the file's location; the images folder then lies beside it. None: the app-group folder.
    static void setFileURLOverride(std::optional<std::filesystem::path> file);
    static std::optional<std::filesystem::path> fileURLOverride();
    static std::filesystem::path url();

    // The first `limit` cards (none for a limit below 1), written for `account`, become the whole file.
    static void write(const std::vector<Card>& cards, std::int64_t limit,
                      std::optional<std::string> account = std::nullopt);
    // The file's cards in file order; empty when there is no file or it does not decode.
    static std::vector<Card> read();
    // The cards and the account they were written for.
    static SnapshotContents readContents();
    // The first card with this itemKey goes to the end, the others keep their order; the file is
    // rewritten (at most kCardLimit cards, for the same account) only when such a card is there.
    static void moveToBack(const std::string& itemKey);

    // Where the card's picture is or would be cached; none without a picture path or a usable name.
    static std::optional<std::filesystem::path> imageFileURL(const Card& card);

    // Brings the images folder in line with the first `limit` cards: everything else in it is
    // deleted, and each of those cards with a picture path gets its picture unless it is there
    // already. A picture is kept only from a 2xx answer whose body is a picture (looksLikePicture),
    // written whole under its name; every failure skips that card (logged at debug level).
    static runtime::Task<void> cacheImages(std::vector<Card> cards, Resolver resolve, std::int64_t limit,
                                           DownloadLimits downloadLimits = {});
};

}  // namespace velmarin
