// The account session against the local study server: what a sign-in sends and keeps, what is refused
// before anything is sent, what a sign-out forgets, and the changes observers hear.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "RawHttp.h"
#include "ScriptedServer.h"
#include "TestRuntime.h"
#include "TestStudyServer.h"
#include "account/AccountSession.h"
#include "runtime/BackgroundPool.h"

using namespace velmarin;
using namespace velmarin::testing;
using nlohmann::json;
using Change = AccountSession::Change;

namespace {

// Each test gets a fresh fixture whose session observer appends every change, in order, so a test
// can assert the exact sequence heard.
class AccountSessionTest : public StudyServerFixture {
protected:
    // Keeps the server's order of requests, so back() is the latest request to that path; the path
    // must match exactly after the /api/v1/ prefix.
    std::vector<studyserver::SeenRequest> requestsTo(const std::string& path) const {
        std::vector<studyserver::SeenRequest> found;
        for (auto& request : server().seenRequests())
            if (request.path == "/api/v1/" + path) found.push_back(request);
        return found;
    }

    TestRuntime runtime;
    std::vector<Change> changes;
    // runtime and changes are declared first, so they are built before the session whose observer
    // writes to changes.
    AccountSession session{local_.api(), "thiet-bi-1", [this](Change change) { changes.push_back(change); }};
};

}  // namespace

TEST_F(AccountSessionTest, ASignInKeepsTheUserAndAFailureTheServersText) {
    ASSERT_TRUE(api().registerAccount("lan@example.vn", "matkhau-1", "Lan", "N5"));
    // A wrong password fails on the server: the session stays signed out and keeps the server's
    // text behind a 401 prefix.
    EXPECT_FALSE(runTask(runtime, session.login("lan@example.vn", "sai")));
    EXPECT_FALSE(session.user());
    ASSERT_TRUE(session.authError());
    // rfind at position 0 is a prefix test, so only the start is fixed and the server's own
    // wording may follow.
    EXPECT_EQ(session.authError()->rfind("Lỗi 401: ", 0), 0u) << *session.authError();
    EXPECT_EQ(changes, std::vector<Change>{Change::authError});

    changes.clear();
    const auto user = runTask(runtime, session.login("lan@example.vn", "matkhau-1"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, "lan@example.vn");
    EXPECT_EQ(session.user(), user);
    EXPECT_EQ(session.authError(), std::nullopt);
    // A successful sign-in both clears the earlier error and sets the user, so exactly two changes
    // are heard.
    EXPECT_EQ(changes, (std::vector<Change>{Change::authError, Change::user})) << "the old text goes first";
    const json body = json::parse(requestsTo("auth/login").back().body);
    EXPECT_EQ(body["device_id"], "thiet-bi-1");
    // Sign-in bodies carry this session's device id and describe the device as iOS.
    EXPECT_EQ(body["device_type"], "ios");
    EXPECT_EQ(body["os_name"], "iOS");

    // A failure while signed in leaves the learner signed in.
    EXPECT_FALSE(runTask(runtime, session.login("lan@example.vn", "sai")));
    EXPECT_EQ(session.user(), user);

    // Registering signs the new account in at once, replacing the previous user; the body carries
    // N5 although the call gives no level, and no device id.
    const auto registered = runTask(runtime, session.registerAccount("hoa@example.vn", "matkhau-2", "Hoa"));
    ASSERT_TRUE(registered);
    EXPECT_EQ(session.user(), registered);
    const json registration = json::parse(requestsTo("auth/register").back().body);
    EXPECT_EQ(registration["target_level"], "N5");
    EXPECT_FALSE(registration.contains("device_id"));
}

// Each case fails local checks: an invalid email is refused by both registration and sign-in with
// the same text, and an overlong name only by registration.
TEST_F(AccountSessionTest, WhatTheServerWouldRefuseIsNotSent) {
    struct Case { const char *email, *name, *error; };
    // The long name is fourteen "Lan" joined by spaces, 14 × 3 + 13 = 55 characters, which is past
    // the 50 that the message names.
    const Case cases[] = {
        {"lan.example.vn", "Lan", "Email không hợp lệ"},
        {"@example.vn", "Lan", "Email không hợp lệ"},
        {"lan@example.vn", "Lan Lan Lan Lan Lan Lan Lan Lan Lan Lan Lan Lan Lan Lan", "Tên tối đa 50 ký tự"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        EXPECT_FALSE(runTask(runtime, session.registerAccount(c.email, "matkhau-1", c.name)));
        EXPECT_EQ(session.authError(), std::optional<std::string>(c.error));
        if (std::string(c.error) != "Email không hợp lệ") continue;
        // The error is cleared first, so the check that follows proves that login sets the same
        // text itself and does not just leave the registration's text in place.
        session.setAuthError(std::nullopt);
        EXPECT_FALSE(runTask(runtime, session.login(c.email, "matkhau-1")));
        EXPECT_EQ(session.authError(), std::optional<std::string>(c.error));
    }
    EXPECT_FALSE(session.user());
    // Neither endpoint saw any request, so every refusal came from the session before anything was
    // sent.
    EXPECT_TRUE(requestsTo("auth/register").empty());
    EXPECT_TRUE(requestsTo("auth/login").empty());
}

TEST_F(AccountSessionTest, SigningOutForgetsTheUserEvenWithTheServerGone) {
    runTask(runtime, session.logout());
    // With nobody signed in, logout has nothing to tell the server.
    EXPECT_TRUE(requestsTo("auth/logout").empty()) << "no one was signed in";

    ASSERT_TRUE(runTask(runtime, session.loginOAuth("google", "mai@example.vn", std::nullopt, std::nullopt, std::nullopt)));
    runTask(runtime, session.logout());
    EXPECT_FALSE(session.user());
    // The notice goes out in the background after logout returns, so the runtime is pumped until
    // the server has recorded it; the body names the account and the device.
    ASSERT_TRUE(runtime.runUntil([&] { return !requestsTo("auth/logout").empty(); })) << "the server hears of it behind";
    EXPECT_EQ(json::parse(requestsTo("auth/logout").back().body),
              (json{{"email", "mai@example.vn"}, {"device_id", "thiet-bi-1"}}));

    ASSERT_TRUE(runTask(runtime, session.loginOAuth("google", "mai@example.vn", std::nullopt, std::nullopt, std::nullopt)));
    session.setAuthError("Đăng nhập Google thất bại");
    // Waiting until the server has stopped makes the logout below meet a dead server rather than
    // race with its shutdown.
    server().stop();
    server().waitUntilStopped();
    changes.clear();
    runTask(runtime, session.logout());
    EXPECT_FALSE(session.user());
    EXPECT_EQ(session.authError(), "Đăng nhập Google thất bại") << "a sign-out tells no failure";
    // Changes were cleared just before, so a single user change proves that sign-out neither
    // clears nor sets the error.
    EXPECT_EQ(changes, std::vector<Change>{Change::user});
}

// A sign-in whose reply runs past a record's cap (an account padded with a megabyte of empty objects)
// signs nobody in: the learner reads why in Vietnamese.
TEST(AccountSessionReplies, ASignInReplyPastItsCapSignsNobodyIn) {
    // The reply is a valid account with an array of empty objects appended until it reaches one
    // mebibyte (1,048,576 bytes), and its declared length is exact, so the refusal comes from its
    // size and not from malformed JSON.
    std::string reply = R"({"id":7,"email":"lan@example.vn","name":"Lan","target_level":"N5","provider":"email","x":[{})";
    while (reply.size() < 1024 * 1024) reply += ",{}";
    reply += "]}";
    HandWrittenServer server([&reply](const HandWrittenServer::Send& send) {
        send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.size()) + "\r\n\r\n" + reply);
    });
    TestRuntime runtime;
    // A 20000 ms timeout keeps the expected failure a size refusal rather than a timeout while the
    // large reply is read.
    AccountSession session{std::make_shared<VelmarinAPI>(server.base(), std::chrono::milliseconds(20000)), "thiet-bi-1", {}};
    EXPECT_FALSE(runTask(runtime, session.login("lan@example.vn", "matkhau-1")));
    EXPECT_FALSE(session.user());
    EXPECT_EQ(session.authError(), "Lỗi kết nối: Máy chủ trả lời quá dài (hơn " + std::to_string(VelmarinAPI::kRecordReply) + " byte).");
}

// A server that stopped answering (a sync under way holds it) does not hold the sign-out for the
// request's minute: the learner is signed out at once, and the server hears of it behind.
TEST_F(AccountSessionTest, ASignOutDoesNotWaitOnAServerThatStoppedAnswering) {
    // The logout handler reports that it was reached, then blocks until the test releases it,
    // standing for a server that holds the request.
    std::mutex mutex;
    std::condition_variable changed;
    bool heard = false, released = false;
    ScriptedServer stalled;
    stalled.on("POST", "auth/login", [](const ScriptedServer::Request&) {
        return ScriptedServer::Reply{200, R"({"id":1,"email":"lan@example.vn","name":"Lan","target_level":"N5","provider":"email"})"};
    });
    stalled.on("POST", "auth/logout", [&](const ScriptedServer::Request&) {
        std::unique_lock lock(mutex);
        heard = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return ScriptedServer::Reply{200, R"({"success":true})"};
    });
    AccountSession signedIn{std::make_shared<VelmarinAPI>(stalled.base()), "thiet-bi-1", [this](Change change) { changes.push_back(change); }};
    ASSERT_TRUE(runTask(runtime, signedIn.login("lan@example.vn", "matkhau-1")));
    changes.clear();

    // logout returns and the user change is heard while the handler is still blocked, which shows
    // that sign-out does not wait on the request.
    runTask(runtime, signedIn.logout());
    EXPECT_FALSE(signedIn.user());
    EXPECT_EQ(changes, std::vector<Change>{Change::user});
    {
        std::unique_lock lock(mutex);
        // The handler is released only after the notice is seen to arrive; awaitIdle then lets the
        // background request finish before the locals it refers to go out of scope.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return heard; })) << "the server was not told";
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(runtime::BackgroundPool::shared().awaitIdle(std::chrono::seconds(10)));
}

// The server forgets a device at its sign-out: a sign-in made again at once, while the sign-out's notice
// still waits for its answer, reaches the server after that answer, so the device it records stays known.
TEST_F(AccountSessionTest, ASignInAgainReachesTheServerAfterTheSignOutsNotice) {
    // The logout answer is delayed by 400 ms, and the second sign-in is made at once, inside that
    // delay.
    std::mutex mutex;
    std::vector<std::string> heard;
    ScriptedServer slow;
    slow.on("POST", "auth/login", [&](const ScriptedServer::Request&) {
        std::lock_guard lock(mutex);
        heard.push_back("login");
        return ScriptedServer::Reply{200, R"({"id":1,"email":"lan@example.vn","name":"Lan","target_level":"N5","provider":"email"})"};
    });
    slow.on("POST", "auth/logout", [&](const ScriptedServer::Request&) {
        {
            std::lock_guard lock(mutex);
            heard.push_back("logout");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // an answer that comes late
        std::lock_guard lock(mutex);
        heard.push_back("logout answered");
        return ScriptedServer::Reply{200, R"({"ok":true,"device_removed":true})"};
    });
    AccountSession session{std::make_shared<VelmarinAPI>(slow.base()), "thiet-bi-1", {}};
    ASSERT_TRUE(runTask(runtime, session.login("lan@example.vn", "matkhau-1")));
    runTask(runtime, session.logout());
    ASSERT_TRUE(runTask(runtime, session.login("lan@example.vn", "matkhau-1")));
    EXPECT_TRUE(runtime::BackgroundPool::shared().awaitIdle(std::chrono::seconds(10)));
    std::lock_guard lock(mutex);
    // "login" before "logout answered" would mean the server forgot, at sign-out, the device that
    // the new sign-in had just recorded.
    EXPECT_EQ(heard, (std::vector<std::string>{"login", "logout", "logout answered", "login"}));
}
