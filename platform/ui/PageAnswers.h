#pragma once
// PageAnswers: the pages the page server rendered last, by version, and what a page that holds one of
// them is sent to catch up: the operations from its version to the newest (PageDiff) when they are
// shorter than the newest page, else that page whole. A page whose version is not kept (a new stream,
// a page that fell behind) gets the page whole.
//
// Answers are JSON objects: {"v":V} when the page holds the newest already; {"v":V,"base":B,"ops":[...]}
// to apply to version B; {"v":V,"html":"..."} the page whole.
// Thread safety: any thread. add() takes a short lock only; the diffs are computed by the threads that
// ask for them, one at a time, and kept for the next asker of the same pair.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "ui/PageDiff.h"

namespace velmarin::ui {

class PageAnswers {
public:
    struct Answer {
        std::uint64_t version = 0;  // what the page holds once it has applied the answer
        std::string json;
        bool diff = false;
    };

    explicit PageAnswers(std::size_t kept = 6) : kept_(kept) {}

    // A new page, its version above every kept one.
    void add(std::uint64_t version, std::string html);
    // What a page holding `held` (nullopt: unknown) is sent.
    Answer answer(std::optional<std::uint64_t> held) const;

private:
    struct Page {
        std::uint64_t version = 0;
        std::string html;
        // Read when first asked for, under diffMutex_.
        mutable bool parsed = false;
        mutable std::shared_ptr<const PageTree> tree;
    };
    std::shared_ptr<const PageTree> treeOf(const Page& page) const;
    std::string whole(const Page& page) const;

    // Constant after construction.
    const std::size_t kept_;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<const Page>> pages_;
    // Guarded by diffMutex_: the answers made lately, by (held, newest); the newest page whole.
    mutable std::mutex diffMutex_;
    mutable std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> made_;
    mutable std::pair<std::uint64_t, std::string> whole_;
};

}  // namespace velmarin::ui
