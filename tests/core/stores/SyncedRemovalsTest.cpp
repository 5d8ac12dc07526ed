// Removals that sync: what the learner removes from the saved items or the wrong-answer book stays
// removed through the next pull, on this device, on another device that held it, and on a new one;
// so does a note the learner clears.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "TestStudyServer.h"
#include "stores/SavedItemsStore.h"
#include "stores/WrongAnswerBook.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using Kind = SavedItemsStore::Kind;

namespace {
const std::string kUser = "hoc.vien@example.vn";

ExamQuestionDTO savedQuestion(std::int64_t id) {
    return ExamQuestionDTO{id, "N5", "kanji_reading", "Đọc kanji", "Chọn cách đọc", std::nullopt,
                           "「山」", {"かわ", "やま", "そら", "うみ"}, 2, "山 đọc là やま", std::nullopt};
}


std::vector<std::string> savedIds(const std::vector<SavedItemDTO>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id);
    return out;
}

std::vector<std::int64_t> bookIds(const std::vector<WrongAnswerEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& entry : entries) out.push_back(entry.question.id);
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

// A learner's stores in up to three app folders (devices), all signed in to one account on the local
// study server.
class SyncedRemovals : public ::testing::Test {
protected:
    template <class Store>
    void settle(Store& store) {
        ASSERT_TRUE(runtime.runUntil([&] { return !store.isSyncing(); }));
        EXPECT_FALSE(store.isDirty());
    }
    // From here the store's exchanges fail: what changes meanwhile waits in its folder.
    template <class Store>
    static void goOffline(Store& store) {
        store.configure(std::make_shared<VelmarinAPI>("http://127.0.0.1:1/api/v1", 2000ms), kUser);
    }
    template <class Store>
    void settleOffline(Store& store) {
        ASSERT_TRUE(runtime.runUntil([&] { return !store.isSyncing(); }));
        EXPECT_TRUE(store.isDirty());
    }

    vt::TestRuntime runtime;
    vt::LocalStudyServer local;
    vt::TempFolder here, there, third;
};

TEST_F(SyncedRemovals, AnUnsavedItemStaysRemoved) {
    SavedItemsStore store(here.path());
    store.configure(local.api(), kUser);
    store.toggle(Kind::vocab, "1", "一", "いち", "một", "N5");
    runtime.clock().advance(2s);
    store.toggle(Kind::kanji, "山", "山", "やま", "núi", "N5");
    settle(store);
    ASSERT_EQ(local.api()->savedPull(kUser)->size(), 2u);

    runtime.clock().advance(2s);
    store.remove("vocab:1");
    settle(store);
    EXPECT_EQ(savedIds(*local.api()->savedPull(kUser)), std::vector<std::string>{"kanji:山"});

    // A later pass on this device, after a restart: the pull does not bring it back.
    SavedItemsStore restarted(here.path());
    restarted.configure(local.api(), kUser);
    settle(restarted);
    EXPECT_FALSE(restarted.isSaved(Kind::vocab, "1"));
    EXPECT_TRUE(restarted.isSaved(Kind::kanji, "山"));

    // A second app folder signed in to the same account never sees it.
    SavedItemsStore other(there.path());
    other.configure(local.api(), kUser);
    settle(other);
    EXPECT_FALSE(other.isSaved(Kind::vocab, "1"));
    EXPECT_TRUE(other.isSaved(Kind::kanji, "山"));

    // Saved again later on the other device, it comes back here too.
    runtime.clock().advance(5s);
    other.toggle(Kind::vocab, "1", "一", "いち", "một", "N5");
    settle(other);
    restarted.toggle(Kind::grammar, "て", "〜て", "", "", "N5");
    settle(restarted);
    EXPECT_TRUE(restarted.isSaved(Kind::vocab, "1"));
}

TEST_F(SyncedRemovals, ARemovalWaitsOfflineAndIsCarriedByTheNextExchange) {
    {
        SavedItemsStore store(here.path());
        store.configure(local.api(), kUser);
        store.toggle(Kind::vocab, "1", "一", "", "", "N5");
        settle(store);
        goOffline(store);
        runtime.clock().advance(3s);
        store.remove("vocab:1");
        settleOffline(store);
    }
    const auto sidecar = nlohmann::json::parse(vt::readText(here / "saved-items.sync.json"));
    ASSERT_EQ(sidecar["removed"].size(), 1u);
    EXPECT_EQ(sidecar["removed"][0]["key"], "vocab:1");

    SavedItemsStore store(here.path());  // back online after a restart
    store.configure(local.api(), kUser);
    settle(store);
    EXPECT_TRUE(store.items().empty());
    EXPECT_TRUE(local.api()->savedPull(kUser)->empty());
    const auto carried = nlohmann::json::parse(vt::readText(here / "saved-items.sync.json"));
    EXPECT_TRUE(carried["removed"].empty()) << "a removal the server has is forgotten";
}

TEST_F(SyncedRemovals, ABookedQuestionAnsweredRightResolvedOrClearedStaysGone) {
    WrongAnswerBook book(here.path());
    book.configure(local.api(), kUser);
    book.record({savedQuestion(1), savedQuestion(2), savedQuestion(3), savedQuestion(4)}, {0, 0, 0, std::nullopt});
    settle(book);
    ASSERT_EQ(local.api()->wrongbookPull(kUser)->size(), 4u);

    runtime.clock().advance(2s);
    book.record({savedQuestion(1)}, {1});  // answered right
    book.resolve(2);
    settle(book);
    EXPECT_EQ(bookIds(*local.api()->wrongbookPull(kUser)), (std::vector<std::int64_t>{3, 4}));

    WrongAnswerBook restarted(here.path());
    restarted.configure(local.api(), kUser);
    settle(restarted);
    EXPECT_EQ(bookIds(restarted.entries()), (std::vector<std::int64_t>{3, 4}));
    WrongAnswerBook other(there.path());
    other.configure(local.api(), kUser);
    settle(other);
    EXPECT_EQ(bookIds(other.entries()), (std::vector<std::int64_t>{3, 4}));

    runtime.clock().advance(2s);
    restarted.clear();
    settle(restarted);
    EXPECT_TRUE(restarted.entries().empty());
    EXPECT_TRUE(local.api()->wrongbookPull(kUser)->empty());
    restarted.record({savedQuestion(5)}, {0});  // a pass after the clear: nothing comes back
    settle(restarted);
    EXPECT_EQ(bookIds(restarted.entries()), std::vector<std::int64_t>{5});
    WrongAnswerBook newcomer(third.path());
    newcomer.configure(local.api(), kUser);
    settle(newcomer);
    EXPECT_EQ(bookIds(newcomer.entries()), std::vector<std::int64_t>{5});

    // Answered wrongly again on another device after the removal: it is booked again here.
    runtime.clock().advance(2s);
    newcomer.record({savedQuestion(2)}, {0});
    settle(newcomer);
    restarted.record({savedQuestion(7)}, {0});
    settle(restarted);
    EXPECT_EQ(bookIds(restarted.entries()), (std::vector<std::int64_t>{2, 5, 7}));
}

TEST_F(SyncedRemovals, AClearedNoteStaysClearedHereAndOnTheServer) {
    {
        SavedItemsStore store(here.path());
        store.configure(local.api(), kUser);
        store.toggle(Kind::kanji, "山", "山", "やま", "núi", "N5");
        store.setNote("kanji:山", "núi Phú Sĩ");
        settle(store);
        ASSERT_EQ(local.api()->savedPull(kUser)->at(0).note, "núi Phú Sĩ");

        runtime.clock().advance(2s);
        store.setNote("kanji:山", "");  // the blank "Lưu"
        settle(store);
        EXPECT_EQ(store.items().at(0).note, std::nullopt);
        EXPECT_EQ(local.api()->savedPull(kUser)->at(0).note, std::nullopt);
        EXPECT_FALSE(nlohmann::json::parse(vt::readText(here / "saved-items.json"))[0].contains("note"));
    }
    SavedItemsStore restarted(here.path());
    restarted.configure(local.api(), kUser);
    settle(restarted);
    EXPECT_EQ(restarted.items().at(0).note, std::nullopt);
}

TEST_F(SyncedRemovals, ANoteClearedOfflineIsCarriedByTheNextExchange) {
    {
        SavedItemsStore store(here.path());
        store.configure(local.api(), kUser);
        store.toggle(Kind::vocab, "1", "一", "", "", "N5");
        store.setNote("vocab:1", "ghi chú");
        settle(store);
        goOffline(store);
        store.setNote("vocab:1", " \n ");
        settleOffline(store);
    }
    SavedItemsStore store(here.path());  // back online after a restart: the pull must not refill it
    store.configure(local.api(), kUser);
    settle(store);
    EXPECT_EQ(store.items().at(0).note, std::nullopt);
    EXPECT_EQ(local.api()->savedPull(kUser)->at(0).note, std::nullopt);

    // A note written later on another device does reach this one.
    SavedItemsStore other(there.path());
    other.configure(local.api(), kUser);
    settle(other);
    other.setNote("vocab:1", "từ máy khác");
    settle(other);
    store.toggle(Kind::grammar, "て", "〜て", "", "", "N5");
    settle(store);
    EXPECT_EQ(store.items().back().note, "từ máy khác");
}
