/*
 * Turns rapid-review marks into graded reviews one at a time in a single coroutine, so each grade
 * builds on the card the previous one produced. record appends to pending_ and starts drain only
 * when none is running. drain takes marks in order and grades each on the card graded_ holds, else
 * the review cache's, else the shown one. It then stores the result in graded_ and hands it to
 * AppModel::recordReview.
 */
#include "appmodel/MarkRecorder.h"

#include "appmodel/AppModel.h"
#include "models/CurrentTime.h"
#include "stores/ReviewCache.h"
#include "stores/StudyStore.h"

namespace velmarin {

std::shared_ptr<MarkRecorder> MarkRecorder::make(std::weak_ptr<AppModel> app) {
    return std::shared_ptr<MarkRecorder>(new MarkRecorder(std::move(app)));
}

void MarkRecorder::record(const Card& shown, Rating rating) {
    auto app = app_.lock();
    // Once the model is gone, the mark is dropped and not queued.
    if (!app) return;
    pending_.push_back({shown, rating, currentWallTime()});
    // A running drain re-checks pending_ on each pass of its loop, so it also records this mark.
    if (draining_) return;
    draining_ = true;
    runtime::spawn(drain(shared_from_this(), std::move(app)));
}

runtime::Task<void> MarkRecorder::drain(std::shared_ptr<MarkRecorder> self, std::shared_ptr<AppModel> app) {
    while (!self->pending_.empty()) {
        Mark mark = std::move(self->pending_.front());
        self->pending_.pop_front();
        Card card;
        if (auto graded = self->graded_.find(mark.shown.itemKey); graded != self->graded_.end()) {
            card = graded->second;
        } else {
            auto lookup = runtime::onBackground([cache = app->reviewCache(), key = mark.shown.itemKey] {
                std::optional<Card> found;
                for (Card& cached : cache->allCards())
                    if (cached.itemKey == key) found = std::move(cached);
                return found;
            });
            std::optional<Card> stored = co_await lookup;
            card = stored ? std::move(*stored) : std::move(mark.shown);
        }
        const StudyStore::Graded graded = StudyStore::grade(card, mark.rating, mark.at);
        card.memory = graded.memory;
        self->graded_[card.itemKey] = card;
        app->recordReview(card, mark.rating, graded);
    }
    self->draining_ = false;
}

}  // namespace velmarin
