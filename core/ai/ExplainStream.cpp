/*
 * Passes explanation events from a producer thread to one reader through a shared State. State
 * holds a queue under one mutex, a condition variable for blocking readers, and one parked
 * coroutine handle for an awaiting reader. The first non-text event becomes the end: later pushes
 * are dropped, and every later read returns it again. waitNext() blocks on the condition variable,
 * while next() returns an awaiter that takes an event at once or parks its handle for push() to
 * resume on the main actor.
 */
#include "ai/ExplainStream.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "runtime/MainActor.h"

namespace velmarin {

struct ExplainStream::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Event> events;
    std::optional<Event> end;  // kept once reached, answered to every later read
    std::coroutine_handle<> waiting;

    // Under mutex.
    std::optional<Event> takeLocked() {
        if (!events.empty()) {
            Event event = std::move(events.front());
            events.pop_front();
            // Recording the end when it is taken makes every later read answer it again.
            if (event.kind != Event::Kind::text) end = event;
            return event;
        }
        if (end) return end;
        return std::nullopt;
    }

    void push(Event event) {
        std::coroutine_handle<> reader;
        {
            std::lock_guard lock(mutex);
            bool ended = end.has_value();
            // The queue is scanned too, because an end that is queued but not yet read has not set
            // `end`. Example: finish() and then yield() before any read drops the yield.
            for (const auto& queued : events) ended = ended || queued.kind != Event::Kind::text;
            if (ended) return;  // the end is final
            events.push_back(std::move(event));
            // The handle is cleared under the lock, so a parked reader is resumed once.
            reader = std::exchange(waiting, {});
        }
        changed.notify_all();
        // Notification and posting happen after the lock is released, so a woken reader does not
        // block on it.
        if (reader) runtime::MainActor::post([reader] { reader.resume(); });
    }
};

ExplainStream::ExplainStream() : state_(std::make_shared<State>()) {}

void ExplainStream::yield(std::string text) const { state_->push({Event::Kind::text, std::move(text), std::nullopt}); }
void ExplainStream::finish() const { state_->push({Event::Kind::finished, {}, std::nullopt}); }
void ExplainStream::fail(ExplainFailure failure) const { state_->push({Event::Kind::failed, {}, std::move(failure)}); }

ExplainStream::NextAwaiter ExplainStream::next() const { return NextAwaiter(state_); }

std::optional<ExplainStream::Event> ExplainStream::waitNext(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    std::optional<Event> event;
    // The predicate takes the event while checking, so an event is consumed only when it is
    // returned. On timeout the result stays empty.
    state_->changed.wait_for(lock, timeout, [&] { return (event = state_->takeLocked()).has_value(); });
    return event;
}

// The check and the parking share one lock, so a push between them cannot be missed. Returning
// false resumes the reader at once with ready_ set.
bool ExplainStream::NextAwaiter::await_suspend(std::coroutine_handle<> reader) {
    std::lock_guard lock(state_->mutex);
    ready_ = state_->takeLocked();
    if (ready_) return false;
    state_->waiting = reader;
    return true;
}

ExplainStream::Event ExplainStream::NextAwaiter::await_resume() {
    if (ready_) return std::move(*ready_);
    std::lock_guard lock(state_->mutex);
    auto event = state_->takeLocked();
    // With nothing to take, a default Event, whose kind is finished, is returned.
    return event ? std::move(*event) : Event{};
}

}  // namespace velmarin
