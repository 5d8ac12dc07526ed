#pragma once
// ListLoader: the one way the reading, dialogue and listening lists load from the study server.
//   run(loader, level, makeCall): `loading` on and `error` cleared (the items stay); the call for `level` is made; a
//   non-empty reply becomes the items; an empty one makes the same call again for every level (its
//   other arguments read afresh) and that reply becomes the items, whatever it holds. Either call
//   failing sets `error` to the failure's Vietnamese text and keeps the items as they were; `loading`
//   goes off when the load ends, whichever way. Nothing is retried on its own.
//   Loads are neither serialised nor cancelled: each writes when its own calls end, so the one that ends
//   last decides what is held, and the first to end turns `loading` off.
//   shown(): what the screen draws, in this order: loading, error, items, empty.
// The calls run on the background pool; the loader resumes on the main actor. A load holds the loader
// until it ends, so a reply arriving after the screen is gone writes only into the loader it kept.
// Thread safety: main actor only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/APIError.h"
#include "runtime/Task.h"

namespace velmarin {

template <class T>
class ListLoader {
public:
    using Reply = APIResult<std::vector<T>>;
    // One server call, run on the pool.
    using Call = std::function<Reply()>;
    // Made on the main actor as each call starts, so it reads the screen's arguments then; none as the
    // level asks every level.
    using MakeCall = std::function<Call(const std::optional<std::string>& level)>;

    enum class Shown { loading, error, items, empty };

    // Each list asks for at most this many items.
    static constexpr std::int64_t kLimit = 20;

    const std::vector<T>& items() const { return items_; }
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }

    Shown shown() const {
        if (loading_) return Shown::loading;
        if (error_) return Shown::error;
        return items_.empty() ? Shown::empty : Shown::items;
    }

    // One load for `level`: the task holds the loader until it ends.
    static runtime::Task<void> run(std::shared_ptr<ListLoader> self, std::string level, MakeCall makeCall) {
        self->loading_ = true;
        self->error_.reset();
        auto first = runtime::onBackground(makeCall(std::optional<std::string>(level)));
        Reply reply = co_await first;
        if (reply && reply->empty()) {
            auto everyLevel = runtime::onBackground(makeCall(std::nullopt));
            reply = co_await everyLevel;
        }
        self->loading_ = false;
        if (!reply) {
            self->error_ = reply.error().errorDescription();
            co_return;
        }
        self->items_ = std::move(*reply);
    }

private:
    std::vector<T> items_;
    bool loading_ = true;  // so the first display shows the progress until the first load ends
    std::optional<std::string> error_;
};

// Groups items by a key in the order each key first occurs, each group's items in their own order
// (B, A, B gives B with two, then A with one). Keys are compared exactly; an empty key is a key.
template <class T, class KeyOf>
std::vector<std::pair<std::string, std::vector<T>>> groupedByFirstAppearance(const std::vector<T>& items, KeyOf keyOf) {
    std::vector<std::pair<std::string, std::vector<T>>> groups;
    for (const T& item : items) {
        const std::string& key = keyOf(item);
        auto it = groups.begin();
        while (it != groups.end() && it->first != key) ++it;
        if (it == groups.end()) it = groups.insert(groups.end(), {key, {}});
        it->second.push_back(item);
    }
    return groups;
}

}  // namespace velmarin
