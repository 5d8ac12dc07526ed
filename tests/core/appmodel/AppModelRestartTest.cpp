// A rating whose log reached pending_sync.json survives the process being killed before its exchange.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "AppModelFixture.h"
#include "ChildProcess.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

// The first life of the application: rates one card, lets the log reach the queue file, says so in
// VELMARIN_CHILD_READY and waits to be killed, long before its 4 s debounce could run (its clock is a
// manual one that nobody moves). Started by the test below, in VELMARIN_HOME.
TEST(AppModelRestartChild, DISABLED_RateThenWaitToBeKilled) {
    const char* base = std::getenv("VELMARIN_CHILD_SERVER");
    const char* ready = std::getenv("VELMARIN_CHILD_READY");
    ASSERT_TRUE(base && ready);
    TestRuntime runtime{std::chrono::system_clock::now()};
    auto model = AppModel::create(std::make_shared<VelmarinAPI>(base), platform::DefaultsStore::inMemory(),
                                  platform::DefaultsStore::inMemory());
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
    runTask(runtime, model->login("lan@example.vn", "matkhau-1"));
    ASSERT_TRUE(model->isLoggedIn());
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
    Card card = makeCard("vocab:1", "先生", "giáo viên", "N5");
    model->recordReview(card, Rating::good);
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
    ASSERT_EQ(model->pendingSyncCount(), 1);
    writeText(ready, "enqueued");
    for (;;) ::pause();
}

TEST_F(AppModelFixture, ALogQueuedBeforeTheProcessIsKilledIsSentOnTheNextStart) {
    startServer();
    ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount("lan@example.vn", "matkhau-1", "Lan", "N5"));
    const auto ready = home.path() / "child-ready";
    pid_t child = spawnChildTest("AppModelRestartChild.DISABLED_RateThenWaitToBeKilled",
                                 {"VELMARIN_CHILD_SERVER=" + apiBase(), "VELMARIN_CHILD_READY=" + ready.string()});
    ASSERT_GT(child, 0);
    // Waiting on another process, not on a timer: poll its signal with a deadline.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    while (!std::filesystem::exists(ready) && ::waitpid(child, &status, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(ready)) << "the first life never queued its rating";
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    auto pushes = requestsTo("sync/push");
    ASSERT_EQ(pushes.size(), 1u);  // the sign-in's own, before the rating
    EXPECT_TRUE(nlohmann::json::parse(pushes[0].body)["new_logs"].empty());

    defaults->setString(AppModel::kEmailKey, "lan@example.vn");  // what the first life kept
    makeModel();  // the second life, same home: the account's data open before its sign-in
    EXPECT_EQ(model->pendingSyncCount(), 1);
    runTask(runtime, model->login("lan@example.vn", "matkhau-1"));
    pushes = requestsTo("sync/push");
    ASSERT_EQ(pushes.size(), 2u);
    auto logs = nlohmann::json::parse(pushes[1].body)["new_logs"];
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["item_key"], "vocab:1");
    EXPECT_EQ(logs[0]["rating"], "good");
    EXPECT_EQ(model->pendingSyncCount(), 0);
}
