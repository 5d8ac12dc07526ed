#pragma once
// ScreenLifetime: what a screen's state derives from so that work the screen started lands only while
// the screen lives. A task may outlive its screen (a sign-in removes the sign-in screen while its
// operation still runs); the state is gone then and the result is dropped. Deriving also makes the
// state non-copyable (tasks hold its address).
//
//     s.run(app.shared_from_this(), app.weakDeck(items), [&s](std::vector<Card> deck) {
//         s.weakDeck = std::move(deck);
//     });
//
// `run` starts the work on the main actor's next turn, holds `holding` (the model whose coroutine the
// work is) until the work ends, and calls `land` with its result only if the screen still lives and
// `cancel` was not requested. Inside a `.task` body, where the token comes from the modifier, read
// `lands(token)` after each await instead. A callback from outside the screen's tasks (a system
// sheet's answer, a notification) is wrapped with `guarded` and runs only while the screen lives.
// Work that lands nothing on any screen (a sync, a sign-out) is started with `detach`, from a view
// with or without a state. Main actor only.

#include <memory>
#include <type_traits>
#include <utility>

#include "runtime/Cancellation.h"
#include "runtime/Lifetime.h"
#include "runtime/Task.h"

namespace velmarin {

struct ScreenLifetime {
    runtime::Lifetime lifetime;

    // Whether a result that just arrived may still touch the screen's state.
    // The token is read first: a cancelled `.task` may belong to a state already gone.
    bool lands(const runtime::CancellationToken& cancel = {}) const {
        return !cancel.isCancelled() && lifetime.watch().alive();
    }

    template <class T, class Land>
    void run(std::shared_ptr<const void> holding, runtime::Task<T> work, Land land,
             runtime::CancellationToken cancel = {}) const {
        runtime::spawn(landing(std::move(holding), std::move(work), std::move(land), lifetime.watch(), std::move(cancel)));
    }

    // The same work as a task for a caller that waits for it to land (a pull to refresh shows its
    // spinner until then).
    template <class T, class Land>
    runtime::Task<void> awaitable(std::shared_ptr<const void> holding, runtime::Task<T> work, Land land,
                                  runtime::CancellationToken cancel = {}) const {
        return landing(std::move(holding), std::move(work), std::move(land), lifetime.watch(), std::move(cancel));
    }

    // Work whose result the screen does not need beyond its end (`land` takes no result for void work).
    template <class T, class Land>
    void run(runtime::Task<T> work, Land land, runtime::CancellationToken cancel = {}) const {
        run(nullptr, std::move(work), std::move(land), std::move(cancel));
    }

    // `callback` called with the arguments it is given while the screen lives, ignored after.
    template <class Callback>
    auto guarded(Callback callback) const {
        return [screen = lifetime.watch(), callback = std::move(callback)](auto&&... args) {
            if (screen.alive()) callback(std::forward<decltype(args)>(args)...);
        };
    }

    // Work of `holding` (the model whose coroutine it is) that no screen waits for: it runs to its end
    // holding `holding`, whether or not the screen that started it still lives.
    template <class T>
    static void detach(std::shared_ptr<const void> holding, runtime::Task<T> work) {
        runtime::spawn(landing(std::move(holding), std::move(work), [](auto&&...) {},
                               runtime::Lifetime::Watch{}, {}));
    }

private:
    template <class T, class Land>
    static runtime::Task<void> landing(std::shared_ptr<const void> holding, runtime::Task<T> work, Land land,
                                       runtime::Lifetime::Watch screen, runtime::CancellationToken cancel) {
        if constexpr (std::is_void_v<T>) {
            co_await work;
            holding.reset();
            if (screen.alive() && !cancel.isCancelled()) land();
        } else {
            T result = co_await work;
            holding.reset();
            if (screen.alive() && !cancel.isCancelled()) land(std::move(result));
        }
    }
};

}  // namespace velmarin
