/*
 * Keeps the last kept_ pages and answers a page holding some version with a cached diff to the
 * newest or the newest page whole. The page list sits under mutex_; parsing, diffing and both
 * caches sit under diffMutex_, so add() never waits on a diff.
 */
#include "ui/PageAnswers.h"

namespace velmarin::ui {

void PageAnswers::add(std::uint64_t version, std::string html) {
    // The page is built before the lock is taken, so the lock covers only the push and the trim.
    auto page = std::make_shared<Page>();
    page->version = version;
    page->html = std::move(html);
    std::lock_guard lock(mutex_);
    pages_.push_back(std::move(page));
    while (pages_.size() > kept_) pages_.pop_front();
}

std::shared_ptr<const PageTree> PageAnswers::treeOf(const Page& page) const {
    if (!page.parsed) {
        // Marked parsed before parsing, so a page whose parse gives no tree is not parsed again.
        page.parsed = true;
        page.tree = PageTree::parse(page.html);
    }
    return page.tree;
}

std::string PageAnswers::whole(const Page& page) const {
    if (whole_.first != page.version || whole_.second.empty()) {
        std::string json = "{\"v\":" + std::to_string(page.version) + ",\"html\":";
        // Room for the page, an eighth more for escapes, and the wrapper.
        json.reserve(page.html.size() + page.html.size() / 8 + 32);
        appendJsonString(json, page.html);
        json += '}';
        whole_ = {page.version, std::move(json)};
    }
    return whole_.second;
}

PageAnswers::Answer PageAnswers::answer(std::optional<std::uint64_t> held) const {
    std::shared_ptr<const Page> newest;
    std::shared_ptr<const Page> from;
    {
        std::lock_guard lock(mutex_);
        if (pages_.empty()) return {0, "{\"v\":0}", false};
        newest = pages_.back();
        // `from` is found only while the held version is still kept; an older one leaves it null.
        if (held)
            for (const auto& page : pages_)
                if (page->version == *held) from = page;
    }
    if (held && *held == newest->version) return {newest->version, "{\"v\":" + std::to_string(newest->version) + "}", false};

    std::lock_guard lock(diffMutex_);
    if (from) {
        const auto key = std::make_pair(from->version, newest->version);
        if (auto made = made_.find(key); made != made_.end()) return {newest->version, made->second, true};
        const auto before = treeOf(*from);
        const auto after = treeOf(*newest);
        if (before && after) {
            if (auto ops = pageDiff(*before, *after, newest->html.size())) {
                // Once pageDiff finds operations within the newest page's size, the answer is kept
                // under (held, newest), e.g. (7, 10); erasing the map's first key drops the oldest
                // held version.
                std::string json = "{\"v\":" + std::to_string(newest->version) + ",\"base\":" + std::to_string(from->version) +
                                   ",\"ops\":" + *ops + "}";
                // Only pairs that can still be asked for are kept.
                while (!made_.empty() && made_.size() >= kept_) made_.erase(made_.begin());
                made_.emplace(key, json);
                return {newest->version, std::move(json), true};
            }
        }
    }
    // Every other case ends here with the newest page whole and diff false.
    return {newest->version, whole(*newest), false};
}

}  // namespace velmarin::ui
