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

namespace velmarin {

namespace fs = std::filesystem;
using platform::Log;

namespace {

constexpr const char* kFileName = "widget_reviews.json";
constexpr const char* kLogCategory = "widget-queue";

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

// What the file holds, read under the caller's lock.
struct Contents {
    enum class State { missing, unreadable, undecodable, decoded } state = State::missing;
    std::vector<WidgetReview> reviews;
};

// Every element that still decodes is kept: one damaged rating must not cost the others.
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
    const nlohmann::json document = nlohmann::json::parse(*bytes, nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        Log::error(kLogCategory, file.string() + " is not a JSON array of ratings");
        contents.state = Contents::State::undecodable;
        return contents;
    }
    contents.state = Contents::State::decoded;
    std::size_t lost = 0;
    for (const auto& element : document) {
        auto decoded = JsonCoder::review().decodeDocument<WidgetReview>(element);
        if (decoded) contents.reviews.push_back(std::move(*decoded));
        else ++lost;
    }
    if (lost > 0)
        Log::error(kLogCategory, std::to_string(lost) + " of " + std::to_string(document.size()) + " ratings in " +
                                     file.string() + " could not be read and are lost");
    return contents;
}

bool writeLocked(const fs::path& file, const std::vector<WidgetReview>& reviews, const std::string& what) {
    auto text = JsonCoder::review().encode(reviews);
    if (!text) {
        Log::error(kLogCategory, what + " not written: " + text.error().message);
        return false;
    }
    if (auto written = platform::writeFileAtomically(file, *text); !written) {
        Log::error(kLogCategory, what + " not written: " + written.error().message);
        return false;
    }
    return true;
}

void removeLocked(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    if (error) Log::error(kLogCategory, file.string() + " not deleted: " + error.message());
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
    Contents queued = readLocked(file);
    if (!fs::exists(draining)) {
        if (queued.state != Contents::State::decoded || queued.reviews.empty()) return {};
        // A rename: the ratings are in exactly one of the two files at every moment.
        std::error_code error;
        fs::rename(file, draining, error);
        if (error) {
            Log::error(kLogCategory, "queue not taken for draining: " + error.message());
            return {};
        }
        return std::move(queued.reviews);
    }
    // A drain that did not finish (the process ended in it): its ratings first, then the newer ones.
    Contents left = readLocked(draining);
    if (left.state == Contents::State::unreadable) return {};
    if (left.state == Contents::State::undecodable) {
        auto aside = platform::moveAside(draining);
        if (!aside) return {};
        Log::error(kLogCategory, "undecodable unfinished drain moved aside to " + aside->string());
    }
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
        Contents contents = readLocked(file);
        if (contents.state == Contents::State::unreadable) return;
        if (contents.state == Contents::State::undecodable) {
            auto aside = platform::moveAside(file);
            if (!aside) return;
            contents.reviews.clear();
        }
        // Put back before the newer ones: the queue stays in the order the ratings were given.
        std::vector<WidgetReview> reviews(putBack);
        reviews.insert(reviews.end(), contents.reviews.begin(), contents.reviews.end());
        if (!writeLocked(file, reviews, "ratings put back")) return;
    }
    removeLocked(drainingURL());
}

std::vector<WidgetReview> WidgetReviewQueue::drain() {
    auto reviews = beginDrain();
    if (!reviews.empty()) finishDrain({});
    return reviews;
}

std::vector<WidgetReview> WidgetReviewQueue::pending() {
    const fs::path file = url();
    if (!fs::exists(file)) return {};
    auto lock = lockQueue(file);
    if (!lock) return {};
    return readLocked(file).reviews;
}

}  // namespace velmarin
