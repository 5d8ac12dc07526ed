#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "../appmodel/ChildProcess.h"
#include "TempFolder.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/StoreFile.h"
#include "system/AppPaths.h"
#include "system/DateCoding.h"

using namespace velmarin;
namespace vt = velmarin::testing;
namespace fs = std::filesystem;
using vt::readText;
using vt::writeText;

namespace {

// 2025-12-10 10:00:00.25 UTC
const runtime::WallTime kGivenAt = platform::fromSecondsSince1970(1765360800.25);

struct QueueFile {
    vt::TempFolder folder;
    fs::path file = folder / "group/widget_reviews.json";
    QueueFile() { WidgetReviewQueue::setFileURLOverride(file); }
    ~QueueFile() { WidgetReviewQueue::setFileURLOverride(std::nullopt); }
};

WidgetReview review(std::string key, std::int64_t rating, double at) {
    return {std::move(key), rating, platform::fromSecondsSince1970(at)};
}

std::size_t asideFiles(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++count;
    return count;
}

}  // namespace

TEST(WidgetReviewQueue, AppendWritesTheReviewFormInAppendOrder) {
    QueueFile q;
    WidgetReviewQueue::append({"vocab:1", 3, kGivenAt});
    auto json = nlohmann::json::parse(readText(q.file));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["itemKey"], "vocab:1");
    EXPECT_EQ(json[0]["rating"], 3);
    EXPECT_DOUBLE_EQ(json[0]["at"].get<double>(), 1765360800.25);  // since 1970, not 2001
    EXPECT_EQ(readText(q.file).find('\n'), std::string::npos);

    WidgetReviewQueue::append(review("kanji:日", 1, 1765360900));
    EXPECT_EQ(WidgetReviewQueue::pending(),
              (std::vector<WidgetReview>{{"vocab:1", 3, kGivenAt}, review("kanji:日", 1, 1765360900)}));
    EXPECT_TRUE(fs::exists(q.file));  // pending leaves the file
}

TEST(WidgetReviewQueue, DrainTakesEverythingOnce) {
    QueueFile q;
    WidgetReviewQueue::append(review("vocab:1", 3, 100));
    WidgetReviewQueue::append(review("vocab:2", 7, 200));  // the queue checks no range
    EXPECT_EQ(WidgetReviewQueue::drain(),
              (std::vector<WidgetReview>{review("vocab:1", 3, 100), review("vocab:2", 7, 200)}));
    EXPECT_FALSE(fs::exists(q.file));
    EXPECT_TRUE(WidgetReviewQueue::drain().empty());
}

// Nothing to drain takes nothing; a damaged queue is set aside by the drain (its text kept beside it),
// not left for the next widget rating.
TEST(WidgetReviewQueue, NothingToDrainTakesNothingAndADamagedQueueIsSetAside) {
    struct Case { const char* name; std::optional<std::string> text; bool setAside; };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"empty array", "[]", false},
        {"not JSON", "{{{", true},
        {"entry without at", R"([{"itemKey":"vocab:1","rating":3}])", true},
        {"rating as text", R"([{"itemKey":"vocab:1","rating":"3","at":1}])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueFile q;
        if (c.text) writeText(q.file, *c.text);
        EXPECT_TRUE(WidgetReviewQueue::drain().empty());
        EXPECT_TRUE(WidgetReviewQueue::pending().empty());
        EXPECT_EQ(fs::exists(q.file), c.text.has_value() && !c.setAside);
        std::optional<std::string> aside;
        if (fs::exists(q.file.parent_path()))
            for (const auto& entry : fs::directory_iterator(q.file.parent_path()))
                if (entry.path().filename().string().starts_with("widget_reviews.json.corrupt-")) aside = readText(entry.path());
        EXPECT_EQ(aside, c.setAside ? c.text : std::nullopt);
    }
}

// A damaged queue must not swallow new ratings, and its old text is kept for a person to read; the
// whole ratings it still holds stay in the queue, and the loss waits, added up, for the application.
TEST(WidgetReviewQueue, AppendAfterADamagedFileKeepsTheWholeRatingsAndTheOldAside) {
    QueueFile q;
    writeText(q.file, "not json");
    WidgetReviewQueue::append(review("vocab:9", 4, 300));
    EXPECT_EQ(WidgetReviewQueue::pending(), std::vector<WidgetReview>{review("vocab:9", 4, 300)});
    EXPECT_EQ(asideFiles(q.file.parent_path()), 1u);
    auto damage = WidgetReviewQueue::takeDamage();
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->lost, std::nullopt) << "nothing in it could be counted";
    EXPECT_EQ(WidgetReviewQueue::takeDamage(), std::nullopt) << "taken once";

    // A queue of two cut inside its second rating, its count beside it.
    writeText(q.file, R"([{"itemKey":"vocab:1","rating":3,"at":100},{"itemKey":"vocab:2","rating":)");
    writeElementCount(q.file, 2, "test");
    WidgetReviewQueue::append(review("vocab:3", 1, 400));
    writeText(q.file, readText(q.file).substr(0, readText(q.file).size() - 3));
    WidgetReviewQueue::append(review("vocab:4", 2, 500));
    EXPECT_EQ(WidgetReviewQueue::pending(), (std::vector<WidgetReview>{review("vocab:1", 3, 100), review("vocab:4", 2, 500)}));
    damage = WidgetReviewQueue::takeDamage();
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->lost, 2u) << "one rating cut off each time";
    EXPECT_EQ(damage->kept, 1u);
}

// A drain leaves no count of a file that is gone: the queue's count moves with its ratings to the
// draining file and goes when that file goes; what is put back is counted anew.
TEST(WidgetReviewQueue, ADrainLeavesNoCountBehind) {
    QueueFile q;
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(q.file.parent_path()))
            if (entry.path().extension() != ".lock") found.insert(entry.path().filename().string());
        return found;
    };
    WidgetReviewQueue::append(review("vocab:1", 3, 100));
    WidgetReviewQueue::append(review("vocab:2", 3, 200));
    ASSERT_EQ(WidgetReviewQueue::drain().size(), 2u);
    EXPECT_EQ(names(), std::set<std::string>{});

    // A drain that did not finish, answered again with a rating queued since.
    WidgetReviewQueue::append(review("vocab:3", 3, 300));
    ASSERT_EQ(WidgetReviewQueue::beginDrain().size(), 1u);
    WidgetReviewQueue::append(review("vocab:4", 3, 400));
    ASSERT_EQ(WidgetReviewQueue::beginDrain().size(), 2u);
    WidgetReviewQueue::finishDrain({review("vocab:4", 3, 400)});
    EXPECT_EQ(names(), (std::set<std::string>{"widget_reviews.json", "widget_reviews.json.count"}));
    EXPECT_EQ(readElementCount(q.file), 1u);
}

// A queue set aside takes its count with it, whichever way it was damaged: a count left beside the
// next queue would name ratings that queue never held.
TEST(WidgetReviewQueue, AQueueSetAsideTakesItsCount) {
    std::string randomBytes(4000, '\0');
    std::uint32_t state = 977;
    for (char& byte : randomBytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(0x80 | (state >> 24));  // no JSON value begins
    }
    struct Case {
        const char* name;
        std::string text;
        std::size_t kept;
    };
    const Case cases[] = {
        {"random bytes", randomBytes, 0},
        {"not an array", R"({"itemKey":"vocab:1"})", 0},
        {"cut inside its second rating", R"([{"itemKey":"vocab:1","rating":3,"at":100},{"itemKey":"vocab:2","ra)", 1},
        {"a rating that does not decode", R"([{"itemKey":"vocab:1","rating":3,"at":100},{"itemKey":7}])", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueFile q;
        writeText(q.file, c.text);
        writeElementCount(q.file, 10, "test");
        WidgetReviewQueue::settle();
        std::optional<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(q.file.parent_path()))
            if (entry.path().filename().string().starts_with("widget_reviews.json.corrupt-") && entry.path().extension() != ".count")
                aside = entry.path();
        ASSERT_TRUE(aside);
        EXPECT_EQ(readElementCount(*aside), 10u) << "the count went with its file";
        // What the queue holds now is counted anew; with nothing kept, no count is left at all.
        EXPECT_EQ(readElementCount(q.file), c.kept ? std::optional<std::size_t>(c.kept) : std::nullopt);
        EXPECT_EQ(WidgetReviewQueue::pending().size(), c.kept);
    }
}

TEST(WidgetReviewQueue, DefaultLocationIsTheAppGroupFolder) {
    vt::HomeOverride home;
    EXPECT_EQ(WidgetReviewQueue::url(), platform::AppPaths::groupFolder() / "widget_reviews.json");
    EXPECT_EQ(WidgetReviewQueue::url().parent_path().parent_path(), home.path() / "velmarin");
}

// The extension's side in a process of its own: appends VELMARIN_APPEND_COUNT reviews to
// VELMARIN_QUEUE_FILE, one at a time, each with its own time, rating 1 + i % 4, for the item keys of
// VELMARIN_APPEND_KEYS (comma-separated, taken in turn) or else "extension:<i>".
TEST(WidgetReviewQueueChild, DISABLED_AppendMany) {
    const char* file = std::getenv("VELMARIN_QUEUE_FILE");
    const char* count = std::getenv("VELMARIN_APPEND_COUNT");
    ASSERT_TRUE(file && count);
    std::vector<std::string> keys;
    if (const char* list = std::getenv("VELMARIN_APPEND_KEYS")) {
        std::string text = list;
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t comma = text.find(',', start);
            if (comma == std::string::npos) comma = text.size();
            keys.push_back(text.substr(start, comma - start));
            start = comma + 1;
        }
    }
    WidgetReviewQueue::setFileURLOverride(fs::path(file));
    const int n = std::atoi(count);
    for (int i = 0; i < n; ++i) {
        std::string key = keys.empty() ? "extension:" + std::to_string(i) : keys[std::size_t(i) % keys.size()];
        WidgetReviewQueue::append(review(key, 1 + i % 4, 1765360800.0 + i));
    }
}

// The application drains again and again while another process appends: every rating comes out
// exactly once, in the order it was given.
TEST(WidgetReviewQueue, DrainRacingAnAppenderInAnotherProcessLosesAndRepeatsNothing) {
    QueueFile q;
    constexpr int kCount = 300;
    pid_t child = vt::spawnChildTest("WidgetReviewQueueChild.DISABLED_AppendMany",
                                     {"VELMARIN_QUEUE_FILE=" + q.file.string(),
                                      "VELMARIN_APPEND_COUNT=" + std::to_string(kCount)});
    ASSERT_GT(child, 0);

    std::vector<WidgetReview> drained;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        auto batch = WidgetReviewQueue::drain();
        drained.insert(drained.end(), batch.begin(), batch.end());
    }
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto last = WidgetReviewQueue::drain();
    drained.insert(drained.end(), last.begin(), last.end());

    ASSERT_EQ(drained.size(), std::size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drained[i], review("extension:" + std::to_string(i), 1 + i % 4, 1765360800.0 + i));
    }
}

// One damaged rating costs only itself: the others drain, and an append keeps them.
TEST(WidgetReviewQueue, ADamagedRatingLosesOnlyItself) {
    const std::string good1 = R"({"itemKey":"vocab:1","rating":3,"at":100.5})";
    const std::string good2 = R"({"itemKey":"vocab:2","rating":1,"at":200})";
    const std::string text = "[" + good1 + R"(,{"itemKey":"vocab:x","rating":"3","at":150},)" + good2 + "]";
    {
        QueueFile q;
        writeText(q.file, text);
        EXPECT_EQ(WidgetReviewQueue::drain(), (std::vector<WidgetReview>{review("vocab:1", 3, 100.5), review("vocab:2", 1, 200)}));
        EXPECT_FALSE(fs::exists(q.file));
    }
    QueueFile q;
    writeText(q.file, text);
    WidgetReviewQueue::append(review("vocab:3", 4, 300));
    EXPECT_EQ(WidgetReviewQueue::pending(),
              (std::vector<WidgetReview>{review("vocab:1", 3, 100.5), review("vocab:2", 1, 200), review("vocab:3", 4, 300)}));
}

// A drain in two steps: the ratings wait in the draining file while they are applied; what is put
// back goes before ratings queued since; a draining file left by a crash is answered again first.
TEST(WidgetReviewQueue, ADrainThatDidNotFinishIsAnsweredAgain) {
    QueueFile q;
    WidgetReviewQueue::append(review("vocab:1", 3, 100));
    WidgetReviewQueue::append(review("vocab:2", 2, 200));
    EXPECT_EQ(WidgetReviewQueue::beginDrain().size(), 2u);
    EXPECT_FALSE(fs::exists(q.file));
    EXPECT_TRUE(fs::exists(WidgetReviewQueue::drainingURL()));

    // The process ends here; a rating arrives before the next start.
    WidgetReviewQueue::append(review("vocab:3", 4, 300));
    const auto again = WidgetReviewQueue::beginDrain();
    EXPECT_EQ(again, (std::vector<WidgetReview>{review("vocab:1", 3, 100), review("vocab:2", 2, 200), review("vocab:3", 4, 300)}));
    EXPECT_FALSE(fs::exists(q.file));

    WidgetReviewQueue::append(review("vocab:4", 1, 400));  // during the drain
    WidgetReviewQueue::finishDrain({review("vocab:2", 2, 200)});
    EXPECT_FALSE(fs::exists(WidgetReviewQueue::drainingURL()));
    EXPECT_EQ(WidgetReviewQueue::pending(), (std::vector<WidgetReview>{review("vocab:2", 2, 200), review("vocab:4", 1, 400)}));
}
