// Google sign-in in the browser, run whole against a provider of the tests' own (StandInProvider): the
// consent page, the redirect to the one-time loopback port, the code exchanged with PKCE's verifier,
// the identity token verified. The browser is played by the opener the client is handed. Every ending
// closes the port and joins its thread; the port answers nobody but the provider's redirect of its own
// sign-in.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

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

// A parameter of the consent page's address (base64url values and a percent-encoded redirect).
std::string paramOf(const std::string& url, const std::string& name) {
    std::size_t at = url.find('?' + name + '=');
    if (at == std::string::npos) at = url.find('&' + name + '=');
    if (at == std::string::npos) return "";
    const std::size_t start = at + name.size() + 2;
    return url.substr(start, url.find('&', start) - start);
}
int redirectPortOf(const std::string& consentUrl) {
    const std::string redirect = paramOf(consentUrl, "redirect_uri");  // http%3A%2F%2F127.0.0.1%3A<port>%2F
    const std::string prefix = "http%3A%2F%2F127.0.0.1%3A";
    return redirect.starts_with(prefix) ? std::stoi(redirect.substr(prefix.size())) : -1;
}

// A browser's request sent whole over a socket of its own; its reply is read later (readReply).
int sendRequest(int port, const std::string& target, const std::string& host) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}
std::string readReply(int fd) {
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, std::size_t(n));
    close(fd);
    return reply;
}

struct GoogleInTheBrowser : ::testing::Test {
    // Starts a sign-in whose browser does `browser` with the consent page's address; the client lives
    // until the next sign-in or the test's end.
    void signIn(std::function<void(const std::string&)> browser) {
        client = std::make_unique<platform::LoopbackGoogleSignInClient>(provider.config(), std::move(browser));
        client->signIn([this](Result answer) { result = std::move(answer); });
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
    std::unique_ptr<platform::LoopbackGoogleSignInClient> client;  // first to go: its end may complete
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
        platform::LoopbackGoogleSignInClient signingIn(own.config(), [&](const std::string& url) {
            browsing = std::async(std::launch::async, [&own, url] { return own.browse(url); });
        });
        signingIn.signIn([this](Result answer) { result = std::move(answer); });
        ASSERT_TRUE(finished());
        EXPECT_EQ(browsing.get(), 200) << "the browser is shown the whole page, refused or not";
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

// Its owner going while the sign-in waits (the screen's window, the program at a stop signal) ends it
// as cancelled, with the port closed and the thread joined: left joinable, the thread ended the program.
TEST_F(GoogleInTheBrowser, TheClientGoingWhileItWaitsEndsTheSignInAsCancelled) {
    std::string opened;
    signIn([&](const std::string& url) { opened = url; });
    const int port = redirectPortOf(opened);
    ASSERT_TRUE(portOpen(port));
    client.reset();
    ASSERT_TRUE(result) << "the completion runs as the client goes";
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().code, platform::GoogleSignInError::canceled);
    EXPECT_FALSE(portOpen(port));
    runtime.advance(300s);  // no timer of the gone sign-in fires
    EXPECT_EQ(provider.tokenRequests(), 0);
}

TEST_F(GoogleInTheBrowser, CancelEndsTheWaitingSignInAtOnceAndANewOneStartsAfresh) {
    std::vector<std::string> opened;
    platform::LoopbackGoogleSignInClient waiting(provider.config(), [&](const std::string& url) { opened.push_back(url); });
    EXPECT_EQ(waiting.waitingAddress(), std::nullopt);
    waiting.signIn([this](Result answer) { result = std::move(answer); });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(waiting.waitingAddress(), opened[0]) << "the screen shows the address the browser was handed";
    const int port = redirectPortOf(opened[0]);
    ASSERT_TRUE(portOpen(port));
    waiting.cancel();
    ASSERT_TRUE(result) << "cancelled before cancel returns, not at the next turn";
    EXPECT_EQ(result->error().code, platform::GoogleSignInError::canceled);
    EXPECT_FALSE(portOpen(port));
    EXPECT_EQ(waiting.waitingAddress(), std::nullopt);

    // A sign-in started while one waits ends the earlier one the same way.
    std::optional<Result> first;
    waiting.signIn([&](Result answer) { first = std::move(answer); });
    waiting.signIn([this](Result answer) { result = std::move(answer); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->error().code, platform::GoogleSignInError::canceled);
    EXPECT_FALSE(portOpen(redirectPortOf(opened[1])));
    ASSERT_EQ(waiting.waitingAddress(), opened[2]);
    EXPECT_NE(paramOf(opened[2], "state"), paramOf(opened[1], "state"));
}

// Any program on the machine reaches the port: what is not the provider's redirect of this sign-in (its
// state, to 127.0.0.1:<port> by address) is answered 400 and changes nothing; the sign-in still ends
// with the learner's consent.
TEST_F(GoogleInTheBrowser, ThePortAnswersOnlyItsOwnSignIn) {
    std::string opened;
    signIn([&](const std::string& url) { opened = url; });
    const int port = redirectPortOf(opened);
    const std::string state = paramOf(opened, "state");
    const std::string ownHost = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(state.size(), 43u);
    struct Case {
        const char* what;
        std::string target, host;
    };
    const Case cases[] = {
        {"a forged state", "/?state=forged&code=x", ownHost},
        {"a state one character off", "/?state=" + state.substr(0, 42) + (state[42] == 'A' ? "B" : "A") + "&code=x", ownHost},
        {"no state", "/?code=x", ownHost},
        {"a refusal with a forged state", "/?error=access_denied&state=forged", ownHost},
        {"the state through another name", "/?state=" + state + "&code=x", "localhost:" + std::to_string(port)},
        {"the state through a site's name", "/?state=" + state + "&code=x", "attacker.example:" + std::to_string(port)},
        {"the state without the port", "/?state=" + state + "&code=x", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = sendRequest(port, c.target, c.host);
        ASSERT_GE(fd, 0);
        const std::string reply = readReply(fd);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 400")) << reply.substr(0, 40);
        runtime.runUntilIdle();
        EXPECT_FALSE(result) << "the sign-in keeps waiting";
    }
    provider.setConsent(StandInProvider::Consent::forgedState);
    EXPECT_EQ(provider.browse(opened), 400) << "the provider's redirect with another sign-in's state";
    runtime.runUntilIdle();
    EXPECT_FALSE(result);
    EXPECT_EQ(provider.tokenRequests(), 0);

    provider.setConsent(StandInProvider::Consent::granted);
    EXPECT_EQ(provider.browse(opened), 200);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(*result) << errorText();
}

// The page that answers the sign-in's own redirect is on its way whole before the sign-in ends and
// closes the port: a browser that reads its reply only after the ending still gets all of it. A refused
// consent ends at once, on the redirect's arrival, so it is the ending that could cut the page.
TEST_F(GoogleInTheBrowser, TheAnswersPageIsWrittenWholeBeforeThePortCloses) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::string opened;
        result.reset();
        signIn([&](const std::string& url) { opened = url; });
        const int port = redirectPortOf(opened);
        const int fd = sendRequest(port, "/?error=access_denied&state=" + paramOf(opened, "state"), "127.0.0.1:" + std::to_string(port));
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(finished());
        EXPECT_EQ(errorText(), platform::kGoogleConsentRefusedText);
        const std::string reply = readReply(fd);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply.substr(0, 40);
        EXPECT_NE(reply.find("Bạn có thể đóng thẻ này và quay lại Velmarin.</p></html>"), std::string::npos) << reply;
    }
}

}  // namespace
}  // namespace velmarin::testing
