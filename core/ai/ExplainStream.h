#pragma once
// ExplainStream: the growing explanation of one card, from its producer (a pool thread) to its reader
// (a main-actor task). Every text element is the whole explanation so far: the reader replaces what it
// shows with each one. The stream ends once, normally or with an ExplainFailure; after the end, next()
// answers the end again. Buffering is unbounded: a reader that stops reading loses nothing but memory.
//
//     auto start = runtime::onBackground([service, card] { return service->explain(card); });
//     auto stream = co_await start;
//     for (;;) {
//         auto event = co_await stream.next();       // resumes on the main actor
//         if (event.kind != ExplainStream::Event::Kind::text) break;
//         text_ = event.text;
//     }
//
// Copies share one stream. Thread safety: yield/finish/fail from any thread; one reader at a time.

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <string>

#include "api/APIError.h"

namespace velmarin {

struct ExplainFailure {
    enum class Kind {
        unavailable,  // neither the on-device model nor the server can be asked
        onDevice,     // the on-device model failed; `message` is its error
        server,       // the server call failed; `apiError` holds it
    };
    Kind kind = Kind::unavailable;
    std::string message;
    std::optional<APIError> apiError;

    friend bool operator==(const ExplainFailure&, const ExplainFailure&) = default;
};

class ExplainStream {
public:
    struct Event {
        enum class Kind { text, finished, failed };
        Kind kind = Kind::finished;
        std::string text;                      // for text
        std::optional<ExplainFailure> failure;  // for failed
    };

    ExplainStream();

    void yield(std::string text) const;
    void finish() const;
    void fail(ExplainFailure failure) const;

    class NextAwaiter;
    // Main actor: the next event, awaited.
    NextAwaiter next() const;
    // Any thread: the next event, or none when `timeout` passes first.
    std::optional<Event> waitNext(std::chrono::milliseconds timeout) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

class ExplainStream::NextAwaiter {
public:
    explicit NextAwaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> reader);
    Event await_resume();

private:
    std::shared_ptr<State> state_;
    std::optional<Event> ready_;
};

}  // namespace velmarin
