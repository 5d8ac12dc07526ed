#pragma once
// WidgetReviewQueue: the ratings given in a widget, waiting for the application to apply them. The
// extension appends, the application drains (and puts back the ratings it cannot place yet).
//
// File "widget_reviews.json" in the app-group folder (or fileURLOverride): one JSON array of
// WidgetReview objects, oldest first, {"itemKey": text, "rating": integer, "at": seconds since 1970
// with fraction, "account": text} (the review coders; "account" left out when unknown), compact,
// written whole and atomically, its count of ratings beside it (writeElementCount) so that a queue cut
// short tells how many it lost; a file renamed or removed takes its count with it.
//
// The two processes meet only in this file, so every read-modify-write and the drain's
// read-and-delete run under one inter-process lock (platform::FileLock on "<file>.lock"): an append
// can land neither between the drain's read and its delete (it would be lost) nor read the file
// before the drain deletes it (the drained ratings would come back and apply twice).
//
// Draining is exactly-once across a crash at any point: beginDrain renames the queue to
// "widget_reviews.draining.json" under the lock (so new ratings start a new queue), the application
// applies what it holds, and finishDrain puts back what could not be placed yet and removes the
// draining file. A draining file found by beginDrain is from a drain that never finished: its
// ratings are answered again, followed by the queue's; the application recognises those it had
// already applied (the vault holds a review at or after their time, their logs carry an id made
// from the rating itself), so none applies twice and none is lost.
//
// Both files are read and written through StoreFile under that lock. An element that does not decode
// loses only itself. A file that does not parse, is not a JSON array or holds an element that does not
// decode is set aside by whichever call reads it to write (append, the drain, settle;
// "<name>.corrupt-<seconds>", logged); the whole ratings it still holds are written back at once, so a
// damaged queue neither blocks new ratings nor is silently destroyed. What was lost waits in
// "widget_reviews.damage.json" ({"lost": count or null when unknown, "kept": count, "account": the
// account whose ratings they were, "" for none}) until the application takes it to tell the learner
// (takeDamage).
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
    // The account of the snapshot the card was shown from ("" for none); none when unknown (a rating
    // queued by an earlier version, or a snapshot that did not say).
    std::optional<std::string> account{};

    friend bool operator==(const WidgetReview&, const WidgetReview&) = default;
};

// "itemKey", "rating" and "at" required, "account" optional; unknown keys ignored; "at" follows the coder's date strategy.
void to_json(nlohmann::json& json, const WidgetReview& review);
void to_json(nlohmann::ordered_json& json, const WidgetReview& review);
void from_json(const nlohmann::json& json, WidgetReview& review);

// The loss of a queue set aside: how many ratings could not be read (none when unknown), how many were
// kept, and whose they were: the account that every rating still read in it names ("" when they name no
// one account, or nothing in it could be read), whose to be told.
struct WidgetQueueDamage {
    std::optional<std::size_t> lost;
    std::size_t kept = 0;
    std::string account;

    friend bool operator==(const WidgetQueueDamage&, const WidgetQueueDamage&) = default;
};

class WidgetReviewQueue {
public:
    WidgetReviewQueue() = delete;

    // Replaces the file's location; none: the app-group folder's "widget_reviews.json".
    static void setFileURLOverride(std::optional<std::filesystem::path> file);
    static std::optional<std::filesystem::path> fileURLOverride();
    static std::filesystem::path url();
    static std::filesystem::path drainingURL();

    // Adds one review at the end. Write failures are logged; the review is then lost.
    static void append(const WidgetReview& review);
    // The ratings to apply, oldest first: an unfinished drain's, then the queue's, all now in the
    // draining file. Nothing to drain, or a queue that cannot be read or taken: nothing.
    static std::vector<WidgetReview> beginDrain();
    // Ends the drain begun last: `putBack` (in order) goes before any rating queued since, and the
    // draining file is removed. Without the lock nothing changes and the next beginDrain answers the
    // same ratings again.
    static void finishDrain(const std::vector<WidgetReview>& putBack);
    // Reads the queue as a drain does, without taking it: a damaged queue is set aside now and its whole
    // ratings written back, its loss waiting for takeDamage (the application's start).
    static void settle();
    // beginDrain and finishDrain with nothing put back, for a caller that keeps the ratings itself.
    static std::vector<WidgetReview> drain();
    // The queued reviews; the file is untouched unless it is damaged.
    static std::vector<WidgetReview> pending();
    // The loss of the queues set aside since the last call (in either process), taken once, added up:
    // an unknown loss makes the sum unknown, and ratings of two accounts make it no one account's.
    static std::optional<WidgetQueueDamage> takeDamage();
};

}  // namespace velmarin
