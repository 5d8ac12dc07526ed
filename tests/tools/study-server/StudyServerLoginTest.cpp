// Logins as a hostile caller sends them: a flood of wrong passwords must neither stall a learner's
// sync nor run more hashing than the gate allows; a failed login must take as long for an e-mail with
// no account; repeated failures are slowed, and the rightful owner gets back in within the ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include <httplib.h>

#include "LoginThrottle.h"
#include "StudyServer.h"
#include "TempFolder.h"
#include "api/VelmarinAPI.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using studyserver::LoginThrottle;
using studyserver::ServerOptions;
using studyserver::StudyServer;

std::unique_ptr<StudyServer> startWith(const std::filesystem::path& data, const std::function<void(ServerOptions&)>& adjust) {
    ServerOptions options = ServerOptions::defaults();
    options.port = 0;
    options.dataFolder = data;
    adjust(options);
    auto server = StudyServer::start(options);
    EXPECT_TRUE(server) << server.error().message;
    return server ? std::move(*server) : nullptr;
}

httplib::Result login(httplib::Client& client, const std::string& email, const std::string& password) {
    const nlohmann::json body = {{"email", email}, {"password", password}, {"device_id", "d"}};
    return client.Post("/api/v1/auth/login", {{"x-velmarin-client", "velmarin-apple"}}, body.dump(), "application/json");
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// 64 clients send wrong passwords for a real account as fast as they are answered, at the real rounds,
// with the throttle out of the way so that the gate alone stands between them and the cores. A learner
// syncing meanwhile is answered as on a quiet server, and the clients past the gate are told to come
// back later at once.
TEST(StudyServerLogins, AFloodOfLoginsNeitherStallsALearnerNorHashesPastTheGate) {
    TempFolder data;
    auto server = startWith(data.path(), [](ServerOptions& options) {
        options.passwordRounds = studyserver::kPasswordRounds;
        options.login.throttle.freeAccountFailures = 1'000'000;
        options.login.throttle.freeClientFailures = 1'000'000;
    });
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase(), 10s);
    ASSERT_TRUE(api.registerAccount("lan@x.vn", "bí mật 123", "Lan", "N5"));

    std::atomic<bool> flooding{true};
    std::atomic<int> busy{0}, wrong{0}, other{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 64; ++i)
        flood.emplace_back([&] {
            httplib::Client client("127.0.0.1", server->port());
            client.set_read_timeout(30, 0);
            while (flooding) {
                auto answer = login(client, "lan@x.vn", "đoán sai");
                if (answer && answer->status == 503 && answer->has_header("Retry-After")) ++busy;
                else if (answer && answer->status == 401) ++wrong;
                else ++other;
            }
        });
    std::this_thread::sleep_for(300ms);  // the flood under way

    std::vector<double> syncs;
    const auto until = Clock::now() + 3s;
    for (int n = 0; Clock::now() < until; ++n) {
        const auto start = Clock::now();
        auto pushed = api.syncPush({"d", "lan@x.vn", std::nullopt,
                                    {SyncReviewLog("l" + std::to_string(n), "kanji:日", Rating::good, runtime::ManualClock::defaultStart())},
                                    {}, {}, {}});
        syncs.push_back(millisecondsSince(start));
        ASSERT_TRUE(pushed) << pushed.error().errorDescription();
        std::this_thread::sleep_for(20ms);
    }
    flooding = false;
    for (auto& thread : flood) thread.join();

    const double p50 = percentile(syncs, 0.5), worst = percentile(syncs, 1.0);
    std::cout << "learner sync under a flood of 64: p50 " << p50 << " ms, max " << worst << " ms over " << syncs.size()
              << " syncs; logins answered 401 " << wrong << ", 503 " << busy << ", other " << other << "\n";
    EXPECT_LT(p50, 100.0);
    EXPECT_LT(worst, 1000.0);
    EXPECT_GT(busy.load(), wrong.load());  // most of the flood never reached a hash
    EXPECT_GT(wrong.load(), 0);
    EXPECT_EQ(other.load(), 0);
}

// The known e-mail's hash and the decoy's take the same rounds: the answers' times differ by noise. The
// two are asked in turn, so a machine whose load changes during the test slows both alike.
TEST(StudyServerLogins, AFailedLoginTakesAsLongWhetherOrNotTheAccountExists) {
    TempFolder data;
    auto server = startWith(data.path(), [](ServerOptions& options) {
        options.passwordRounds = 200'000;
        options.login.throttle.freeAccountFailures = 1'000'000;  // the throttle's delays are not what is timed
        options.login.throttle.freeClientFailures = 1'000'000;
    });
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase(), 10s);
    ASSERT_TRUE(api.registerAccount("lan@x.vn", "bí mật 123", "Lan", "N5"));
    httplib::Client client("127.0.0.1", server->port());
    auto timed = [&](const std::string& email) {
        const auto start = Clock::now();
        auto answer = login(client, email, "đoán sai");
        EXPECT_TRUE(answer && answer->status == 401);
        return millisecondsSince(start);
    };
    std::vector<double> knownTimes, unknownTimes;
    for (int i = 0; i < 7; ++i) {
        knownTimes.push_back(timed("lan@x.vn"));
        unknownTimes.push_back(timed("khong-ai@x.vn"));
    }
    const double known = percentile(knownTimes, 0.5), unknown = percentile(unknownTimes, 0.5);
    EXPECT_GT(unknown, known * 0.6) << "known " << known << " ms, unknown " << unknown << " ms";
    EXPECT_LT(unknown, known * 1.6) << "known " << known << " ms, unknown " << unknown << " ms";
}

// The schedule itself, on a clock the test moves: free failures, then delays doubling to the ceiling
// and never past it; an account's success clears it, a client's count stays.
TEST(StudyServerLogins, RepeatedFailuresAreSlowedUpToAShortCeiling) {
    LoginThrottle throttle({.freeAccountFailures = 3, .freeClientFailures = 6, .ceiling = 8s, .forgetAfter = 15min});
    auto now = Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(throttle.shutOut("Lan@x.vn", "10.0.0.1", now));
        throttle.failed("Lan@x.vn", "10.0.0.1", now);
    }
    EXPECT_FALSE(throttle.shutOut("lan@x.vn", "10.0.0.1", now));
    const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 8s, 8s};
    for (auto delay : expected) {
        throttle.failed("lan@x.vn", "10.0.0.2", now);  // another client guessing the same account
        EXPECT_EQ(throttle.shutOut("LAN@x.vn", "10.0.0.1", now), delay);
        now += delay;
        EXPECT_FALSE(throttle.shutOut("lan@x.vn", "10.0.0.1", now)) << "the owner may try again after " << delay.count() << " s";
    }
    throttle.succeeded("lan@x.vn");
    throttle.failed("lan@x.vn", "10.0.0.1", now);
    EXPECT_FALSE(throttle.shutOut("lan@x.vn", "10.0.0.1", now));  // the count began again

    // One client spraying many accounts: past its own free failures it is shut out for every account.
    for (int i = 0; i < 7; ++i) throttle.failed("a" + std::to_string(i) + "@x.vn", "10.0.0.9", now);
    EXPECT_TRUE(throttle.shutOut("new@x.vn", "10.0.0.9", now));
    EXPECT_FALSE(throttle.shutOut("new@x.vn", "10.0.0.1", now));
    // A quarter of an hour later the slate is clean.
    now += 16min;
    throttle.failed("lan@x.vn", "10.0.0.1", now);
    EXPECT_FALSE(throttle.shutOut("lan@x.vn", "10.0.0.1", now));
}

// Over HTTP: past the free failures a login is answered 429 with the seconds to wait, without a hash,
// the right password too; once they have passed, the owner signs in.
TEST(StudyServerLogins, AShutOutLoginIsToldWhenToComeBackAndTheOwnerThenGetsIn) {
    TempFolder data;
    auto server = startWith(data.path(), [](ServerOptions& options) { options.passwordRounds = 1000; });
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase(), 10s);
    ASSERT_TRUE(api.registerAccount("lan@x.vn", "bí mật 123", "Lan", "N5"));
    httplib::Client client("127.0.0.1", server->port());
    for (int i = 0; i < 6; ++i) {
        auto answer = login(client, "lan@x.vn", "đoán sai");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 401);
    }
    auto shut = login(client, "lan@x.vn", "bí mật 123");
    ASSERT_TRUE(shut);
    EXPECT_EQ(shut->status, 429);
    ASSERT_EQ(shut->get_header_value("Retry-After"), "1");
    EXPECT_NE(shut->body.find("thử lại sau 1 giây"), std::string::npos) << shut->body;
    std::this_thread::sleep_for(1100ms);
    auto in = login(client, "lan@x.vn", "bí mật 123");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->status, 200) << in->body;
}

}  // namespace
}  // namespace velmarin::testing
