// Google sign-in in the browser, run whole against a provider of the tests' own (StandInProvider): the
// consent page, the redirect to the one-time loopback port, the code exchanged with PKCE's verifier,
// the identity token verified. The browser is played by the opener the client is handed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>

#include "StandInProvider.h"
#include "TestRuntime.h"
#include "system/signin/LoopbackGoogleSignIn.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;
using Result = tl::expected<platform::GoogleUser, platform::GoogleSignInError>;

bool portOpen(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return open;
}

int portOf(const std::string& redirectUri) { return std::stoi(redirectUri.substr(std::string("http://127.0.0.1:").size())); }

struct GoogleInTheBrowser : ::testing::Test {
    // Starts a sign-in whose browser does `browser` with the consent page's address.
    void signIn(std::function<void(const std::string&)> browser) {
        platform::LoopbackGoogleSignInClient client(provider.config(), std::move(browser));
        client.signIn([this](Result answer) { result = std::move(answer); });
    }
    // A browser that goes through the consent page at once, on a thread of its own.
    void signInAndConsent() {
        signIn([this](const std::string& url) { browsing = std::async(std::launch::async, [this, url] { return provider.browse(url); }); });
    }
    bool finished() { return runtime.runUntil([this] { return result.has_value(); }, 10s); }
    std::string errorText() { return result && !*result ? (*result).error().localizedDescription : "(no error)"; }

    TestRuntime runtime;
    StandInProvider provider;
    std::optional<Result> result;
    std::future<int> browsing;
};

TEST_F(GoogleInTheBrowser, ConsentGivesTheVerifiedProfile) {
    signInAndConsent();
    ASSERT_TRUE(finished());
    ASSERT_TRUE(*result) << errorText();
    EXPECT_EQ(browsing.get(), 200) << "the browser is told it may close the tab";
    const auto& user = **result;
    ASSERT_TRUE(user.profile);
    EXPECT_EQ(user.profile->email, "hoa.nguyen@gmail.com");
    EXPECT_EQ(user.profile->name, "Nguyễn Hoa");
    EXPECT_EQ(user.profile->imageURL(96), "https://lh3.example/a/ACg8oc=s96");
    ASSERT_TRUE(user.idToken);
    EXPECT_EQ(std::count(user.idToken->begin(), user.idToken->end(), '.'), 2);

    auto asked = provider.lastAuthorize();
    EXPECT_EQ(asked["client_id"], StandInProvider::kClientId);
    EXPECT_EQ(asked["response_type"], "code");
    EXPECT_EQ(asked["scope"], "openid email profile");
    EXPECT_EQ(asked["code_challenge_method"], "S256");
    EXPECT_EQ(asked["state"].size(), 43u);
    EXPECT_EQ(asked["nonce"].size(), 43u);
    EXPECT_NE(asked["state"], asked["nonce"]);
    ASSERT_TRUE(asked["redirect_uri"].starts_with("http://127.0.0.1:"));
    EXPECT_FALSE(portOpen(portOf(asked["redirect_uri"]))) << "the port is the sign-in's only";

    // The next sign-in has secrets and a port of its own.
    result.reset();
    signInAndConsent();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(*result) << errorText();
    EXPECT_NE(provider.lastAuthorize()["state"], asked["state"]);
}

TEST_F(GoogleInTheBrowser, RefusalsEndTheSignInWithTheirText) {
    struct Case {
        const char* what;
        std::function<void(StandInProvider&)> arrange;
        const char* text;
        int tokenRequests;
    };
    const Case cases[] = {
        {"consent refused", [](StandInProvider& p) { p.setConsent(StandInProvider::Consent::refused); },
         platform::kGoogleConsentRefusedText, 0},
        {"another state", [](StandInProvider& p) { p.setConsent(StandInProvider::Consent::forgedState); },
         platform::kGoogleWrongStateText, 0},
        {"another audience", [](StandInProvider& p) { p.setClaims({{"aud", "someone-else"}, {"azp", "someone-else"}}); },
         platform::kGoogleInvalidTokenText, 1},
        {"another issuer", [](StandInProvider& p) { p.setClaims({{"iss", "https://issuer.example"}}); },
         platform::kGoogleInvalidTokenText, 1},
        {"expired", [](StandInProvider& p) { p.setClaims({{"exp", 1000}}); }, platform::kGoogleInvalidTokenText, 1},
        {"another nonce", [](StandInProvider& p) { p.setClaims({{"nonce", "replayed"}}); }, platform::kGoogleInvalidTokenText, 1},
        {"unknown key", [](StandInProvider& p) { p.signWithUnknownKey(); }, platform::kGoogleInvalidTokenText, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInProvider own;
        c.arrange(own);
        result.reset();
        platform::LoopbackGoogleSignInClient client(own.config(), [&](const std::string& url) {
            browsing = std::async(std::launch::async, [&own, url] { return own.browse(url); });
        });
        client.signIn([this](Result answer) { result = std::move(answer); });
        ASSERT_TRUE(finished());
        browsing.wait();
        EXPECT_FALSE(*result);
        EXPECT_EQ(errorText(), c.text);
        EXPECT_EQ(own.tokenRequests(), c.tokenRequests);
    }
}

TEST_F(GoogleInTheBrowser, NoAnswerEndsAtTheTimeout) {
    std::string opened;
    signIn([&](const std::string& url) { opened = url; });  // the learner walks away
    ASSERT_FALSE(opened.empty());
    runtime.advance(299s);
    runtime.runUntilIdle();
    EXPECT_FALSE(result);
    runtime.advance(1s);
    ASSERT_TRUE(finished());
    EXPECT_EQ(errorText(), platform::kGoogleTimeoutText);
    EXPECT_EQ(provider.tokenRequests(), 0);
}

// A browser closed on the consent page sends nothing; one that connected and went away, or asked for
// something else, is no answer either. The sign-in still ends, at its timeout, and frees its port.
TEST_F(GoogleInTheBrowser, AClosedBrowserEndsAtTheTimeoutAndFreesThePort) {
    std::string redirect;
    signIn([&](const std::string& url) {
        httplib::Client provider_(provider.base());
        auto consent = provider_.Get(url.substr(provider.base().size()));  // the consent page shown
        ASSERT_TRUE(consent);
        redirect = provider.lastAuthorize()["redirect_uri"];
    });
    ASSERT_FALSE(redirect.empty());
    const int port = portOf(redirect);
    ASSERT_TRUE(portOpen(port)) << "a connection opened and closed without a request";
    httplib::Client loopback("127.0.0.1", port);
    auto other = loopback.Get("/favicon.ico");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    auto bare = loopback.Get("/");
    ASSERT_TRUE(bare);
    runtime.runUntilIdle();
    EXPECT_FALSE(result) << "neither is the provider's answer";
    runtime.advance(300s);
    ASSERT_TRUE(finished());
    EXPECT_EQ(errorText(), platform::kGoogleTimeoutText);
    EXPECT_FALSE(portOpen(port));
}

}  // namespace
}  // namespace velmarin::testing
