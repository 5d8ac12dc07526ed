#pragma once
// WidgetReviewQueue: the ratings given in a widget, waiting for the application to apply them. The
// extension appends, the application drains (and puts back the ratings it cannot place yet).
//
// File "widget_reviews.json" in the app-group folder (or fileURLOverride): one JSON array of
// WidgetReview objects, oldest first, {"itemKey": text, "rating": integer, "at": seconds since 1970
// with fraction} (the review coders), compact, written whole and atomically.
//
// The two processes meet only in this file, so every read-modify-write and the drain's
// read-and-delete run under one inter-process lock (platform::FileLock on "<file>.lock"): an append
// can land neither between the drain's read and its delete (it would be lost) nor read the file
// before the drain deletes it (the drained ratings would come back and apply twice).
//
// A file that is not a JSON array of reviews: drain and pending answer nothing and leave it; the
// next append moves it aside ("<name>.corrupt-<seconds>", logged) and starts a new list, so a damaged
// queue neither blocks new ratings nor is silently destroyed.
// The queue checks no ranges: a stored rating of 7 reads back as 7 (the drain decides).
// Thread safety: any thread and any process; each call takes the lock for its whole length.
// fileURLOverride is set by tests before use.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/Clock.h"

namespace velmarin {

struct WidgetReview {
    std::string itemKey;
    std::int64_t rating = 0;  // 1 again … 4 easy, as the extension writes it
    runtime::WallTime at{};   // when it was given in the widget

    friend bool operator==(const WidgetReview&, const WidgetReview&) = default;
};

// All three keys required; unknown keys ignored; "at" follows the coder's date strategy.
void to_json(nlohmann::json& json, const WidgetReview& review);
void to_json(nlohmann::ordered_json& json, const WidgetReview& review);
void from_json(const nlohmann::json& json, WidgetReview& review);

class WidgetReviewQueue {
public:
    WidgetReviewQueue() = delete;

    // Replaces the file's location; none: the app-group folder's "widget_reviews.json".
    static void setFileURLOverride(std::optional<std::filesystem::path> file);
    static std::optional<std::filesystem::path> fileURLOverride();
    static std::filesystem::path url();

    // Adds one review at the end. Write failures are logged; the review is then lost.
    static void append(const WidgetReview& review);
    // Every queued review in file order; deletes the file when there was at least one. A missing,
    // unreadable or undecodable file, or an empty list, answers nothing and leaves the file.
    static std::vector<WidgetReview> drain();
    // The queued reviews, file untouched.
    static std::vector<WidgetReview> pending();
};

}  // namespace velmarin
