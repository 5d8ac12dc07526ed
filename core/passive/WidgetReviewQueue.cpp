#include "passive/WidgetReviewQueue.h"

#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "models/JsonCoder.h"
#include "models/JsonFields.h"
#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/FileLock.h"
#include "system/Log.h"

namespace velmarin {

namespace fs = std::filesystem;
using platform::Log;

namespace {

constexpr const char* kFileName = "widget_reviews.json";
constexpr const char* kLogCategory = "widget-queue";

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<fs::path>& overrideSlot() {
    static std::optional<fs::path> slot;
    return slot;
}

template <class Json>
void writeReview(Json& json, const WidgetReview& review) {
    json = Json::object();
    json["itemKey"] = review.itemKey;
    json["rating"] = review.rating;
    json["at"] = encodeDate(review.at);
}

// What the file holds, read under the caller's lock.
struct Contents {
    enum class State { missing, unreadable, undecodable, decoded } state = State::missing;
    std::vector<WidgetReview> reviews;
};

Contents readLocked(const fs::path& file) {
    Contents contents;
    auto bytes = platform::readFile(file);
    if (!bytes) {
        if (bytes.error().code != "missing") {
            Log::error(kLogCategory, bytes.error().message);
            contents.state = Contents::State::unreadable;
        }
        return contents;
    }
    auto decoded = JsonCoder::review().decode<std::vector<WidgetReview>>(*bytes);
    if (!decoded) {
        contents.state = Contents::State::undecodable;
        return contents;
    }
    contents.state = Contents::State::decoded;
    contents.reviews = std::move(*decoded);
    return contents;
}

std::optional<platform::FileLock> lockQueue(const fs::path& file) {
    auto lock = platform::FileLock::acquire(file);
    if (!lock) {
        Log::error(kLogCategory, "queue not locked: " + lock.error().message);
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
}

void WidgetReviewQueue::setFileURLOverride(std::optional<fs::path> file) {
    std::lock_guard lock(overrideMutex());
    overrideSlot() = std::move(file);
}

std::optional<fs::path> WidgetReviewQueue::fileURLOverride() {
    std::lock_guard lock(overrideMutex());
    return overrideSlot();
}

fs::path WidgetReviewQueue::url() {
    if (auto file = fileURLOverride()) return *file;
    return platform::AppPaths::groupFolder() / kFileName;
}

void WidgetReviewQueue::append(const WidgetReview& review) {
    const fs::path file = url();
    auto lock = lockQueue(file);
    if (!lock) return;  // unlocked, a drain could lose it or a second append undo it: refuse
    Contents contents = readLocked(file);
    if (contents.state == Contents::State::unreadable) {
        Log::error(kLogCategory, "rating of " + review.itemKey + " dropped: the queue cannot be read");
        return;
    }
    if (contents.state == Contents::State::undecodable) {
        auto aside = platform::moveAside(file);
        Log::error(kLogCategory, "undecodable queue " +
                                     (aside ? "moved aside to " + aside->string() : "not moved aside: " + aside.error().message));
        if (!aside) return;
    }
    contents.reviews.push_back(review);
    auto text = JsonCoder::review().encode(contents.reviews);
    if (!text) {
        Log::error(kLogCategory, "rating of " + review.itemKey + " not queued: " + text.error().message);
        return;
    }
    if (auto written = platform::writeFileAtomically(file, *text); !written)
        Log::error(kLogCategory, "rating of " + review.itemKey + " not queued: " + written.error().message);
}

std::vector<WidgetReview> WidgetReviewQueue::drain() {
    const fs::path file = url();
    if (!fs::exists(file)) return {};  // the common case: no lock file is created for nothing
    auto lock = lockQueue(file);
    if (!lock) return {};
    Contents contents = readLocked(file);
    if (contents.state != Contents::State::decoded || contents.reviews.empty()) return {};
    std::error_code error;
    fs::remove(file, error);
    if (error) Log::error(kLogCategory, "drained queue not deleted: " + error.message());
    return std::move(contents.reviews);
}

std::vector<WidgetReview> WidgetReviewQueue::pending() {
    const fs::path file = url();
    if (!fs::exists(file)) return {};
    auto lock = lockQueue(file);
    if (!lock) return {};
    return readLocked(file).reviews;
}

}  // namespace velmarin
