// The learner's files read at start, each by its own store: the first byte chooses the file, the rest
// is its content. Whatever a file holds, its store starts (taking what decodes, setting the file aside
// when nothing does) without a crash, and what it then holds survives its next write: a second store
// reading the written file holds the same.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Require.h"
#include "system/Log.h"
#include "ai/ExplainCache.h"
#include "passive/PassiveSnapshot.h"
#include "passive/WidgetReviewQueue.h"
#include "runtime/MainActor.h"
#include "runtime/RunLoop.h"
#include "stores/ExamHistory.h"
#include "stores/ReviewCache.h"
#include "stores/SavedItemsStore.h"
#include "stores/SyncStore.h"
#include "stores/WrongAnswerBook.h"
#include "system/DefaultsStore.h"

using namespace velmarin;
namespace fs = std::filesystem;

namespace {

fs::path& folder() {
    static fs::path path;
    return path;
}

// Whole seconds, as every file writes its times at least to the second.
runtime::ManualClock& manualClock() {
    static runtime::ManualClock instance;
    return instance;
}

void examHistory(const fs::path& file) {
    ExamHistory history(file);
    history.load();
    history.add(ExamResult{"FUZZ", "N5", std::nullopt, 3, 4, 60, {{"vocab", "3/4"}}, manualClock().wallNow()});
    ExamHistory again(file);
    again.load();
    require(again.recent(ExamHistory::kCapacity) == history.recent(ExamHistory::kCapacity), "exam history survives a write");
}

void pendingSync(const fs::path& file) {
    auto defaults = platform::DefaultsStore::inMemory();
    SyncStore store(file, defaults);
    store.load();
    store.enqueue("vocab:1", Rating::good, manualClock().wallNow(), "fuzz");
    SyncStore again(file, defaults);
    again.load();
    require(again.pending() == store.pending(), "pending reviews survive a write");
}

void reviewCache(const fs::path& file) {
    ReviewCache cache(file);
    cache.load();
    cache.remove("vocab:not-there");  // rewrites the file
    ReviewCache again(file);
    again.load();
    require(again.allCards() == cache.allCards(), "cached cards survive a write");
}

void explainCache(const fs::path& file) {
    ExplainCache cache(file, manualClock());
    cache.load();
    cache.put("2|vocab:1", "giải thích");
    ExplainCache again(file, manualClock());
    again.load();
    require(again.count() == cache.count() && again.get("2|vocab:1") == "giải thích", "explanations survive a write");
}

void savedItems(const fs::path&) {
    SavedItemsStore store(folder());
    store.toggle(SavedItemsStore::Kind::kanji, "日", "日", "ニチ", "ngày", "N5");
    SavedItemsStore again(folder());
    require(again.items() == store.items(), "saved items survive a write");
}

void wrongAnswers(const fs::path&) {
    WrongAnswerBook book(folder());
    ExamQuestionDTO question{7, "N5", "vocab", "Từ vựng", "", std::nullopt, "?", {"a", "b"}, 1, "", std::nullopt};
    book.record({question}, {1});
    WrongAnswerBook again(folder());
    require(again.entries() == book.entries(), "wrong answers survive a write");
}

void widgetReviews(const fs::path& file) {
    WidgetReviewQueue::setFileURLOverride(file);
    auto pending = WidgetReviewQueue::pending();
    const WidgetReview added{"vocab:1", 3, manualClock().wallNow()};
    WidgetReviewQueue::append(added);
    const auto after = WidgetReviewQueue::pending();
    require(!after.empty() && after.back() == added, "an appended rating is queued last");
    // A queue that reads whole keeps every rating it held. A damaged one looks empty until the append
    // sets it aside, keeping what of it still decodes, so only a whole queue fixes what comes first.
    if (!pending.empty()) {
        require(std::vector(after.begin(), after.end() - 1) == pending, "queued ratings survive an append");
    }
    require(WidgetReviewQueue::drain() == after && WidgetReviewQueue::pending().empty(), "a drain answers the queue once");
}

void passiveSnapshot(const fs::path& file) {
    PassiveSnapshot::setFileURLOverride(file);
    const auto cards = PassiveSnapshot::read();
    PassiveSnapshot::write(cards, PassiveSnapshot::kCardLimit);
    const auto again = PassiveSnapshot::read();
    require(again.size() == std::min<std::size_t>(cards.size(), PassiveSnapshot::kCardLimit) &&
                std::equal(again.begin(), again.end(), cards.begin()),
            "the snapshot's cards survive a write");
    if (!cards.empty()) PassiveSnapshot::moveToBack(cards.front().itemKey);
}

struct StoreFile {
    const char* name;
    void (*open)(const fs::path& file);
};

constexpr StoreFile kFiles[] = {
    {"exam_history.json", examHistory},
    {"pending_sync.json", pendingSync},
    {"review_cache.json", reviewCache},
    {"explain_cache.json", explainCache},
    {"saved-items.json", savedItems},
    {"saved-items.sync.json", savedItems},
    {"wrong-answers.json", wrongAnswers},
    {"widget_reviews.json", widgetReviews},
    {"passive_snapshot.json", passiveSnapshot},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Damaged files and refused requests are logged by the thousand; the fuzzer's report is what counts.
    velmarin::platform::Log::setSink([](velmarin::platform::LogLevel, std::string_view, std::string_view) {});
    char path[] = "/tmp/velmarin-fuzz-XXXXXX";
    require(mkdtemp(path) != nullptr, "a temporary folder");
    folder() = path;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(folder(), ignored);
    });
    // The stores' "now" (new saved items, wrong answers) comes from the main actor's clock.
    static runtime::RunLoop loop(manualClock());
    runtime::MainActor::install(&loop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const StoreFile& chosen = kFiles[data[0] % std::size(kFiles)];
    // Each input starts from an empty folder: files set aside by the last one are gone.
    for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
    const fs::path file = folder() / chosen.name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    chosen.open(file);
    return 0;
}
