#include "passive/WidgetReviewQueue.h"

#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "models/JsonCoder.h"
#include "models/JsonFields.h"
#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "passive/PathOverride.h"
#include "system/FileLock.h"
#include "system/Log.h"
#include "stores/StoreFile.h"

namespace velmarin {

namespace fs = std::filesystem;
using platform::Log;

namespace {

constexpr const char* kFileName = "widget_reviews.json";
constexpr const char* kWidgetReviewQueueLog = "widget-queue";

PathOverride& fileOverride() {
    static PathOverride path;
    return path;
}

template <class Json>
void writeReview(Json& json, const WidgetReview& review) {
    json = Json::object();
    json["itemKey"] = review.itemKey;
    json["rating"] = review.rating;
    json["at"] = encodeDate(review.at);
    if (review.account) json["account"] = *review.account;
}

fs::path damageURL() { return WidgetReviewQueue::url().replace_extension(".damage.json"); }

// A damaged queue was set aside: the loss (`lost` none when it could not be counted) and whose ratings
// they were wait beside it for the application to tell, whichever process found it (the extension has
// no one to tell). Losses found before the application took the last one add up; one of unknown size
// makes the sum unknown, and one of another account makes it no one account's.
void recordDamage(const std::optional<std::size_t>& lost, std::size_t kept, const std::string& account) {
    const fs::path file = damageURL();
    bool known = lost.has_value();
    std::size_t total = lost.value_or(0);
    std::string owner = account;
    if (const auto earlier = readStoreFile(file, kWidgetReviewQueueLog); earlier.status == StoreFileRead::Status::parsed &&
                                                                earlier.document.is_object()) {
        const auto lostBefore = earlier.document.find("lost");
        if (lostBefore != earlier.document.end() && lostBefore->is_number_unsigned()) total += lostBefore->get<std::size_t>();
        else known = false;
        const auto ownerBefore = earlier.document.find("account");
        if (ownerBefore == earlier.document.end() || !ownerBefore->is_string() || ownerBefore->get<std::string>() != owner)
            owner.clear();
    }
    nlohmann::json document = nlohmann::json::object();
    document["lost"] = nullptr;
    if (known) document["lost"] = total;
    document["kept"] = kept;
    document["account"] = owner;
    writeStoreFile(file, document.dump(), kWidgetReviewQueueLog);
}

// The account every rating read in a damaged queue names, whole or not (an element that does not decode
// may still say whose it was); "" when they name no one account, or none does.
std::string ownerOf(const std::vector<WidgetReview>& whole, const nlohmann::json& elements) {
    std::optional<std::string> owner;
    bool one = true;
    const auto names = [&](const std::string& account) {
        if (owner && *owner != account) one = false;
        owner = account;
    };
    for (const WidgetReview& review : whole) names(review.account.value_or(""));
    for (const auto& element : elements) {
        if (!element.is_object()) continue;
        const auto account = element.find("account");
        if (account != element.end() && account->is_string()) names(account->get<std::string>());
    }
    return one ? owner.value_or("") : "";
}

// What the file holds, read under the caller's lock.
struct Contents {
    enum class State { missing, unreadable, decoded } state = State::missing;
    std::vector<WidgetReview> reviews;
};

bool writeLocked(const fs::path& file, const std::vector<WidgetReview>& reviews, const std::string& what) {
    auto text = JsonCoder::review().encode(reviews);
    if (!text) {
        Log::error(kWidgetReviewQueueLog, what + " not written: " + text.error().message);
        return false;
    }
    writeElementCount(file, reviews.size(), kWidgetReviewQueueLog);
    return writeStoreFile(file, *text, kWidgetReviewQueueLog);
}

// Every element that still decodes is kept: one damaged rating must not cost the others. A caller that
// only looks (`Damaged::leave`) finds a damaged file unreadable and leaves it as it is; one that writes
// the file sets it aside (StoreFile) and writes back the whole ratings it still holds, so the next
// caller finds a whole queue.
Contents readLocked(const fs::path& file, Damaged damaged) {
    Contents contents;
    StoreFileRead read = readStoreFile(file, kWidgetReviewQueueLog, Salvage::arrayElements, damaged);
    switch (read.status) {
    case StoreFileRead::Status::missing: return contents;
    case StoreFileRead::Status::unreadable: contents.state = Contents::State::unreadable; return contents;
    case StoreFileRead::Status::setAside:
        recordDamage(read.lost, 0, "");
        contents.state = Contents::State::decoded;
        return contents;
    case StoreFileRead::Status::parsed:
        if (!read.document.is_array()) {
            if (damaged == Damaged::leave) {
                Log::error(kWidgetReviewQueueLog, file.string() + " is not a JSON array of ratings; left in place");
                contents.state = Contents::State::unreadable;
                return contents;
            }
            std::error_code sizeError;
            const std::uintmax_t bytes = fs::file_size(file, sizeError);
            const std::optional<std::size_t> counted = sizeError ? std::nullopt : believedElementCount(file, bytes, 0);
            if (!setStoreFileAside(file, kWidgetReviewQueueLog, "not a JSON array of ratings")) {
                contents.state = Contents::State::unreadable;
                return contents;
            }
            recordDamage(counted, 0, "");
            contents.state = Contents::State::decoded;
            return contents;
        }
        break;
    case StoreFileRead::Status::recovered: break;
    }
    contents.state = Contents::State::decoded;
    std::size_t lost = 0;
    for (const auto& element : read.document) {
        auto decoded = JsonCoder::review().decodeDocument<WidgetReview>(element);
        if (decoded) contents.reviews.push_back(std::move(*decoded));
        else ++lost;
    }
    if (lost > 0)
        Log::error(kWidgetReviewQueueLog, std::to_string(lost) + " of " + std::to_string(read.document.size()) + " ratings in " +
                                     file.string() + " could not be read");
    // Written back without them, they would be gone without a word: the file goes aside first.
    const bool damagedElements = read.status == StoreFileRead::Status::parsed && lost > 0 &&
                                 damaged == Damaged::setAside &&
                                 setStoreFileAside(file, kWidgetReviewQueueLog, "ratings that could not be read");
    if (read.status == StoreFileRead::Status::recovered || damagedElements) {
        // A file that parsed lost exactly the ratings that do not decode; a recovered one as many as it can tell.
        std::optional<std::size_t> lostInAll = read.status == StoreFileRead::Status::recovered ? read.lost : std::optional<std::size_t>(0);
        if (lostInAll) *lostInAll += lost;
        recordDamage(lostInAll, contents.reviews.size(), ownerOf(contents.reviews, read.document));
        if (!contents.reviews.empty() && !writeLocked(file, contents.reviews, "recovered ratings"))
            contents.state = Contents::State::unreadable;  // they are in the file set aside, not lost
    }
    return contents;
}

// The file goes with its count: a count left behind would name a file that is no longer there.
void removeLocked(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    if (error) Log::error(kWidgetReviewQueueLog, file.string() + " not deleted: " + error.message());
    else removeElementCount(file, kWidgetReviewQueueLog);
}

std::optional<platform::FileLock> lockQueue(const fs::path& file) {
    auto lock = platform::FileLock::acquire(file);
    if (!lock) {
        Log::error(kWidgetReviewQueueLog, "queue not locked: " + lock.error().message);
        return std::nullopt;
    }
    return std::move(*lock);
}

}  // namespace

void to_json(nlohmann::json& json, const WidgetReview& review) { writeReview(json, review); }
void to_json(nlohmann::ordered_json& json, const WidgetReview& review) { writeReview(json, review); }

void from_json(const nlohmann::json& json, WidgetReview& review) {
    review.itemKey = json_fields::requireString(json, "itemKey");
    review.rating = json_fields::requireInt64(json, "rating");
    review.at = requireDate(json, "at");
    review.account = json_fields::optionalString(json, "account");
}

void WidgetReviewQueue::setFileURLOverride(std::optional<fs::path> file) { fileOverride().set(std::move(file)); }

std::optional<fs::path> WidgetReviewQueue::fileURLOverride() { return fileOverride().get(); }

fs::path WidgetReviewQueue::url() {
    if (auto file = fileURLOverride()) return *file;
    return platform::AppPaths::groupFolder() / kFileName;
}

void WidgetReviewQueue::append(const WidgetReview& review) {
    const fs::path file = url();
    auto lock = lockQueue(file);
    if (!lock) return;  // unlocked, a drain could lose it or a second append undo it: refuse
    Contents contents = readLocked(file, Damaged::setAside);
    if (contents.state == Contents::State::unreadable) {
        Log::error(kWidgetReviewQueueLog, "rating of " + review.itemKey + " dropped: the queue cannot be read");
        return;
    }
    contents.reviews.push_back(review);
    writeLocked(file, contents.reviews, "rating of " + review.itemKey);
}

fs::path WidgetReviewQueue::drainingURL() {
    fs::path file = url();
    return file.replace_extension(".draining.json");
}

std::vector<WidgetReview> WidgetReviewQueue::beginDrain() {
    const fs::path file = url();
    const fs::path draining = drainingURL();
    if (!fs::exists(file) && !fs::exists(draining)) return {};  // the common case: no lock file for nothing
    auto lock = lockQueue(file);
    if (!lock) return {};
    Contents queued = readLocked(file, Damaged::setAside);  // under the lock: no append is half done
    if (!fs::exists(draining)) {
        if (queued.state != Contents::State::decoded || queued.reviews.empty()) return {};
        // A rename: the ratings are in exactly one of the two files at every moment.
        writeElementCount(draining, queued.reviews.size(), kWidgetReviewQueueLog);
        std::error_code error;
        fs::rename(file, draining, error);
        if (error) {
            Log::error(kWidgetReviewQueueLog, "queue not taken for draining: " + error.message());
            return {};
        }
        removeElementCount(file, kWidgetReviewQueueLog);  // its ratings are counted beside the draining file now
        return std::move(queued.reviews);
    }
    // A drain that did not finish (the process ended in it): its ratings first, then the newer ones.
    Contents left = readLocked(draining, Damaged::setAside);
    if (left.state == Contents::State::unreadable) return {};
    if (queued.state == Contents::State::decoded && !queued.reviews.empty()) {
        left.reviews.insert(left.reviews.end(), queued.reviews.begin(), queued.reviews.end());
        // Written before the queue goes: a crash in between leaves copies, which the application
        // recognises as applied, never a loss.
        if (!writeLocked(draining, left.reviews, "unfinished drain")) return {};
        removeLocked(file);
    }
    return std::move(left.reviews);
}

void WidgetReviewQueue::finishDrain(const std::vector<WidgetReview>& putBack) {
    const fs::path file = url();
    auto lock = lockQueue(file);
    if (!lock) return;  // the draining file stays and is taken again by the next drain
    if (!putBack.empty()) {
        Contents contents = readLocked(file, Damaged::setAside);
        if (contents.state == Contents::State::unreadable) return;
        // Put back before the newer ones: the queue stays in the order the ratings were given.
        std::vector<WidgetReview> reviews(putBack);
        reviews.insert(reviews.end(), contents.reviews.begin(), contents.reviews.end());
        if (!writeLocked(file, reviews, "ratings put back")) return;
    }
    removeLocked(drainingURL());
}

void WidgetReviewQueue::settle() {
    const fs::path file = url();
    if (!fs::exists(file)) return;
    auto lock = lockQueue(file);
    if (lock) (void)readLocked(file, Damaged::setAside);
}

std::vector<WidgetReview> WidgetReviewQueue::drain() {
    auto reviews = beginDrain();
    if (!reviews.empty()) finishDrain({});
    return reviews;
}

std::optional<WidgetQueueDamage> WidgetReviewQueue::takeDamage() {
    const fs::path file = damageURL();
    if (!fs::exists(file)) return std::nullopt;
    auto lock = lockQueue(url());
    if (!lock) return std::nullopt;  // told at a later call
    const StoreFileRead read = readStoreFile(file, kWidgetReviewQueueLog);
    std::error_code error;
    fs::remove(file, error);
    if (error) {
        Log::error(kWidgetReviewQueueLog, file.string() + " not deleted, its loss is not told now: " + error.message());
        return std::nullopt;
    }
    WidgetQueueDamage damage;
    if (read.status != StoreFileRead::Status::parsed || !read.document.is_object()) return damage;  // a loss all the same
    const auto lost = read.document.find("lost");
    const auto kept = read.document.find("kept");
    const auto account = read.document.find("account");
    if (lost != read.document.end() && lost->is_number_unsigned()) damage.lost = lost->get<std::size_t>();
    if (kept != read.document.end() && kept->is_number_unsigned()) damage.kept = kept->get<std::size_t>();
    if (account != read.document.end() && account->is_string()) damage.account = account->get<std::string>();
    return damage;
}

std::vector<WidgetReview> WidgetReviewQueue::pending() {
    const fs::path file = url();
    if (!fs::exists(file)) return {};
    auto lock = lockQueue(file);
    if (!lock) return {};
    return readLocked(file, Damaged::leave).reviews;
}

}  // namespace velmarin
