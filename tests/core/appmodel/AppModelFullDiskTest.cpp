// A data folder that runs full while the learner studies: no rating is lost, the learner is told, the
// sync status never says "synced" while logs wait, and everything is written once space returns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <map>

#include "AppModelFixture.h"
#include "appmodel/AccountFolder.h"
#include "native/NativeCore.h"
#include "stores/StudyStore.h"
#include "stores/SyncStore.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {

const std::string kEmail = "an@example.vn";

// A vault that refuses every logged review, as a full device makes SQLite do.
char* fullVaultReview(const char*, const char*, const char*, const char*, std::uint8_t, double, const char*, const char*) {
    return ::strdup(R"({"success":false,"data":null,"error":"database or disk is full"})");
}
const std::string kFullDiskPassword = "matkhau-1";

// A small memory file system on `folder` while it lives, where the machine allows mounting one (a
// full device can be made and emptied at will only there).
class SmallDisk {
public:
    SmallDisk(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Takes every byte left.
    void fill() {
        const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, '\0');
        while (::write(fd, block.data(), block.size()) > 0) {}
        while (::write(fd, block.data(), 1) > 0) {}
        ::close(fd);
    }
    void empty() { std::filesystem::remove(folder_ / "filler"); }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

class FullDisk : public AppModelFixture {
protected:
    void SetUp() override {
        startServer();
        ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount(kEmail, kFullDiskPassword, "An", "N5"));
    }
    // The study screen's road: the grade's vault review (which a full device refuses), then the model's record.
    void rate(const Card& card) {
        model->recordReview(card, Rating::good, StudyStore::grade(card, Rating::good, runtime.clock().wallNow()));
        settle();
    }
    std::vector<std::string> queuedOnDisk() const {
        SyncStore stored(accountFolder(kEmail) / "pending_sync.json", platform::DefaultsStore::inMemory());
        stored.load();
        std::vector<std::string> keys;
        for (const auto& log : stored.pending()) keys.push_back(log.itemKey);
        return keys;
    }
};

}  // namespace

TEST_F(FullDisk, NoRatingIsLostAndTheLearnerIsTold) {
    SmallDisk disk(accountFolder(kEmail), 4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    makeModel();
    runTask(runtime, model->login(kEmail, kFullDiskPassword));
    settle();
    runTask(runtime, model->loadDeck());
    const auto& deck = model->dueQueue().cards;
    ASSERT_GE(deck.size(), 5u);
    const std::vector<Card> cards(deck.begin(), deck.begin() + 5);

    // Two ratings with room, then the device runs full: the server takes them, the file cannot be
    // rewritten without them, and the status does not say synced.
    rate(cards[0]);
    rate(cards[1]);
    EXPECT_EQ(queuedOnDisk().size(), 2u);
    disk.fill();
    runTask(runtime, model->flushSync());
    settle();
    EXPECT_EQ(logsSentFor(kEmail).size(), 2u);
    EXPECT_EQ(model->pendingSyncCount(), 0);
    EXPECT_NE(model->syncStatus(), AppModel::SyncStatus::synced) << "the file still lists what was sent";

    // The server is away too: three ratings live only in memory, and the learner is told.
    stopServer();
    for (int i = 2; i < 5; ++i) rate(cards[std::size_t(i)]);
    EXPECT_EQ(model->pendingSyncCount(), 3);
    EXPECT_EQ(model->storageNotice(), std::optional<std::string>(SyncEngine::kStorageFullNotice));
    runTask(runtime, model->flushSync());
    settle();
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::error);
    runtime.advance(SyncEngine::kStorageRetry);
    settle();
    EXPECT_EQ(model->storageNotice(), std::optional<std::string>(SyncEngine::kStorageFullNotice)) << "still full";

    // Space returns: the next attempt writes the three, and the two the server took are gone.
    disk.empty();
    runtime.advance(SyncEngine::kStorageRetry);
    settle();
    EXPECT_EQ(queuedOnDisk(), (std::vector<std::string>{cards[2].itemKey, cards[3].itemKey, cards[4].itemKey}));

    // The server back: the three go once, the status says synced, and the vault (which the full
    // device refused) holds every state the server holds.
    startServer();
    runTask(runtime, model->flushSync());
    settle();
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::synced);
    EXPECT_EQ(model->storageNotice(), std::nullopt) << "the vault holds the server's states of the three";
    EXPECT_TRUE(queuedOnDisk().empty());
    std::map<std::string, std::int64_t> onServer, inVault;
    SyncPushRequest everything;
    everything.clientId = everything.userId = kEmail;
    auto reply = VelmarinAPI(apiBase()).syncPush(everything);
    ASSERT_TRUE(reply);
    for (const auto& state : reply->updatedCards) onServer[state.itemKey] = state.reps;
    EXPECT_EQ(onServer.size(), 5u);
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
    ASSERT_TRUE(rows);
    for (const auto& row : *rows)
        if (row.reps > 0) inVault[row.itemType + ":" + row.itemKey] = row.reps;
    EXPECT_EQ(inVault, onServer);
    model.reset();
    runtime.runUntilIdle();
}

// The vault refuses the rating while the queue's file still takes its log: the learner is told at once,
// and until the vault stores a rating again.
TEST_F(FullDisk, AVaultThatCannotStoreARatingIsToldAtOnceThoughTheQueueTookIt) {
    makeModel();
    runTask(runtime, model->login(kEmail, kFullDiskPassword));
    settle();
    runTask(runtime, model->loadDeck());
    const Card card = model->dueQueue().cards.at(0);
    static const NativeCore::EntryPoints full = [] {
        NativeCore::EntryPoints entries = NativeCore::EntryPoints::linked();
        entries.vaultReviewLogged = &fullVaultReview;
        return entries;
    }();
    {
        NativeCore::TestingScope scope(full, true);
        const auto graded = StudyStore::grade(card, Rating::good, runtime.clock().wallNow());
        ASSERT_TRUE(graded.failure);
        model->recordReview(card, Rating::good, graded);
        EXPECT_EQ(model->storageNotice(), std::optional<std::string>(SyncEngine::kStorageFullNotice)) << "told at once";
        settle();
    }
    EXPECT_EQ(queuedOnDisk(), std::vector<std::string>{card.itemKey}) << "the queue took the log";
    EXPECT_EQ(model->storageNotice(), std::optional<std::string>(SyncEngine::kStorageFullNotice))
        << "a written queue does not make the card stored";

    // The next rating the vault stores ends the notice.
    const Card next = model->dueQueue().cards.at(1);
    model->recordReview(next, Rating::good, StudyStore::grade(next, Rating::good, runtime.clock().wallNow()));
    EXPECT_EQ(model->storageNotice(), std::nullopt);
    settle();
    EXPECT_EQ(queuedOnDisk(), (std::vector<std::string>{card.itemKey, next.itemKey}));
    model.reset();
    runtime.runUntilIdle();
}
