// Two learners on one machine: each account's study data in its own folder, opened at sign-in, and
// nothing sent while no one is signed in; data from before account folders goes to the learner last
// signed in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TwoLearnersFixture.h"
#include "appmodel/AccountFolder.h"
#include "stores/ReviewCache.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"
#include "native/NativeCore.h"
#include "system/AppPaths.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

class AccountsApart : public TwoLearnersFixture {};

}  // namespace

TEST_F(AccountsApart, OneLearnersRatingsAndItemsNeverReachAnother) {
    makeModel();
    signIn(kA);
    runTask(runtime, model->loadDeck());
    ASSERT_GE(model->dueQueue().cards.size(), 2u);
    // Copied rather than referenced, because the due queue is replaced at sign-out and the copies
    // must outlive A's session.
    const Card first = model->dueQueue().cards[0];
    const Card second = model->dueQueue().cards[1];

    // A studies and saves while the server is down, then signs out.
    stopServer();
    model->recordReview(first, Rating::good);
    model->recordReview(second, Rating::again);
    model->savedItems().toggle(SavedItemsStore::Kind::vocab, "a-only", "猫", "ねこ", "con mèo", "N5");
    // Settling, then waiting 4 s, then settling again lets the sync attempt run and fail against
    // the stopped server. The count of 2 shows the two ratings are queued and the saved-item
    // toggle is not a pending sync log.
    settle();
    runtime.advance(4s);
    settle();
    EXPECT_EQ(model->pendingSyncCount(), 2);
    // A signs out while the server is still down, so nothing can leave before the sign-out.
    runTask(runtime, model->logout());
    // The server comes back before the flush, so any request sent while signed out would be
    // recorded.
    startServer();

    // Signed out, nothing is sent, not even by a flush.
    const std::size_t before = server->seenRequests().size();
    runTask(runtime, model->flushSync());
    settle();
    EXPECT_EQ(server->seenRequests().size(), before);

    // B signs in with the server up: neither account's waiting logs go out under B's session.
    signIn(kB);
    EXPECT_TRUE(logsSentFor(kB).empty());
    EXPECT_TRUE(logsSentFor(kA).empty());
    EXPECT_EQ(model->pendingSyncCount(), 0);
    EXPECT_TRUE(model->savedItems().items().empty());
    EXPECT_TRUE(model->dueQueue().cards.empty()) << "A's deck is not B's";
    // B's server-side saved list stays empty, so A's toggle never reached B's account.
    EXPECT_TRUE(VelmarinAPI(apiBase()).savedPull(kB)->empty());
    EXPECT_EQ(model->reviewCache()->memory(first.itemKey), std::nullopt);
    EXPECT_EQ(model->streak().todayCount(), 0);

    // A signs in again: A's logs go once, for A; A's item is there and reaches A's server list.
    signIn(kA);
    auto sent = logsSentFor(kA);
    // Send order is not fixed, so both lists are sorted. Equality with exactly the two keys means
    // each log went once.
    std::sort(sent.begin(), sent.end());
    std::vector<std::string> expected{first.itemKey, second.itemKey};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(logsSentFor(kB).empty());
    EXPECT_EQ(model->pendingSyncCount(), 0);
    EXPECT_TRUE(model->savedItems().isSaved(SavedItemsStore::Kind::vocab, "a-only"));
    // Both of A's ratings count toward A's streak again once A's folder is reopened.
    EXPECT_EQ(model->streak().todayCount(), 2);
    auto onServer = VelmarinAPI(apiBase()).savedPull(kA);
    ASSERT_TRUE(onServer);
    ASSERT_EQ(onServer->size(), 1u);
    // The server id is the kind and key joined by a colon.
    EXPECT_EQ(onServer->front().id, "vocab:a-only");
    EXPECT_TRUE(VelmarinAPI(apiBase()).savedPull(kB)->empty());

    // Both store files sit directly in A's account folder, not in a shared one.
    EXPECT_EQ(model->sync()->file().parent_path(), accountFolder(kA));
    EXPECT_EQ(model->savedItems().file().parent_path(), accountFolder(kA));
}

// Saved items and queued logs sit in the bare app folder, the streak in the standard defaults, and
// the last email in the defaults. Creating the model moves all of them into A's folder.
TEST_F(AccountsApart, DataFromBeforeAccountFoldersBelongsToTheLearnerLastSignedIn) {
    const auto app = platform::AppPaths::appFolder();
    std::filesystem::create_directories(app);
    writeText(app / "saved-items.json",
              R"([{"kind":"kanji","key":"山","title":"山","subtitle":"やま","meaning":"núi","level":"N5","addedAt":"2026-01-01T00:00:00Z"}])");
    writeText(app / "pending_sync.json",
              R"([{"id":"3b0c5a4e-0000-4000-8000-000000000001","item_key":"vocab:1","rating":"good","reviewed_at":1765360800.0}])");
    standardDefaults->setInteger("velmarin_streak_days", 5);
    defaults->setString(AppModel::kEmailKey, kA);

    makeModel();
    // The file is moved, not copied: the shared location no longer has it.
    EXPECT_FALSE(std::filesystem::exists(app / "saved-items.json"));
    EXPECT_TRUE(std::filesystem::exists(accountFolder(kA) / "saved-items.json"));
    EXPECT_TRUE(model->savedItems().isSaved(SavedItemsStore::Kind::kanji, "山"));
    EXPECT_EQ(model->pendingSyncCount(), 1);
    EXPECT_EQ(model->streak().streak(), 5);
    // The streak key leaves the standard defaults, so it cannot be carried over a second time.
    EXPECT_FALSE(standardDefaults->contains("velmarin_streak_days"));

    signIn(kB);
    // The moved data is A's alone: B sees neither the item nor the streak, and B's sign-in sends
    // nothing.
    EXPECT_FALSE(model->savedItems().isSaved(SavedItemsStore::Kind::kanji, "山"));
    EXPECT_EQ(model->streak().streak(), 0);
    EXPECT_TRUE(logsSentFor(kB).empty());

    signIn(kA);
    // A's sign-in sends exactly the one log from the moved queue.
    EXPECT_EQ(logsSentFor(kA), std::vector<std::string>{"vocab:1"});
    EXPECT_TRUE(model->savedItems().isSaved(SavedItemsStore::Kind::kanji, "山"));
}

// Emails are trimmed of surrounding white space, including an ideographic space and a line break,
// and lowercased. A leading dot, a slash and non-ASCII bytes are percent-encoded, and the empty
// email maps to "%".
TEST(AccountFolder, EveryEmailHasAFolderOfItsOwnInsideTheAccountsFolder) {
    HomeOverride home;
    const auto accounts = platform::AppPaths::appFolder() / "accounts";
    struct Case { const char* email; const char* folder; };
    const Case cases[] = {
        {"lan@example.vn", "lan@example.vn"},
        {" Lan@Example.VN ", "lan@example.vn"},  // the same account typed another way
        {"\u3000lan@example.vn\n", "lan@example.vn"},  // an ideographic space, a line break
        {"..", "%2E."},
        {".hidden@x", "%2Ehidden@x"},
        {"a/b@x", "a%2Fb@x"},
        {"", "%"},
        {"ngọc@example.vn", "ng%E1%BB%8Dc@example.vn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        EXPECT_EQ(accountFolder(c.email), accounts / c.folder);
    }
    // One email's escaped spelling must not share a folder with the email it escapes.
    EXPECT_NE(accountFolder("a.b@x"), accountFolder("a%2Eb@x"));
}

// 4096 bytes of 'x' cannot be opened as a vault. At start the model renames the file aside, opens
// a new vault and sets the notice.
TEST_F(AccountsApart, AVaultThatCannotBeOpenedIsSetAsideAndTheLearnerIsTold) {
    const auto vault = signedOutFolder() / kVaultFileName;
    std::filesystem::create_directories(vault.parent_path());
    const std::string damaged(4096, 'x');
    writeText(vault, damaged);

    makeModel();
    ASSERT_TRUE(model->vaultNotice());
    EXPECT_EQ(*model->vaultNotice(), AppModel::kVaultSetAsideNotice);
    EXPECT_TRUE(NativeCore::vaultReady());
    std::size_t aside = 0;
    // Exactly one file is set aside, and its bytes are the damaged ones unchanged.
    for (const auto& entry : std::filesystem::directory_iterator(vault.parent_path()))
        if (entry.path().filename().string().starts_with("user_vault.sqlite.corrupt-")) {
            ++aside;
            EXPECT_EQ(readText(entry.path()), damaged);
        }
    EXPECT_EQ(aside, 1u);

    // The new vault works, and the next start opens it without a word.
    runTask(runtime, model->loadDeck());
    // The new vault answers queries: its progress total equals the number of cards dealt.
    EXPECT_EQ(model->progressStats(std::nullopt).total, std::int64_t(model->dueQueue().cards.size()));
    settle();
    // After a restart the new vault opens without a notice, so the notice from the first start is
    // not raised again.
    model.reset();
    makeModel();
    EXPECT_EQ(model->vaultNotice(), std::nullopt);
}
