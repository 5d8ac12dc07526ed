// Logins as a hostile caller sends them: a flood of wrong passwords must neither stall a learner's
// sync nor run more hashing than the gate allows; a failed login must take as long for an e-mail with
// no account; repeated failures are slowed, and the rightful owner gets back in within the ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include <httplib.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AccountLanes.h"
#include "LoginThrottle.h"
#include "StudyServer.h"
#include "TempFolder.h"
#include "api/VelmarinAPI.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using studyserver::AccountLanes;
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
        EXPECT_FALSE(throttle.shutOut({"Lan@x.vn", "10.0.0.1"}, now));
        throttle.failed({"Lan@x.vn", "10.0.0.1"}, now);
    }
    EXPECT_FALSE(throttle.shutOut({"lan@x.vn", "10.0.0.1"}, now));
    const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 8s, 8s};
    for (auto delay : expected) {
        throttle.failed({"lan@x.vn", "10.0.0.2"}, now);  // another client guessing the same account
        EXPECT_EQ(throttle.shutOut({"LAN@x.vn", "10.0.0.1"}, now), delay);
        now += delay;
        EXPECT_FALSE(throttle.shutOut({"lan@x.vn", "10.0.0.1"}, now)) << "the owner may try again after " << delay.count() << " s";
    }
    throttle.succeeded({"lan@x.vn", "10.0.0.1"});
    throttle.failed({"lan@x.vn", "10.0.0.1"}, now);
    EXPECT_FALSE(throttle.shutOut({"lan@x.vn", "10.0.0.1"}, now));  // the count began again

    // One client spraying many accounts: past its own free failures it is shut out for every account.
    for (int i = 0; i < 7; ++i) throttle.failed({"a" + std::to_string(i) + "@x.vn", "10.0.0.9"}, now);
    EXPECT_TRUE(throttle.shutOut({"new@x.vn", "10.0.0.9"}, now));
    EXPECT_FALSE(throttle.shutOut({"new@x.vn", "10.0.0.1"}, now));
    // A quarter of an hour later the slate is clean.
    now += 16min;
    throttle.failed({"lan@x.vn", "10.0.0.1"}, now);
    EXPECT_FALSE(throttle.shutOut({"lan@x.vn", "10.0.0.1"}, now));
}

// A device that has signed in to the account before is throttled on its own failures only: the
// account's and the client's counts, run up by others, do not shut it out; another device does not
// share its count, and its success clears it.
TEST(StudyServerLogins, AKnownDeviceIsCountedApartFromTheAccountAndTheClient) {
    LoginThrottle throttle({.freeAccountFailures = 3, .freeClientFailures = 6, .ceiling = 8s, .forgetAfter = 15min});
    const auto now = Clock::time_point{} + 1h;
    for (int i = 0; i < 10; ++i) throttle.failed({"lan@x.vn", "loopback", "kẻ đoán " + std::to_string(i)}, now);
    for (int i = 0; i < 10; ++i) throttle.failed({"lan@x.vn", "loopback"}, now);
    const LoginThrottle::Attempt owner{"LAN@x.vn", "loopback", "máy của Lan"};
    EXPECT_TRUE(throttle.shutOut({"lan@x.vn", "loopback"}, now)) << "the account and the client are shut out";
    EXPECT_FALSE(throttle.shutOut(owner, now));
    for (int i = 0; i < 3; ++i) throttle.failed(owner, now);
    EXPECT_FALSE(throttle.shutOut(owner, now)) << "its own free failures";
    throttle.failed(owner, now);
    EXPECT_EQ(throttle.shutOut(owner, now), 1s);
    EXPECT_FALSE(throttle.shutOut({"lan@x.vn", "loopback", "máy khác"}, now));
    throttle.succeeded(owner);
    EXPECT_FALSE(throttle.shutOut(owner, now));
}

// A login posted from a given loopback source address; its status, or 0 when none came.
int loginFrom(const char* source, int port, const nlohmann::json& body) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{}, server{};
    local.sin_family = server.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(socket);
        return 0;
    }
    const std::string text = body.dump();
    const std::string request = "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(text.size()) + "\r\n\r\n" + text;
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(socket);
    return answer.size() > 12 && answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

// Every program on this machine is one client, whatever 127.x address it sends from: failures sprayed
// from 127.0.0.2 over many e-mails shut out 127.0.0.1 too, for a device that never signed in there.
TEST(StudyServerLogins, EveryLoopbackAddressIsTheOneLocalClient) {
    TempFolder data;
    auto server = startWith(data.path(), [](ServerOptions& options) {
        options.passwordRounds = 1000;
        options.login.throttle.freeClientFailures = 4;
    });
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase(), 10s);
    ASSERT_TRUE(api.registerAccount("lan@x.vn", "bí mật 123", "Lan", "N5"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loginFrom("127.0.0.2", server->port(), {{"email", "ai" + std::to_string(i) + "@x.vn"}, {"password", "x"}, {"device_id", "d"}}), 401);
    EXPECT_EQ(loginFrom("127.0.0.1", server->port(), {{"email", "lan@x.vn"}, {"password", "bí mật 123"}, {"device_id", "mới"}}), 429);
    EXPECT_EQ(loginFrom("127.0.0.3", server->port(), {{"email", "lan@x.vn"}, {"password", "bí mật 123"}, {"device_id", "mới"}}), 429);
}

// The owner's device signed in once; then callers flood logins (half on the owner's e-mail with
// devices of their own, half on other e-mails, all from this machine) at real rounds. Every login of
// the owner's device goes through at once: no 429 from the counts the flood ran up, no 503 from the
// hashing the flood took.
TEST(StudyServerLogins, TheOwnersDeviceGetsInWhileOthersFloodTheLogins) {
    TempFolder data;
    auto server = startWith(data.path(), [](ServerOptions& options) { options.passwordRounds = 100'000; });
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase(), 30s);
    ASSERT_TRUE(api.registerAccount("lan@x.vn", "bí mật 123", "Lan", "N5"));
    const nlohmann::json owner = {{"email", "lan@x.vn"}, {"password", "bí mật 123"}, {"device_id", "máy của Lan"}};
    httplib::Client client("127.0.0.1", server->port());
    client.set_read_timeout(30, 0);
    auto post = [&](const nlohmann::json& body) { return client.Post("/api/v1/auth/login", body.dump(), "application/json"); };
    auto first = post(owner);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200) << first->body;

    std::atomic<bool> flooding{true};
    std::atomic<int> refused{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 24; ++i)
        flood.emplace_back([&, i] {
            httplib::Client caller("127.0.0.1", server->port());
            caller.set_read_timeout(30, 0);
            for (int n = 0; flooding; ++n) {
                const std::string email = i % 2 == 0 ? "lan@x.vn" : "ai" + std::to_string(i * 1000 + n) + "@x.vn";
                const nlohmann::json body = {{"email", email}, {"password", "đoán sai"}, {"device_id", "kẻ " + std::to_string(i)}};
                auto answer = caller.Post("/api/v1/auth/login", body.dump(), "application/json");
                if (answer && (answer->status == 429 || answer->status == 503)) ++refused;
            }
        });
    // The flood has run up the counts and holds the hashing.
    for (const auto until = Clock::now() + 10s; refused < 50 && Clock::now() < until;) std::this_thread::sleep_for(20ms);

    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) {
        auto answer = post(owner);
        statuses.push_back(answer ? answer->status : 0);
        std::this_thread::sleep_for(100ms);
    }
    flooding = false;
    for (auto& thread : flood) thread.join();

    EXPECT_GE(refused.load(), 50) << "the flood never ran up the counts";
    EXPECT_EQ(statuses, std::vector<int>(5, 200));
}

// A hash that holds its slot until the test lets it go, counting how many hash at once.
struct HeldHashes {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, most = 0;
    bool release = false;

    void hold() {
        std::unique_lock lock(mutex);
        most = std::max(most, ++running);
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        --running;
    }
    void waitFor(int count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == count; });
    }
    void letGo() {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
    }
};

// Each account's known devices hash in a lane of their own: a full lane turns its own next caller away
// at once while another account's login runs. The lanes together hash no more than their bound; an
// account that finds every slot taken by others is never turned away but waits its turn, and runs.
TEST(StudyServerLogins, EachAccountHasALaneOfItsOwnAndTheHashingIsBounded) {
    {
        AccountLanes lanes({.slots = 1, .queue = 0, .accounts = 2});
        HeldHashes held;
        std::thread owner([&] { EXPECT_TRUE(lanes.run("lan@x.vn", [&] { held.hold(); })); });
        held.waitFor(1);
        bool ran = false;
        EXPECT_FALSE(lanes.run("lan@x.vn", [&] { ran = true; })) << "the owner's lane is full";
        EXPECT_TRUE(lanes.run("ai@x.vn", [&] { ran = true; })) << "another account's lane is its own";
        EXPECT_TRUE(ran);
        held.letGo();
        owner.join();
    }
    AccountLanes lanes({.slots = 1, .queue = 2, .accounts = 3});
    HeldHashes held;
    std::vector<std::thread> others;
    for (int i = 0; i < 3; ++i)
        others.emplace_back([&, i] { EXPECT_TRUE(lanes.run("ai" + std::to_string(i) + "@x.vn", [&] { held.hold(); })); });
    held.waitFor(3);
    // Every slot is another account's: more callers of those accounts, and the owner, wait their turn
    // (the others' hashes end a moment later; an owner turned away would be told at once).
    for (int i = 0; i < 3; ++i)
        others.emplace_back([&, i] { EXPECT_TRUE(lanes.run("ai" + std::to_string(i) + "@x.vn", [&] { held.hold(); })); });
    std::thread later([&] {
        std::this_thread::sleep_for(300ms);
        held.letGo();
    });
    bool ownerRan = false;
    EXPECT_TRUE(lanes.run("lan@x.vn", [&] {
        held.hold();
        ownerRan = true;
    })) << "the owner was turned away";
    later.join();
    for (auto& thread : others) thread.join();
    EXPECT_TRUE(ownerRan);
    EXPECT_EQ(held.most, 3) << "more hashed at once than the bound";
    // Emptied lanes are closed: the lanes held are those in use, not every account ever seen.
    for (const char* account : {"ba@x.vn", "mot@x.vn", "lan@x.vn", "hai@x.vn"}) EXPECT_TRUE(lanes.run(account, [] {}));
}

// Callers loop correct logins on accounts of their own, two to an account, from devices those accounts
// know, at real rounds: six accounts, and sixteen against lanes that hash four at once. The owner's
// known device is never turned away behind them: ten logins out of ten get in.
TEST(StudyServerLogins, TheOwnersKnownDeviceIsNeverTurnedAwayBehindOtherAccounts) {
    struct Case {
        int accounts;
        std::size_t hashingAtOnce;
    };
    for (const Case crowd : {Case{6, 32}, Case{16, 4}}) {
        SCOPED_TRACE(std::to_string(crowd.accounts) + " accounts, " + std::to_string(crowd.hashingAtOnce) + " hashing at once");
        TempFolder data;
        auto server = startWith(data.path(), [&](ServerOptions& options) {
            options.passwordRounds = 100'000;
            options.login.knownDevices.accounts = crowd.hashingAtOnce;
        });
        ASSERT_TRUE(server);
        VelmarinAPI api(server->apiBase(), 30s);
        auto body = [](int who) {
            const std::string name = who < 0 ? "lan" : "ai" + std::to_string(who);
            return nlohmann::json{{"email", name + "@x.vn"}, {"password", "bí mật " + name}, {"device_id", "máy của " + name}};
        };
        auto post = [&](httplib::Client& client, const nlohmann::json& login) {
            auto answer = client.Post("/api/v1/auth/login", login.dump(), "application/json");
            return answer ? answer->status : 0;
        };
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(30, 0);
        for (int who = -1; who < crowd.accounts; ++who) {
            const auto login = body(who);
            ASSERT_TRUE(api.registerAccount(login["email"], login["password"], "Học viên", "N5"));
            ASSERT_EQ(post(client, login), 200) << "the device signs in once and is known";
        }

        std::atomic<bool> looping{true};
        std::atomic<int> theirs{0}, busy{0};
        std::vector<std::thread> callers;
        for (int caller = 0; caller < 2 * crowd.accounts; ++caller)
            callers.emplace_back([&, who = caller / 2] {
                httplib::Client own("127.0.0.1", server->port());
                own.set_read_timeout(30, 0);
                while (looping) {
                    const int status = post(own, body(who));
                    if (status == 200) ++theirs;
                    else if (status == 503) ++busy;
                }
            });
        const int warm = 2 * crowd.accounts;
        for (const auto until = Clock::now() + 20s; theirs < warm && Clock::now() < until;) std::this_thread::sleep_for(10ms);

        std::vector<int> statuses;
        for (int i = 0; i < 10; ++i) statuses.push_back(post(client, body(-1)));
        looping = false;
        for (auto& thread : callers) thread.join();

        std::cout << "the owner's logins among " << crowd.accounts << " accounts' callers: "
                  << std::count(statuses.begin(), statuses.end(), 200) << " of 10 in; theirs 200 " << theirs << ", 503 " << busy << "\n";
        EXPECT_GE(theirs.load(), warm) << "the callers were not logging in";
        EXPECT_EQ(statuses, std::vector<int>(10, 200));
    }
}

// A provider sign-in checks no token here: naming a device through it makes that device known to no
// password account, so guesses each sent from a device named that way just before are slowed as any
// guesses on the account are. So in a database an earlier version made, whose trigger made every
// recorded device known.
TEST(StudyServerLogins, AProviderSignInMakesNoDeviceKnownToAPasswordAccount) {
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a database of an earlier version" : "a new database");
        TempFolder data;
        if (earlier) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((data / "study.sqlite").c_str(), &db), SQLITE_OK);
            const char* schema = R"sql(
                CREATE TABLE devices (user_id INTEGER NOT NULL, device_id TEXT NOT NULL, device_type TEXT,
                  device_name TEXT, os_name TEXT, PRIMARY KEY (user_id, device_id)) WITHOUT ROWID;
                CREATE TABLE known_devices (user_id INTEGER NOT NULL, device_id TEXT NOT NULL,
                  PRIMARY KEY (user_id, device_id)) WITHOUT ROWID;
                CREATE TRIGGER devices_are_known AFTER INSERT ON devices WHEN NEW.device_id <> '' BEGIN
                  INSERT OR IGNORE INTO known_devices (user_id, device_id) VALUES (NEW.user_id, NEW.device_id);
                END;)sql";
            EXPECT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
        }
        auto server = startWith(data.path(), [](ServerOptions& options) { options.passwordRounds = 1000; });
        ASSERT_TRUE(server);
        VelmarinAPI api(server->apiBase(), 10s);
        ASSERT_TRUE(api.registerAccount("lan@x.vn", "bí mật 123", "Lan", "N5"));
        httplib::Client client("127.0.0.1", server->port());
        auto post = [&](const nlohmann::json& login) {
            auto answer = client.Post("/api/v1/auth/login", login.dump(), "application/json");
            return answer ? answer->status : 0;
        };
        std::vector<int> guesses;
        for (int i = 0; i < 10; ++i) {
            const std::string device = "evil-" + std::to_string(i);
            ASSERT_EQ(post({{"email", "lan@x.vn"}, {"provider", "google"}, {"device_id", device}}), 200);
            guesses.push_back(post({{"email", "lan@x.vn"}, {"password", "đoán " + std::to_string(i)}, {"device_id", device}}));
        }
        // As from a device nobody named (AShutOutLoginIsToldWhenToComeBackAndTheOwnerThenGetsIn).
        const std::vector<int> free(guesses.begin(), guesses.begin() + 6);
        EXPECT_EQ(free, std::vector<int>(6, 401)) << "the account's free failures";
        EXPECT_EQ(guesses[6], 429) << "the account's count shuts the seventh guess out";
    }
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
