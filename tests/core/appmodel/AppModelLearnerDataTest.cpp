// Each learner's data stays with that learner across sign-outs and sign-ins, and a vault that is
// replaced gets the learner's history back from the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "TwoLearnersFixture.h"
#include "appmodel/AccountFolder.h"
#include "appmodel/AccountSearchIndex.h"
#include "native/NativeCore.h"
#include "passive/PassiveSnapshot.h"
#include "passive/SignedInAccount.h"
#include "passive/SnapshotSurfaces.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/ExamHistory.h"
#include "stores/StoreFile.h"
#include "stores/StreakStore.h"
#include "stores/StudyStore.h"
#include "stores/SyncStore.h"
#include "spotlight/SpotlightIndexer.h"
#include "system/AppPaths.h"
#include "system/search/FileSearchIndex.h"
#include "system/search/SearchText.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {

class LearnerData : public TwoLearnersFixture {
protected:
    void signOut() {
        runTask(runtime, model->logout());
        settle();
    }
    // The program starts with passive learning's snapshot surfaces, or stops.
    void startProgram() {
        makeModel();
        model->setPassiveSurfaces(withSnapshotSurfaces({}));
    }
    void stopProgram() {
        model.reset();
        runtime.runUntilIdle();
    }
    // The vault rows that have been reviewed, by item key, with their review counts.
    static std::map<std::string, std::int64_t> reviewedInVault() {
        std::map<std::string, std::int64_t> reviewed;
        auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
        EXPECT_TRUE(rows);
        for (const auto& row : rows.value_or(std::vector<VaultItemState>{}))
            if (row.reps > 0) reviewed[row.itemType + ":" + row.itemKey] = row.reps;
        return reviewed;
    }
    // The card states the server holds for `email`, by item key, with their review counts.
    std::map<std::string, std::int64_t> reviewedOnServer(const std::string& email) const {
        SyncPushRequest everything;
        everything.clientId = "checker";
        everything.userId = email;
        auto reply = VelmarinAPI(apiBase()).syncPush(everything);
        EXPECT_TRUE(reply);
        std::map<std::string, std::int64_t> reviewed;
        if (reply)
            for (const auto& card : reply->updatedCards) reviewed[card.itemKey] = card.reps;
        return reviewed;
    }
};

}  // namespace

// `velmarin search` reads the index in the folder the application opens (startFolder).
TEST_F(LearnerData, TheSearchIndexFindsOnlyTheOpenLearnersSavedItems) {
    const auto shared = platform::AppPaths::appFolder() / kSearchIndexFileName;
    std::filesystem::create_directories(shared.parent_path());
    writeText(shared, R"([{"id":"vocab:old","domain":"app.velmarin.saved","contentType":"public.text","title":"先生の本","description":"","keywords":["先生の本"]}])");
    platform::FileSearchIndex index(shared);  // where earlier versions kept one index for everyone
    platform::SearchableIndex::ScopedInstall installed(index);
    makeModel();
    const auto observer = keepSearchIndexWithAccount(*model, index);
    model->savedItems().setSpotlightReindex(&SpotlightIndexer::reindexSaved);
    EXPECT_FALSE(std::filesystem::exists(shared)) << "the index shared by every account is gone";

    auto search = [&](const std::string& text) {
        index.waitUntilDone();
        std::vector<std::string> found;
        auto items = platform::readSearchIndex(startFolder(*defaults) / kSearchIndexFileName);
        EXPECT_TRUE(items) << items.error().message;
        for (const auto& item : items.value_or(std::vector<platform::SearchableItem>{}))
            if (platform::matchesSearch(item, text)) found.push_back(item.uniqueIdentifier);
        return found;
    };

    signIn(kA);
    model->savedItems().toggle(SavedItemsStore::Kind::vocab, "a-only", "先生", "せんせい", "giáo viên", "N5");
    settle();
    EXPECT_EQ(search("先生"), std::vector<std::string>{"vocab:a-only"});
    signOut();
    EXPECT_EQ(search("先生"), std::vector<std::string>{"vocab:a-only"}) << "a sign-out keeps the learner's data";

    signIn(kB);
    EXPECT_TRUE(search("先生").empty()) << "B's search never lists A's item";
    model->savedItems().toggle(SavedItemsStore::Kind::vocab, "b-only", "猫", "ねこ", "con mèo", "N5");
    settle();
    EXPECT_EQ(search("猫"), std::vector<std::string>{"vocab:b-only"});
    EXPECT_TRUE(search("先生").empty());

    signOut();
    signIn(kA);
    EXPECT_EQ(search("先生"), std::vector<std::string>{"vocab:a-only"});
    EXPECT_TRUE(search("猫").empty());
    model->removeObserver(observer);
}

// The widget board keeps showing a learner's snapshot after that learner signs out; what is rated on it
// is that learner's, or no one's.
TEST_F(LearnerData, AWidgetRatingAfterASignOutReachesOnlyTheLearnerWhoseCardItWas) {
    struct Case {
        const char* name;
        bool snapshotOfA;   // else written while no one's data was open
        bool reachesA;
    };
    const Case cases[] = {
        {"A's snapshot: held for A, never B's", true, true},
        {"a snapshot of no account: dropped", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeOverride caseHome;
        defaults = platform::DefaultsStore::inMemory();
        makeModel();
        model->setPassiveSurfaces(withSnapshotSurfaces({}));
        if (!c.snapshotOfA)  // what passive learning writes before anyone signs in
            PassiveSnapshot::write({makeCard("vocab:999999", "猫", "con mèo", "N5")}, 64, accountTag(model->studyFolder()));
        EXPECT_EQ(SignedInAccount::read(), std::nullopt) << "no one signed in at start";
        signIn(kA);
        EXPECT_EQ(SignedInAccount::read(), accountTag(accountFolder(kA)));
        runTask(runtime, model->loadDeck());
        const Card card = model->dueQueue().cards.at(0);
        if (c.snapshotOfA) PassiveSnapshot::write(model->dueQueue().cards, 64, accountTag(model->studyFolder()));
        signOut();
        EXPECT_EQ(SignedInAccount::read(), std::nullopt) << "the board tells that its ratings wait";

        // The board's rating: what the rate-card intent queues.
        const std::string rated = c.snapshotOfA ? card.itemKey : "vocab:999999";
        WidgetReviewQueue::append({rated, 3, runtime.clock().wallNow(), PassiveSnapshot::readContents().account});
        const auto sentBefore = logsSentFor(kB).size() + logsSentFor(kA).size();

        signIn(kB);
        model->drainWidgetReviews();
        runTask(runtime, model->flushSync());
        settle();
        EXPECT_EQ(logsSentFor(kB).size() + logsSentFor(kA).size(), sentBefore) << "nothing sent for anyone";
        EXPECT_TRUE(reviewedInVault().empty()) << "B's vault has no review";
        EXPECT_EQ(model->streak().todayCount(), 0) << "and B no streak";
        EXPECT_EQ(WidgetReviewQueue::pending().size(), c.reachesA ? 1u : 0u);
        signOut();

        signIn(kA);
        model->drainWidgetReviews();
        runTask(runtime, model->flushSync());
        settle();
        const auto sentForA = logsSentFor(kA);
        EXPECT_EQ(std::count(sentForA.begin(), sentForA.end(), rated), c.reachesA ? 1 : 0);
        EXPECT_EQ(reviewedInVault().count(rated), c.reachesA ? 1u : 0u);
        EXPECT_TRUE(WidgetReviewQueue::pending().empty());
        signOut();
        settle();
        model.reset();
        runtime.runUntilIdle();
    }
}

// Ratings given while the application was closed (on the board, or a card notification's answer, both
// queued for the snapshot's account) reach the schedule and the server at the learner's sign-in, with
// no activation of the page, whether or not the snapshot still holds their cards.
TEST_F(LearnerData, RatingsGivenWhileClosedApplyAtSignIn) {
    struct Case {
        const char* name;
        bool snapshotEmptied;  // the page opened and closed before the sign-in: no deck, 0 cards written
    };
    const Case cases[] = {{"the snapshot holds the rated cards", false}, {"the snapshot rewritten with no cards", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeOverride caseHome;
        defaults = platform::DefaultsStore::inMemory();
        startProgram();
        signIn(kA);
        runTask(runtime, model->loadDeck());
        const std::vector<Card> deck = model->dueQueue().ordered(runtime.clock().wallNow());
        ASSERT_GE(deck.size(), 3u);
        PassiveSnapshot::write(deck, 64, accountTag(model->studyFolder()));
        signOut();
        stopProgram();

        // Closed: two board ratings and a notification's "Nhớ", for the snapshot's account.
        const auto account = PassiveSnapshot::readContents().account;
        for (int i = 0; i < 3; ++i) WidgetReviewQueue::append({deck[i].itemKey, 3, runtime.clock().wallNow(), account});
        const auto sentBefore = logsSentFor(kA).size();

        startProgram();
        if (c.snapshotEmptied) PassiveSnapshot::write({}, 64, accountTag(model->studyFolder()));
        signIn(kA);

        EXPECT_TRUE(WidgetReviewQueue::pending().empty()) << "drained at the sign-in";
        const auto reviewed = reviewedInVault();
        const auto sent = logsSentFor(kA);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(reviewed.count(deck[i].itemKey), 1u) << deck[i].itemKey;
            EXPECT_EQ(std::count(sent.begin() + std::ptrdiff_t(sentBefore), sent.end(), deck[i].itemKey), 1)
                << deck[i].itemKey << " sent by the sign-in's exchange";
        }
        signOut();
        stopProgram();
    }
}

// Two board ratings of one card, 0.3 s apart in one second, drained while the server cannot be reached:
// the vault reviews the card twice, the streak counts both and the vault keeps both logs; the exchange
// once the server is back sends both, and the server and the vault agree.
TEST_F(LearnerData, TwoBoardRatingsOfOneCardReachTheVaultAndTheServerAlike) {
    startProgram();
    signIn(kA);
    runTask(runtime, model->loadDeck());
    const std::vector<Card> deck = model->dueQueue().ordered(runtime.clock().wallNow());
    ASSERT_FALSE(deck.empty());
    const std::string itemKey = deck[0].itemKey;
    PassiveSnapshot::write(deck, 64, accountTag(model->studyFolder()));
    const auto account = PassiveSnapshot::readContents().account;
    const std::int64_t countedBefore = model->streak().todayCount();
    stopServer();

    const runtime::WallTime second = std::chrono::floor<std::chrono::seconds>(runtime.clock().wallNow());
    WidgetReviewQueue::append({itemKey, 1, second + 100ms, account});
    WidgetReviewQueue::append({itemKey, 1, second + 400ms, account});
    model->drainWidgetReviews();
    settle();
    EXPECT_EQ(reviewedInVault()[itemKey], 2) << "both reviewed, with no server to answer";
    const auto held = NativeCore::vaultLogs();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->size(), 2u);
    EXPECT_EQ(model->streak().todayCount(), countedBefore + 2);
    EXPECT_EQ(model->pendingSyncCount(), 2);

    startServer();
    runTask(runtime, model->flushSync());
    settle();
    const auto sent = logsSentFor(kA);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), itemKey), 2);
    EXPECT_EQ(reviewedOnServer(kA)[itemKey], 2);
    EXPECT_EQ(reviewedInVault()[itemKey], 2);
}

// A rating given on a card of the level that neither the snapshot nor the account's vault has seen (the
// board of another session, a notification's card) waits at the sign-in and applies as the deck that
// brings its card is dealt: the deck carries the card as rated, not as new.
TEST_F(LearnerData, ARatingWhoseCardComesWithTheDeckAppliesAsItIsDealt) {
    startProgram();
    signIn(kB);  // only to learn a card of the level
    runTask(runtime, model->loadDeck());
    const std::string itemKey = model->dueQueue().cards.at(0).itemKey;
    signOut();

    signIn(kA);
    WidgetReviewQueue::append({itemKey, 3, runtime.clock().wallNow(), accountTag(model->studyFolder())});
    model->drainWidgetReviews();  // what an activation does: the card is nowhere yet
    ASSERT_EQ(WidgetReviewQueue::pending().size(), 1u);

    runTask(runtime, model->loadDeck());
    settle();
    EXPECT_TRUE(WidgetReviewQueue::pending().empty());
    const auto& cards = model->dueQueue().cards;
    const auto dealt = std::find_if(cards.begin(), cards.end(), [&](const Card& c) { return c.itemKey == itemKey; });
    ASSERT_NE(dealt, cards.end());
    EXPECT_EQ(dealt->memory.reps, 1) << "dealt with its rating";
    EXPECT_EQ(reviewedInVault().count(itemKey), 1u);
}

namespace {
// A file cut to `fraction` of its bytes, as a damaged disk or a copy stopped short leaves it; answers
// how many of its elements (the objects of its array) are still whole.
std::size_t cutTo(const std::filesystem::path& file, double fraction) {
    const auto size = std::filesystem::file_size(file);
    std::filesystem::resize_file(file, std::uintmax_t(double(size) * fraction));
    std::ifstream stream(file, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::size_t whole = 0;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const char c = kept[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            ++whole;
        }
    }
    return whole;
}
}  // namespace

// Ratings waiting for the server (5 sent online, 4 rated offline) or in the widgets' queue, in a file cut
// short while the program was stopped: every rating the vault holds is sent all the same, and a loss
// that is real is told exactly, the ratings wholly past the cut included.
TEST_F(LearnerData, ACutQueueLosesNothingTheVaultHoldsAndTellsARealLossExactly) {
    struct Case {
        const char* name;
        bool widgetQueue;
        double cut;
        std::string learner;  // each case its own, so the server holds that case's ratings alone
    };
    const Case cases[] = {
        {"the queue for the server cut to 30 %", false, 0.3, "cut30@example.vn"},
        {"the queue for the server cut to 60 %", false, 0.6, "cut60@example.vn"},
        {"the widgets' queue cut to 70 %", true, 0.7, "cut70@example.vn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeOverride caseHome;
        defaults = platform::DefaultsStore::inMemory();
        ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount(c.learner, kPassword, "An", "N5"));
        startProgram();
        signIn(c.learner);
        runTask(runtime, model->loadDeck());
        const std::vector<Card> deck = model->dueQueue().cards;
        ASSERT_GE(deck.size(), 9u);
        auto rate = [&](const Card& card) {
            const StudyStore::Graded graded = StudyStore::grade(card, Rating::good, runtime.clock().wallNow());
            Card rated = card;
            rated.memory = graded.memory;
            model->recordReview(rated, Rating::good, graded);
            settle();
        };
        for (int i = 0; i < 5; ++i) rate(deck[i]);
        runTask(runtime, model->flushSync());
        ASSERT_EQ(logsSentFor(c.learner).size(), 5u);
        std::vector<std::string> offline;
        if (c.widgetQueue) {
            PassiveSnapshot::write(deck, 64, accountTag(model->studyFolder()));
            const auto account = PassiveSnapshot::readContents().account;
            for (int i = 5; i < 9; ++i) {
                WidgetReviewQueue::append({deck[i].itemKey, 3, runtime.clock().wallNow(), account});
                offline.push_back(deck[i].itemKey);
            }
        } else {
            stopServer();
            for (int i = 5; i < 9; ++i) {
                rate(deck[i]);
                offline.push_back(deck[i].itemKey);
            }
            runTask(runtime, model->flushSync());
            EXPECT_EQ(model->pendingSyncCount(), 4);
        }
        signOut();
        stopProgram();
        if (!server) startServer();

        const std::size_t whole =
            cutTo(c.widgetQueue ? WidgetReviewQueue::url() : accountFolder(c.learner) / "pending_sync.json", c.cut);
        ASSERT_LT(whole + 1, 4u) << "a rating wholly past the cut";
        startProgram();
        EXPECT_EQ(model->queueNotice(), std::nullopt) << "nothing lost, or the learner's loss, told at its sign-in";
        if (c.widgetQueue) offline.resize(whole);
        else EXPECT_EQ(model->pendingSyncCount(), 4);
        signIn(c.learner);
        if (c.widgetQueue) {
            // The board's ratings have no other copy: those past the cut are lost, and counted.
            EXPECT_EQ(model->queueNotice(), AppModel::damageNoticeText(AppModel::DamagedList::widgetQueue, 4 - whole, whole));
        } else {
            EXPECT_EQ(model->queueNotice(), std::nullopt) << "nothing was lost";
        }
        runTask(runtime, model->flushSync());
        const auto sent = logsSentFor(c.learner);
        for (const std::string& key : offline) EXPECT_EQ(std::count(sent.begin(), sent.end(), key), 1) << key;
        EXPECT_EQ(reviewedOnServer(c.learner), reviewedInVault()) << "the server and the vault agree";
        auto held = NativeCore::vaultLogs();
        ASSERT_TRUE(held);
        EXPECT_TRUE(held->empty()) << "the vault's copies go once the server has the logs";
        signOut();
        stopProgram();
    }
}

// A list cut short while the program was stopped counts every record it lost, those wholly past the
// cut included.
TEST_F(LearnerData, AListCutShortTellsEveryRecordItLost) {
    struct Case {
        const char* name;
        const char* file;
        AppModel::DamagedList list;
    };
    const Case cases[] = {
        {"saved items", "saved-items.json", AppModel::DamagedList::savedItems},
        {"exam results", "exam_history.json", AppModel::DamagedList::examHistory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeOverride caseHome;
        defaults = platform::DefaultsStore::inMemory();
        startProgram();
        signIn(kA);
        for (int i = 0; i < 4; ++i) {
            const std::string key = std::to_string(i + 1);
            if (c.list == AppModel::DamagedList::savedItems)
                model->savedItems().toggle(SavedItemsStore::Kind::vocab, key, "先生", "せんせい", "giáo viên", "N5");
            else
                model->examHistory()->add({.id = "R" + key, .level = "N5", .taskFilter = std::nullopt, .correct = 3,
                                           .total = 5, .seconds = 60, .perTask = {}, .finishedAt = runtime.clock().wallNow()});
            settle();
        }
        signOut();
        stopProgram();

        const std::size_t whole = cutTo(accountFolder(kA) / c.file, 0.7);
        ASSERT_LT(whole + 1, 4u) << "a record wholly past the cut";
        startProgram();
        EXPECT_EQ(model->listNotice(), std::nullopt) << "A's loss, told to A";
        signIn(kA);
        EXPECT_EQ(model->listNotice(), AppModel::damageNoticeText(c.list, 4 - whole, whole));
        signOut();
        stopProgram();
    }
}

namespace {
// One "malformed" answer from the vault's due listing, as SQLite gives when it reads a damaged page.
std::atomic<bool> gAnswerMalformed = false;
char* malformedOnce(const char* level, const char* itemType, std::uint32_t limit, double nowUnix) {
    if (gAnswerMalformed.exchange(false))
        return strdup(R"({"success":false,"data":null,"error":"database disk image is malformed"})");
    return NativeCore::EntryPoints::linked().vaultDue(level, itemType, limit, nowUnix);
}
char* progressMalformedOnce(double nowUnix, const double* dayStarts, std::uint32_t dayCount, std::uint32_t weakLimit) {
    if (gAnswerMalformed.exchange(false))
        return strdup(R"({"success":false,"data":null,"error":"database disk image is malformed"})");
    return NativeCore::EntryPoints::linked().vaultProgress(nowUnix, dayStarts, dayCount, weakLimit);
}

void overwrite(const std::filesystem::path& file, std::uintmax_t offset, std::size_t bytes) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(std::streamoff(offset));
    const std::string garbage(bytes, '\x5a');
    stream.write(garbage.data(), std::streamsize(garbage.size()));
}
}  // namespace

// A damaged vault is set aside, the learner told, and the learner's card states come back from the
// server (the last sync time forgotten, so the exchange is a full pull).
TEST_F(LearnerData, ADamagedVaultIsSetAsideAndRestoredFromTheServer) {
    enum class Damage { header, midFile, emptied, foundWhileStudying };
    const std::pair<Damage, const char*> cases[] = {
        {Damage::header, "the header overwritten, found at start"},
        {Damage::emptied, "cut to nothing while the program was stopped"},
        {Damage::midFile, "16 KB overwritten mid-file, found at start by the quick check"},
        {Damage::foundWhileStudying, "SQLite answers \"malformed\" while studying"},
    };
    static const NativeCore::EntryPoints damaging = [] {
        NativeCore::EntryPoints entries = NativeCore::EntryPoints::linked();
        entries.vaultDue = &malformedOnce;
        entries.vaultProgress = &progressMalformedOnce;
        return entries;
    }();
    for (const auto& [damage, name] : cases) {
        SCOPED_TRACE(name);
        HomeOverride caseHome;
        defaults = platform::DefaultsStore::inMemory();
        makeModel();
        signIn(kA);
        runTask(runtime, model->loadDeck());
        for (int i = 0; i < 3; ++i) {  // the study screen's road: the vault review, then the model's record
            const Card card = model->dueQueue().cards.at(std::size_t(i));
            ASSERT_TRUE(NativeCore::vaultReview(card, Rating::good, runtime.clock().wallNow()));
            model->recordReview(card, Rating::good);
        }
        settle();
        runTask(runtime, model->flushSync());
        settle();
        const auto onServer = reviewedOnServer(kA);
        ASSERT_EQ(onServer.size(), 3u);
        ASSERT_EQ(reviewedInVault(), onServer);
        ASSERT_TRUE(model->lastSyncedAt());

        const auto vault = accountFolder(kA) / kVaultFileName;
        if (damage == Damage::foundWhileStudying) {
            NativeCore::TestingScope scope(damaging, true);
            gAnswerMalformed = true;
            model->progressStats(std::nullopt);
            settle();
        } else {
            signOut();
            model.reset();
            runtime.runUntilIdle();
            TempFolder elsewhere;  // the vault closes (and checkpoints) when another is opened
            ASSERT_TRUE(NativeCore::initializeVault(elsewhere.path() / "other.sqlite"));
            const auto size = std::filesystem::file_size(vault);
            if (damage == Damage::header) overwrite(vault, 0, 100);
            else if (damage == Damage::emptied) std::filesystem::resize_file(vault, 0);
            else overwrite(vault, size / 2 - 8192 > 4096 ? size / 2 - 8192 : 4096, 16384);
            makeModel();
            signIn(kA);
        }
        settle();
        ASSERT_TRUE(model->vaultNotice());
        EXPECT_EQ(*model->vaultNotice(), AppModel::kVaultSetAsideNotice);
        std::size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(vault.parent_path()))
            if (entry.path().filename().string().starts_with("user_vault.sqlite.corrupt-") &&
                !entry.path().filename().string().ends_with("-wal") && !entry.path().filename().string().ends_with("-shm"))
                ++aside;
        EXPECT_EQ(aside, 1u) << "the damaged file is kept aside";
        EXPECT_EQ(reviewedInVault(), onServer) << "the history came back from the server";
        signOut();
        model.reset();
        runtime.runUntilIdle();
    }
}

// A queue, list or settings file cut inside a record (a crash, a full device), holding a record that
// does not decode, or no JSON at all: the whole records are kept and the learner is told once, at the
// start, what was lost (with no count beside a file cut short, how many were past the cut is unknown).
// The files are no account's (the signed-out folder's, widget ratings that name no account): told at once.
TEST_F(LearnerData, ADamagedQueueOrListKeepsTheWholeRecordsAndTellsWhatWasLost) {
    const std::string savedItem = R"({"kind":"vocab","key":"1","title":"先生","subtitle":"せんせい","meaning":"giáo viên","level":"N5","addedAt":"2025-12-10T10:00:00Z"})";
    const std::string examResult = R"({"id":"r1","level":"N5","correct":3,"total":5,"seconds":60,"perTask":{},"finishedAt":1765360800})";
    struct Case {
        const char* name;
        const char* file;  // in the signed-out folder; "" for the widgets' queue
        std::string text;
        AppModel::DamagedList list;
        std::optional<std::size_t> lost;
        std::size_t kept;
        std::size_t held;  // what the list holds afterwards, what was kept and any new entry
    };
    auto held = [&](AppModel::DamagedList list) -> std::size_t {
        switch (list) {
        case AppModel::DamagedList::pendingSync: return std::size_t(model->pendingSyncCount());
        case AppModel::DamagedList::savedItems: return model->savedItems().items().size();
        case AppModel::DamagedList::wrongAnswers: return model->wrongBook().entries().size();
        case AppModel::DamagedList::widgetQueue: return WidgetReviewQueue::pending().size();
        case AppModel::DamagedList::examHistory: return model->examHistory()->count();
        case AppModel::DamagedList::settings: return std::size_t(model->streak().dailyGoal());
        }
        return 0;
    };
    const Case cases[] = {
        {"ratings waiting for the server", "pending_sync.json",
         R"([{"id":"3b0c5a4e-0000-4000-8000-000000000001","item_key":"vocab:1","rating":"good","reviewed_at":1765360800.0},)"
         R"({"id":"3b0c5a4e-0000-4000-8000-000000000002","item_key":"vocab:2","rating":"again","reviewed_at":1765360801.0},)"
         R"({"id":"3b0c5a4e-0000-4000-8000-0000000)",
         AppModel::DamagedList::pendingSync, std::nullopt, 2, 2},
        {"saved items", "saved-items.json", "[" + savedItem + R"(,{"kind":"vocab","key":"2","tit)",
         AppModel::DamagedList::savedItems, std::nullopt, 1, 1},
        {"wrong answers", "wrong-answers.json", "\x01\x02 no JSON", AppModel::DamagedList::wrongAnswers, std::nullopt, 0, 0},
        // Found at the start, not at the next widget rating; the whole ratings wait for the drain.
        {"the widgets' ratings, cut short", "",
         R"([{"itemKey":"vocab:1","rating":3,"at":1765360800.5},{"itemKey":"vocab:2","ra)",
         AppModel::DamagedList::widgetQueue, std::nullopt, 1, 1},
        {"the widgets' ratings, one that does not decode", "",
         R"([{"itemKey":"vocab:1","rating":3,"at":1765360800.5},{"itemKey":7}])",
         AppModel::DamagedList::widgetQueue, 1, 1, 1},
        {"exam results", "exam_history.json", "[" + examResult + R"(,{"id":"r2","lev)",
         AppModel::DamagedList::examHistory, std::nullopt, 1, 1},
        // The day's goal back to its default: told, not silently.
        {"account settings", "settings.json", R"({"velmarin_daily_goal": 12, "velmarin_str)",
         AppModel::DamagedList::settings, std::nullopt, 0, 20 /* the default goal */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeOverride home;
        std::filesystem::create_directories(signedOutFolder());
        if (*c.file) writeText(signedOutFolder() / c.file, c.text);
        else writeText(WidgetReviewQueue::url(), c.text);
        makeModel();
        const bool rated = c.list == AppModel::DamagedList::pendingSync || c.list == AppModel::DamagedList::widgetQueue;
        const auto& notice = rated ? model->queueNotice() : model->listNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(*notice, AppModel::damageNoticeText(c.list, c.lost, c.kept));
        EXPECT_EQ(held(c.list), c.held);

        // Told once: the next start finds the file whole, what was recovered kept.
        model.reset();
        runtime.runUntilIdle();
        makeModel();
        EXPECT_EQ(model->queueNotice(), std::nullopt);
        EXPECT_EQ(model->listNotice(), std::nullopt);
        EXPECT_EQ(held(c.list), c.held);
        model.reset();
        runtime.runUntilIdle();
    }
}

namespace {
// Bytes that open no JSON value (every one has its high bit set), as a damaged disk leaves a file.
std::string randomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 977;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(0x80 | (state >> 24));
    }
    return bytes;
}
}  // namespace

// A queue for the server replaced by random bytes while the vault holds every one of its logs: nothing
// was lost, so nothing is told, and every log reaches the server once.
TEST_F(LearnerData, AQueueTheVaultGivesBackWholeTellsNoLoss) {
    startProgram();
    signIn(kA);
    runTask(runtime, model->loadDeck());
    const std::vector<Card> deck = model->dueQueue().cards;
    ASSERT_GE(deck.size(), 10u);
    stopServer();
    for (int i = 0; i < 10; ++i) {
        const StudyStore::Graded graded = StudyStore::grade(deck[std::size_t(i)], Rating::good, runtime.clock().wallNow());
        model->recordReview(deck[std::size_t(i)], Rating::good, graded);
        settle();
    }
    runTask(runtime, model->flushSync());
    ASSERT_EQ(model->pendingSyncCount(), 10);
    signOut();
    stopProgram();

    writeText(accountFolder(kA) / "pending_sync.json", randomBytes(3000));
    startServer();
    startProgram();
    EXPECT_EQ(model->queueNotice(), std::nullopt) << "the vault gave back every log";
    EXPECT_EQ(model->pendingSyncCount(), 10);
    signIn(kA);
    runTask(runtime, model->flushSync());
    const auto sent = logsSentFor(kA);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(std::count(sent.begin(), sent.end(), deck[std::size_t(i)].itemKey), 1) << i;
}

// The widgets' queue of ten ratings, damaged while the program was stopped: its loss is told as exactly
// as it can be known. The count beside it names the ratings past a cut, unless a file of its size could
// never have held that many; with no count to believe, a cut queue says some could not be read, without
// a number; never a wrong number, never silence.
TEST_F(LearnerData, ADamagedWidgetQueueTellsItsLossAsExactlyAsItCanBeKnown) {
    std::string whole = "[";
    std::vector<std::size_t> ends;  // where each rating ends
    for (int i = 0; i < 10; ++i) {
        if (i > 0) whole += ",";
        whole += nlohmann::json{{"itemKey", "vocab:" + std::to_string(i + 1)}, {"rating", 1}, {"at", 1765360800.5 + i}}.dump();
        ends.push_back(whole.size());
    }
    whole += "]";
    const std::size_t insideSeventh = (ends[5] + ends[6]) / 2;
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> count;  // none: the count file deleted
        std::optional<std::size_t> lost;
        std::size_t kept;
    };
    const Case cases[] = {
        {"random bytes, counted 10", randomBytes(3000), 10, 10, 0},
        {"cut inside the seventh, counted 1000", whole.substr(0, insideSeventh), 1000, std::nullopt, 6},
        {"cut inside the seventh, counted 10", whole.substr(0, insideSeventh), 10, 4, 6},
        {"cut after the sixth, no count", whole.substr(0, ends[5]), std::nullopt, std::nullopt, 6},
        {"cut inside the seventh, no count", whole.substr(0, insideSeventh), std::nullopt, std::nullopt, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeOverride caseHome;
        writeText(WidgetReviewQueue::url(), c.text);
        if (c.count) writeElementCount(WidgetReviewQueue::url(), *c.count, "test");
        startProgram();
        EXPECT_EQ(model->queueNotice(), AppModel::damageNoticeText(AppModel::DamagedList::widgetQueue, c.lost, c.kept));
        EXPECT_EQ(WidgetReviewQueue::pending().size(), c.kept);
        // The damaged queue's count went aside with it; beside the queue, only the kept ratings' count.
        EXPECT_EQ(readElementCount(WidgetReviewQueue::url()), c.kept ? std::optional<std::size_t>(c.kept) : std::nullopt);
        stopProgram();
    }
}

// The notice says what is known of a loss and no more: a number only where it is known.
TEST(DamageNotice, SaysWhatIsKnownAndNoMore) {
    using List = AppModel::DamagedList;
    struct Case {
        List list;
        std::optional<std::size_t> lost;
        std::size_t kept;
        const char* text;
    };
    const Case cases[] = {
        {List::widgetQueue, 10, 0,
         "Danh sách lượt chấm trên tiện ích bị hỏng nên đã được cất riêng; 10 lượt chấm không đọc được đã bị mất."},
        {List::widgetQueue, 4, 6,
         "Danh sách lượt chấm trên tiện ích bị hỏng nên đã được cất riêng; 4 lượt chấm không đọc được đã bị mất, 6 lượt "
         "còn lại vẫn được giữ."},
        {List::widgetQueue, std::nullopt, 6,
         "Danh sách lượt chấm trên tiện ích bị hỏng nên đã được cất riêng; không đọc được một số lượt chấm trong đó "
         "(không rõ bao nhiêu), 6 lượt còn lại vẫn được giữ."},
        {List::pendingSync, std::nullopt, 0,
         "Danh sách lượt chấm chờ đồng bộ bị hỏng nên đã được cất riêng; không đọc được lượt chấm nào trong đó."},
        {List::savedItems, std::nullopt, 3,
         "Danh sách mục đã lưu bị hỏng nên đã được cất riêng; không đọc được một số mục trong đó (không rõ bao nhiêu), 3 "
         "mục còn lại vẫn được giữ."},
    };
    for (const Case& c : cases) EXPECT_EQ(AppModel::damageNoticeText(c.list, c.lost, c.kept), c.text);
}

// Each account's damage is told to that account, once, and in no other session. Two accounts' settings
// damaged while the program was stopped, B's vault too, B signed in last (the start opens B's data), and
// the widgets' queue damaged: the sign-in screen hears of no account's damage (only of what is no
// one's), A of its own, B of its own (found at the start) at its sign-in, whatever was read before;
// none twice.
TEST_F(LearnerData, EachAccountsDamagedSettingsAreToldToIt) {
    const std::string settingsLine = AppModel::damageNoticeText(AppModel::DamagedList::settings, std::nullopt, 0);
    const std::string accountOfA = accountTag(accountFolder(kA));
    struct Told {
        std::optional<std::string> queue, list, vault;
    };
    const std::string vaultLine = AppModel::kVaultSetAsideNotice;
    struct Case {
        const char* name;
        std::string widgetQueue;  // beside a count of 10
        bool readAtStart;         // the sign-in screen's notices read at once
        Told atStart, toA, toB;
    };
    const std::string cutShortOfA = R"([{"itemKey":"vocab:1","rating":3,"at":1765360800.5,"account":")" + accountOfA +
                                    R"("},{"itemKey":"vocab:2","ra)";
    const std::string lostOfA = AppModel::damageNoticeText(AppModel::DamagedList::widgetQueue, 9, 1);
    const std::string lostOfNoOne = AppModel::damageNoticeText(AppModel::DamagedList::widgetQueue, 10, 0);
    const Case cases[] = {
        {"A's widget ratings cut short, nothing read before A signs in", cutShortOfA, false,
         {}, {lostOfA, settingsLine, std::nullopt}, {std::nullopt, settingsLine, vaultLine}},
        {"widget ratings of no one's, told at once and read at once", randomBytes(4000), true,
         {lostOfNoOne, std::nullopt, std::nullopt}, {std::nullopt, settingsLine, std::nullopt}, {std::nullopt, settingsLine, vaultLine}},
        {"widget ratings of no one's, told at once and read by A", randomBytes(4000), false,
         {lostOfNoOne, std::nullopt, std::nullopt}, {lostOfNoOne, settingsLine, std::nullopt}, {std::nullopt, settingsLine, vaultLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeOverride caseHome;
        defaults = platform::DefaultsStore::inMemory();
        for (const std::string& email : {kA, kB}) {
            std::filesystem::create_directories(accountFolder(email));
            writeText(accountFolder(email) / "settings.json", R"({"broken)");
        }
        writeText(accountFolder(kB) / kVaultFileName, std::string(4096, 'x'));
        writeText(WidgetReviewQueue::url(), c.widgetQueue);
        writeElementCount(WidgetReviewQueue::url(), 10, "test");
        defaults->setString(AppModel::kEmailKey, kB);  // the last sign-in: the start opens B's data
        startProgram();
        const auto told = [&](const Told& expected, const char* who) {
            SCOPED_TRACE(who);
            EXPECT_EQ(model->queueNotice(), expected.queue);
            EXPECT_EQ(model->listNotice(), expected.list);
            EXPECT_EQ(model->vaultNotice(), expected.vault);
            for (const auto notice : {AppModel::DamageNotice::vault, AppModel::DamageNotice::queue, AppModel::DamageNotice::list})
                model->damageNoticeRead(notice);  // "Đã hiểu"
            EXPECT_EQ(model->queueNotice(), std::nullopt);
            EXPECT_EQ(model->listNotice(), std::nullopt);
            EXPECT_EQ(model->vaultNotice(), std::nullopt);
        };
        EXPECT_EQ(model->queueNotice(), c.atStart.queue);
        EXPECT_EQ(model->listNotice(), c.atStart.list) << "B's damage is B's, not the sign-in screen's";
        EXPECT_EQ(model->vaultNotice(), std::nullopt) << "B's vault is B's";
        if (c.readAtStart) told(c.atStart, "the sign-in screen");
        signIn(kA);
        told(c.toA, "A");
        signOut();
        EXPECT_EQ(model->listNotice(), std::nullopt);
        signIn(kB);
        told(c.toB, "B");
        signOut();
        signIn(kA);
        told({}, "A again: told once");
        signOut();
        for (const std::string& email : {kA, kB}) {
            std::size_t aside = 0;
            for (const auto& entry : std::filesystem::directory_iterator(accountFolder(email)))
                if (entry.path().filename().string().starts_with("settings.json.corrupt-")) ++aside;
            EXPECT_EQ(aside, 1u) << email;
        }
        stopProgram();
    }
}

// A program stopped before the account whose damage it found signs in: that account is told at a later
// start, though its damaged files were set aside and are not found again; once read, never again.
TEST_F(LearnerData, AnAccountsDamageWaitsForItsSessionAcrossAStop) {
    const std::string settingsLine = AppModel::damageNoticeText(AppModel::DamagedList::settings, std::nullopt, 0);
    std::filesystem::create_directories(accountFolder(kB));
    writeText(accountFolder(kB) / "settings.json", R"({"broken)");
    writeText(accountFolder(kB) / kVaultFileName, std::string(4096, 'x'));
    defaults->setString(AppModel::kEmailKey, kB);  // the start opens B's data and finds the damage
    startProgram();
    EXPECT_EQ(model->listNotice(), std::nullopt);
    stopProgram();

    startProgram();
    signIn(kA);
    EXPECT_EQ(model->listNotice(), std::nullopt) << "B's damage is not A's";
    EXPECT_EQ(model->vaultNotice(), std::nullopt);
    signOut();
    signIn(kB);
    EXPECT_EQ(model->listNotice(), settingsLine);
    EXPECT_EQ(model->vaultNotice(), std::string(AppModel::kVaultSetAsideNotice));
    model->damageNoticeRead(AppModel::DamageNotice::list);
    model->damageNoticeRead(AppModel::DamageNotice::vault);
    signOut();
    stopProgram();

    startProgram();
    signIn(kB);
    EXPECT_EQ(model->listNotice(), std::nullopt) << "read once, told once";
    EXPECT_EQ(model->vaultNotice(), std::nullopt);
    signOut();
    stopProgram();
}
