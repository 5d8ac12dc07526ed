// Signing in, registering and signing out against the local study server: the bodies on the wire,
// the error texts, and what each operation binds or leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "AppModelFixture.h"
#include "ai/ExplainService.h"

using namespace velmarin;
using namespace velmarin::testing;
using nlohmann::json;

namespace {

// Sorting the top-level keys lets a test compare a body's key set with a fixed list, whatever
// order the keys have on the wire.
std::vector<std::string> sortedKeys(const json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    return keys;
}

class AppModelAccount : public AppModelFixture {
protected:
    // Each test gets a freshly started local server and a new model.
    void SetUp() override {
        startServer();
        makeModel();
    }
    // Parses the body of the latest request to the path. If there is none, the expectation fails
    // and an empty json is returned, so the test goes on without `parse` throwing on nothing.
    json lastBodyTo(const std::string& path) {
        auto requests = requestsTo(path);
        EXPECT_FALSE(requests.empty()) << path;
        return requests.empty() ? json() : json::parse(requests.back().body);
    }
};

}  // namespace

TEST_F(AppModelAccount, AWrongPasswordLeavesTheLearnerOutWithTheServersText) {
    // The account is registered through the API directly, not through the model, so the model is
    // still signed out when the wrong password is tried.
    ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount("lan@example.vn", "matkhau-1", "Lan", "N5"));
    runTask(runtime, model->login("lan@example.vn", "sai"));
    EXPECT_FALSE(model->isLoggedIn());
    ASSERT_TRUE(model->authError());
    // `rfind` at position 0 checks only that the text starts with the status prefix. The server's
    // own message may follow it.
    EXPECT_EQ(model->authError()->rfind("Lỗi 401: ", 0), 0u) << *model->authError();
    EXPECT_TRUE(requestsTo("sync/push").empty());
    EXPECT_FALSE(defaults->contains(AppModel::kEmailKey));

    // The next attempt clears the old text first.
    runTask(runtime, model->login("lan@example.vn", "matkhau-1"));
    EXPECT_TRUE(model->isLoggedIn());
    EXPECT_EQ(model->authError(), std::nullopt);
    const json body = lastBodyTo("auth/login");
    // A password sign-in body carries exactly these six keys. It has no name, provider or token.
    EXPECT_EQ(sortedKeys(body), (std::vector<std::string>{"device_id", "device_name", "device_type", "email",
                                                          "os_name", "password"}));
    EXPECT_EQ(body["device_id"], model->deviceId());
    EXPECT_EQ(body["device_type"], "ios");
    EXPECT_EQ(body["os_name"], "iOS");
}

// The e-mail form refuses an address without "@" (or with nothing on one side of it) before sending it.
TEST_F(AppModelAccount, AnAddressWithoutAnAtIsRefusedBeforeAnythingIsSent) {
    // The three addresses have no "@", an empty part before it, and an empty part after it. Each
    // must be refused with the same text by both registration and sign-in.
    for (const char* email : {"lan.example.vn", "@example.vn", "lan@"}) {
        SCOPED_TRACE(email);
        runTask(runtime, model->registerAccount(email, "matkhau-1", "Lan"));
        EXPECT_EQ(model->authError(), std::optional<std::string>("Email không hợp lệ"));
        runTask(runtime, model->login(email, "matkhau-1"));
        EXPECT_EQ(model->authError(), std::optional<std::string>("Email không hợp lệ"));
        EXPECT_FALSE(model->isLoggedIn());
    }
    EXPECT_TRUE(requestsTo("auth/register").empty());
    EXPECT_TRUE(requestsTo("auth/login").empty());
}

// Fields past a server's bounds are refused in Vietnamese before anything is sent; a field at its
// bound (counted in the characters a learner sees, a Vietnamese letter with its tone mark as one) goes.
TEST_F(AppModelAccount, RegistrationFieldsPastTheirBoundsAreRefusedBeforeAnythingIsSent) {
    const auto repeat = [](const std::string& unit, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += unit;
        return out;
    };
    struct Case { std::string email, password, name; const char* error; };
    // "ệ" × 51 is 51 visible characters, one past the 50 allowed for a name. 250 + "@e.vn" is 255
    // characters against 254 allowed. 129 password characters is one past 128.
    const Case cases[] = {
        {"lan@example.vn", "matkhau-1", repeat("a", 2000), "Tên tối đa 50 ký tự"},
        {"lan@example.vn", "matkhau-1", repeat("ệ", 51), "Tên tối đa 50 ký tự"},
        {repeat("a", 250) + "@e.vn", "matkhau-1", "Lan", "Email tối đa 254 ký tự"},
        {"lan@example.vn", repeat("m", 129), "Lan", "Mật khẩu tối đa 128 ký tự"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        runTask(runtime, model->registerAccount(c.email, c.password, c.name));
        EXPECT_EQ(model->authError(), std::optional<std::string>(c.error));
        EXPECT_FALSE(model->isLoggedIn());
    }
    EXPECT_TRUE(requestsTo("auth/register").empty());
    // "ệ" written as e + two combining marks is still one character.
    runTask(runtime, model->registerAccount("lan@example.vn", repeat("m", 128), repeat("e\u0323\u0302", 50)));
    EXPECT_TRUE(model->isLoggedIn()) << model->authError().value_or("");
}

TEST_F(AppModelAccount, AProviderSignInSendsOnlyTheKeysItHas) {
    // Passing no name, token or avatar leaves those keys out of the body. The address with spaces
    // and capitals is expected unchanged on the wire and in the stored defaults.
    runTask(runtime, model->loginOAuth("google", " Mai@Example.vn ", std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(model->isLoggedIn()) << model->authError().value_or("");
    json body = lastBodyTo("auth/login");
    EXPECT_EQ(sortedKeys(body), (std::vector<std::string>{"device_id", "device_name", "device_type", "email",
                                                          "os_name", "provider"}));
    EXPECT_EQ(body["email"], " Mai@Example.vn ");  // sent and stored exactly as given
    EXPECT_EQ(defaults->string(AppModel::kEmailKey), " Mai@Example.vn ");
    EXPECT_TRUE(model->explain()->cloudEnabled());
    // The sign-in triggers a sync push whose `user_id` is the signed-in user's email.
    const json sync = lastBodyTo("sync/push");
    EXPECT_EQ(sync["user_id"], model->user()->email);

    // An empty `std::string` for the name is sent as "", unlike a `nullopt`, which leaves the key
    // out.
    runTask(runtime, model->loginOAuth("apple", "an@example.vn", std::string(), std::string("token"),
                                       std::string("https://a.example/p.png")));
    body = lastBodyTo("auth/login");
    EXPECT_EQ(body["name"], "");
    EXPECT_EQ(body["provider_token"], "token");
    EXPECT_EQ(body["avatar_url"], "https://a.example/p.png");
}

TEST_F(AppModelAccount, RegistrationAsksForN5AndSignsInLikeASignIn) {
    // A level chosen beforehand does not change the registration body, which is expected to ask
    // for N5.
    model->selectLevel("N3");
    runTask(runtime, model->registerAccount("hoa@example.vn", "matkhau-2", ""));
    ASSERT_TRUE(model->isLoggedIn()) << model->authError().value_or("");
    const json body = lastBodyTo("auth/register");
    EXPECT_EQ(sortedKeys(body), (std::vector<std::string>{"email", "name", "password", "target_level"}));
    EXPECT_EQ(body["target_level"], "N5");
    EXPECT_EQ(body["name"], "");
    // Registration ends like a sign-in: exactly one sync push, the synced status and the cloud
    // explain service turned on.
    EXPECT_EQ(requestsTo("sync/push").size(), 1u);
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::synced);
    EXPECT_TRUE(model->explain()->cloudEnabled());

    // Saved at once, without signing in again: the item reaches the server.
    model->savedItems().toggle(SavedItemsStore::Kind::vocab, "101", "水", "みず", "nước", "N5");
    settle();
    auto onServer = VelmarinAPI(apiBase()).savedPull("hoa@example.vn");
    ASSERT_TRUE(onServer);
    ASSERT_EQ(onServer->size(), 1u);
    EXPECT_EQ(onServer->front().id, "vocab:101");
}

TEST_F(AppModelAccount, SigningOutForgetsTheUserAndTheCloudEvenWithTheServerGone) {
    // Signing out while already signed out must send no request.
    runTask(runtime, model->logout());  // signed out already: nothing is sent
    EXPECT_TRUE(requestsTo("auth/logout").empty());

    runTask(runtime, model->loginOAuth("google", "mai@example.vn", std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(model->explain()->cloudEnabled());
    runTask(runtime, model->logout());
    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_FALSE(model->explain()->cloudEnabled());
    // The server hears of it behind the sign-out.
    EXPECT_TRUE(runtime.runUntil([&] { return !requestsTo("auth/logout").empty(); }));
    EXPECT_EQ(lastBodyTo("auth/logout"), (json{{"email", "mai@example.vn"}, {"device_id", model->deviceId()}}));

    runTask(runtime, model->loginOAuth("google", "mai@example.vn", std::nullopt, std::nullopt, std::nullopt));
    runTask(runtime, model->login("mai@example.vn", "sai"));  // leaves an error text behind
    ASSERT_TRUE(model->authError());
    const std::string error = *model->authError();
    // With the server stopped, the logout request cannot arrive. The sign-out must still end the
    // session locally, keep the earlier error text and leave the stored email in place.
    stopServer();
    runTask(runtime, model->logout());
    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_EQ(model->authError(), error);
    EXPECT_EQ(defaults->string(AppModel::kEmailKey), "mai@example.vn");
}
