#pragma once
// MarkRecorder: the rapid review's marks as reviews. Every mark is a review of the shown card, graded
// `again` (needs review) or `easy` (known), however often the card is marked: each is graded on the
// learner's card as last known (the card this recorder graded last, else the review cache's card of
// that item key, since a card built from a saved item carries no memory, else the shown card) the way
// a study rating is (the vault's review when the vault is ready), then handed to
// AppModel::recordReview. Marks are recorded one after another in the order made, so three quick
// marks of one card are three reviews, each graded on the one before.
// Lifetime: the recording task holds the recorder and the model until the last pending mark is
// recorded. Thread safety: main actor only; the cache is read on the pool.

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "models/Card.h"
#include "models/Rating.h"
#include "runtime/Clock.h"
#include "runtime/Task.h"

namespace velmarin {

class AppModel;

class MarkRecorder : public std::enable_shared_from_this<MarkRecorder> {
public:
    static std::shared_ptr<MarkRecorder> make(std::weak_ptr<AppModel> app);

    // Records a review of `shown`, timed now; nothing once the model is gone.
    void record(const Card& shown, Rating rating);

private:
    explicit MarkRecorder(std::weak_ptr<AppModel> app) : app_(std::move(app)) {}
    static runtime::Task<void> drain(std::shared_ptr<MarkRecorder> self, std::shared_ptr<AppModel> app);

    struct Mark {
        Card shown;
        Rating rating;
        runtime::WallTime at;
    };
    std::weak_ptr<AppModel> app_;
    std::deque<Mark> pending_;
    std::map<std::string, Card> graded_;  // by item key, the card as this recorder graded it last
    bool draining_ = false;
};

}  // namespace velmarin
