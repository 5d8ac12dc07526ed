// The one-instance channel: slow clients cannot hold it, and a busy owner keeps its socket.
#include "system/InstanceChannel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <mutex>

#include "TempFolder.h"

using namespace velmarin;
using velmarin::platform::InstanceChannel;
using namespace std::chrono_literals;

namespace {

// A client that connects and then says `text` slowly (or nothing at all), holding its connection.
int connectRaw(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// What the channel at `path` answers `line`, or the request's failure as text.
std::string answerOf(const std::filesystem::path& path, const std::string& line) {
    auto answer = InstanceChannel::request(path, line);
    return answer ? *answer : "failed: " + answer.error().message;
}

struct Owner {
    std::filesystem::path path;
    InstanceChannel channel{path};
    std::atomic<int> opened{0};
    std::atomic<int> handedOver{0};
    std::mutex mutex;
    std::vector<std::string> activities;
    explicit Owner(std::filesystem::path p) : path(std::move(p)) {
        auto started = channel.start({.open = [this](std::string) { ++opened; },
                                      .address = [] { return std::string("http://x"); },
                                      .activity = [this](std::string type) {
                                          std::lock_guard lock(mutex);
                                          activities.push_back(type);
                                      },
                                      .handOver = [this] { ++handedOver; }});
        EXPECT_TRUE(started) << (started ? "" : started.error().message);
    }
};

}  // namespace

TEST(InstanceChannel, SilentAndTricklingClientsDoNotHoldTheChannel) {
    velmarin::testing::TempFolder folder;
    Owner owner(folder.path() / "velmarin.sock");
    const int silent = connectRaw(owner.path);
    const int trickling = connectRaw(owner.path);
    std::thread trickle([trickling] {
        for (int i = 0; i < 20; ++i) {
            send(trickling, "o", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(100ms);
        }
    });
    const auto started = std::chrono::steady_clock::now();
    const std::string answer = answerOf(owner.path, "open velmarin://study");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(answer, "ok");
    EXPECT_LT(took, 2s) << "each slow client gets half a second, in all";
    EXPECT_EQ(owner.opened.load(), 1);
    trickle.join();
    close(silent);
    close(trickling);
}

// Clients that connect and say nothing, hundreds of them, are heard beside a new one, which is
// answered at once (one at a time, each silent one held it half a second).
TEST(InstanceChannel, IdleClientsDoNotHoldUpANewOne) {
    velmarin::testing::TempFolder folder;
    Owner owner(folder.path() / "velmarin.sock");
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) idle.push_back(connectRaw(owner.path));
    const auto started = std::chrono::steady_clock::now();
    const std::string answer = answerOf(owner.path, "open velmarin://study");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(answer, "ok");
    EXPECT_LT(took, 1s);
    EXPECT_EQ(owner.opened.load(), 1);
    for (int fd : idle) close(fd);
}

TEST(InstanceChannel, ASecondInstanceNeverTakesTheSocketOfABusyOwner) {
    velmarin::testing::TempFolder folder;
    Owner owner(folder.path() / "velmarin.sock");
    std::vector<int> slow;
    for (int i = 0; i < 12; ++i) slow.push_back(connectRaw(owner.path));  // clients it is still hearing
    InstanceChannel second(owner.path);
    auto taken = second.start({});
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().code, "running");
    for (int fd : slow) close(fd);
    EXPECT_TRUE(std::filesystem::exists(owner.path));
    EXPECT_EQ(answerOf(owner.path, "ping"), "pong") << "the first instance still owns the channel";
}

TEST(InstanceChannel, ALeftoverSocketFileIsReplaced) {
    velmarin::testing::TempFolder folder;
    const auto path = folder.path() / "velmarin.sock";
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);  // the file stays, nobody listens
    }
    Owner owner(path);
    EXPECT_EQ(answerOf(path, "address"), "http://x");
}

// A delivery's channel answers "handover" once it has heard it; a channel without a hand-over (the
// running program's) refuses it.
TEST(InstanceChannel, AHandOverIsHeardOnlyWhereOneIsServed) {
    velmarin::testing::TempFolder folder;
    Owner owner(folder.path() / "velmarin-deliver.sock");
    EXPECT_EQ(answerOf(owner.path, "handover"), "ok");
    EXPECT_EQ(owner.handedOver.load(), 1);

    InstanceChannel program(folder.path() / "velmarin.sock");
    ASSERT_TRUE(program.start({}));
    EXPECT_EQ(answerOf(folder.path() / "velmarin.sock", "handover"), "error");
}

TEST(InstanceChannel, HandsAnActivityToTheOwner) {
    velmarin::testing::TempFolder folder;
    Owner owner(folder.path() / "velmarin.sock");
    EXPECT_EQ(answerOf(owner.path, "activity app.velmarin.spotlight-item"), "ok");
    std::lock_guard lock(owner.mutex);
    EXPECT_EQ(owner.activities, std::vector<std::string>{"app.velmarin.spotlight-item"});
}
