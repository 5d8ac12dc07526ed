#include "shell/auth/AuthView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "StandInProvider.h"
#include "system/signin/AppleSignIn.h"
#include "system/signin/GoogleSignIn.h"
#include "system/signin/LoopbackGoogleSignIn.h"

namespace velmarin::testing {
namespace {

// Answers every authorize call at once with the result fixed at construction, and keeps the
// requested scopes so a test can check what the screen asked for. Because isAvailable returns
// true, the screen goes on to call authorize.
class ScriptedApple final : public platform::AppleSignIn {
public:
    explicit ScriptedApple(tl::expected<platform::AuthorizationCredential, platform::AuthorizationError> answer)
        : answer_(std::move(answer)) {}
    bool isAvailable() const override { return true; }
    void authorize(std::vector<platform::AppleIDScope> scopes, Completion completion) override {
        // Overwritten on each call, so it holds the scopes of the last request only.
        asked = scopes;
        // The completion runs inside authorize, so the screen's handler has finished by the time
        // tapId returns; that is why the Apple tests read authError without pumping the runtime.
        completion(answer_);
    }
    std::vector<platform::AppleIDScope> asked;

private:
    tl::expected<platform::AuthorizationCredential, platform::AuthorizationError> answer_;
};

class AuthViewTest : public ShellFixture {
protected:
    // Waits for the screen's account work to end, drops the inspector, and only then runs the
    // fixture's own teardown. If the screen were destroyed while still busy, its task could
    // outlive it.
    void TearDown() override {
        // An account operation the screen started ends before the model goes.
        if (ui) serveUntil([&] {
            // Re-rendered on each poll so that the busy flag read below reflects the latest state.
            ui->render();
            auto screens = ui->findAll([](const ui::Node& n) {
                // Matches component nodes whose model is an AuthView, so the state can be read
                // from the screen itself.
                return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(AuthView);
            });
            // The wait also ends when no AuthView is left in the tree, so it cannot hang on a
            // screen that is already gone.
            return screens.empty() || !ui->state<AuthView::State>(*screens[0]).busy;
        });
        // setenv lasts for the whole process, so the Google client identifier a test set is
        // removed here; otherwise it would make Google look configured in later tests.
        unsetenv(platform::GoogleSignInClient::kClientIdentifierKey);
        ui.reset();
        ShellFixture::TearDown();
    }
    // With the providers of the program's window, unless the test hands its own Google client.
    void open(std::shared_ptr<platform::GoogleSignInClient> google = platform::makeLinuxGoogleSignInClient()) {
        // Apple defaults to the unavailable provider. With the default Linux Google client and no
        // client identifier set, the Google button opens the e-mail sheet instead of a browser
        // sign-in.
        ui = show<AuthView>({}, platform::makeUnavailableAppleSignIn(), std::move(google));
    }
    // Replaces the Apple provider the screen uses for later taps.
    void useApple(std::shared_ptr<platform::AppleSignIn> apple) { ui->put(std::move(apple)); }
    const ui::Node& submit() const { return ui->findId("auth-submit"); }
    // Takes the first text under the submit button; at(0) throws if the button has no text.
    std::string submitTitle() const { return ui->texts(submit()).at(0); }
    std::unique_ptr<ui::Inspector> ui;
};

// Submit is enabled as soon as both e-mail and password hold any characters. Switching to
// create-account mode adds the name field, but an empty name does not disable submit.
TEST_F(AuthViewTest, SubmitNeedsEmailAndPasswordButNeverAName) {
    open();
    EXPECT_EQ(submitTitle(), "Đăng nhập");
    EXPECT_FALSE(ui->isEnabled(submit()));
    ui->type(ui->findId("auth-email"), "   ");  // spaces count as typed
    EXPECT_FALSE(ui->isEnabled(submit()));
    ui->type(ui->findId("auth-password"), "x");
    EXPECT_TRUE(ui->isEnabled(submit()));

    // Tapping the mode toggle switches to account creation, which changes the title and adds the
    // name field.
    ui->tapId("auth-mode");
    EXPECT_EQ(submitTitle(), "Tạo tài khoản");
    EXPECT_TRUE(ui->hasId("auth-name"));
    EXPECT_TRUE(ui->isEnabled(submit())) << "an empty display name does not disable it";
    EXPECT_TRUE(ui->hasText("Đã có tài khoản? Đăng nhập"));
}

TEST_F(AuthViewTest, BusyWhileSigningInThenTheServersErrorText) {
    // The account exists on the test server but with a different password, so the login fails with
    // an authorization error rather than a connection error.
    createAccount("hoa@velmarin.app", "dung-roi");
    open();
    ui->type(ui->findId("auth-email"), "hoa@velmarin.app");
    ui->type(ui->findId("auth-password"), "sai-roi");
    ui->tap(submit());
    // Checked right after the tap, before any serving, while the request is still pending. The
    // submit button and both provider buttons are disabled together.
    EXPECT_EQ(submitTitle(), "Đang xử lý…");
    EXPECT_FALSE(ui->isEnabled(submit()));
    EXPECT_FALSE(ui->isEnabled(ui->findId("google-sign-in")));
    EXPECT_FALSE(ui->isEnabled(ui->findId("apple-sign-in")));
    // Waits for both the error and zero active tasks; the error alone can arrive before the busy
    // flag clears.
    serveUntil([&] { return model->authError().has_value() && model->activeTasks() == 0; });
    ui->render();
    EXPECT_EQ(submitTitle(), "Đăng nhập");
    const auto shown = ui->texts(ui->findId("auth-error")).at(0);
    EXPECT_EQ(shown, *model->authError());
    // rfind(prefix, 0) == 0 is a starts-with test: the shown text begins with the status-code
    // prefix, and the server's message follows it.
    EXPECT_EQ(shown.rfind("Lỗi 401: ", 0), 0u) << shown;

    // Switching the mode keeps what was typed and the error.
    ui->tapId("auth-mode");
    // After the mode switch the error is still on screen; the second switch below returns to
    // sign-in mode with the e-mail still typed.
    EXPECT_TRUE(ui->hasId("auth-error"));
    ui->tapId("auth-mode");
    ui->type(ui->findId("auth-password"), "dung-roi");
    ui->tap(submit());
    serveUntil([&] { return model->isLoggedIn(); });
    // Drains the work left after login; a successful sign-in clears the earlier error.
    settle();
    EXPECT_EQ(model->authError(), std::nullopt);
}

TEST_F(AuthViewTest, UnreachableServerShowsTheConnectionError) {
    // The server is stopped and confirmed down before the screen opens, so the very first request
    // fails to connect.
    server->stop();
    server->waitUntilStopped();
    open();
    ui->type(ui->findId("auth-email"), "a@b.c");
    ui->type(ui->findId("auth-password"), "p");
    ui->tap(submit());
    serveUntil([&] { return model->authError().has_value(); });
    // Settling before the render lets busy clear, so the error node is drawn in its final state.
    settle();
    ui->render();
    EXPECT_EQ(ui->texts(ui->findId("auth-error")).at(0).rfind("Lỗi kết nối: ", 0), 0u);
}

// With the unavailable Apple provider, a tap sets the fixed unavailable text as the model's error
// at once, and the screen shows it.
TEST_F(AuthViewTest, AppleOnLinuxSaysItIsUnavailable) {
    open();
    ui->tapId("apple-sign-in");
    EXPECT_EQ(model->authError(), std::string(platform::kAppleSignInUnavailableText));
    EXPECT_TRUE(ui->hasText(platform::kAppleSignInUnavailableText));
}

// A canceled Apple answer leaves any earlier error untouched. An Apple ID credential with no
// e-mail in either the credential or its token is refused before any request is sent, and so is a
// password credential.
TEST_F(AuthViewTest, AppleCancelChangesNothingAndAnAnswerWithoutEmailIsRefused) {
    open();
    // An error is seeded first, so a cancel that cleared or replaced it would fail the check
    // below.
    model->setAuthError(std::string("lỗi trước"));
    useApple(std::make_shared<ScriptedApple>(
        tl::unexpected(platform::AuthorizationError{platform::AuthorizationError::canceled, "canceled"})));
    ui->tapId("apple-sign-in");
    EXPECT_EQ(model->authError(), std::string("lỗi trước"));

    platform::AppleIDCredential noEmail;
    noEmail.identityToken = std::vector<std::uint8_t>{'a', '.', 'e', '3', '0', '.', 's'};  // payload {} carries no email
    auto apple = std::make_shared<ScriptedApple>(platform::AuthorizationCredential{noEmail});
    useApple(apple);
    ui->tapId("apple-sign-in");
    // Both scopes are requested, e-mail before full name.
    EXPECT_EQ(apple->asked, (std::vector{platform::AppleIDScope::email, platform::AppleIDScope::fullName}));
    EXPECT_EQ(model->authError(), std::string("Không lấy được email từ Apple ID"));
    // No login request reached the server: the refusal happens before the network.
    EXPECT_EQ(requestsTo("auth/login"), 0u);

    useApple(std::make_shared<ScriptedApple>(
        platform::AuthorizationCredential{platform::PasswordCredential{"u", "p"}}));
    // Cleared first, so the error seen afterwards was set by the password-credential answer
    // itself.
    model->setAuthError(std::nullopt);
    ui->tapId("apple-sign-in");
    EXPECT_EQ(model->authError(), std::string("Không lấy được email từ Apple ID"));
}

// With no client identifier, the Google button opens a sheet for e-mail and name. Closing the
// sheet discards what was typed. Continue is enabled only for an e-mail with an '@', and the login
// request sends the normalized e-mail with provider google and no string name.
TEST_F(AuthViewTest, UnconfiguredGoogleOpensAnEmptySheetThatSignsIn) {
    open();
    ui->tapId("google-sign-in");
    ASSERT_EQ(ui->sheets().size(), 1u);
    ui->type(ui->findId("oauth-email"), "cũ@x");
    ui->tapId("oauth-close");
    EXPECT_TRUE(ui->sheets().empty());
    ui->tapId("google-sign-in");
    // The field's bound text is empty after reopening, so the earlier input did not survive the
    // close.
    EXPECT_EQ(ui->findId("oauth-email").as<ui::FieldData>().text.get(), "") << "reopening empties the fields";

    // Looks up the continue button afresh on each call instead of holding one node across the
    // typing.
    const auto& proceed = [&]() -> const ui::Node& { return ui->findId("oauth-continue"); };
    ui->type(ui->findId("oauth-email"), "  Hoa.Nguyen@Gmail.COM\t");
    ui->type(ui->findId("oauth-name"), "   ");
    EXPECT_TRUE(ui->isEnabled(proceed()));
    // Without an '@', continue is disabled.
    ui->type(ui->findId("oauth-email"), "no-at");
    EXPECT_FALSE(ui->isEnabled(proceed()));
    ui->type(ui->findId("oauth-email"), "  Hoa.Nguyen@Gmail.COM\t");
    ui->tap(proceed());
    serveUntil([&] { return model->isLoggedIn(); });
    // There are two waits: first for the login, then for the sheet to close once the operation has
    // returned to the screen.
    serveUntil([&] {
        ui->render();
        return ui->sheets().empty();  // a sign-in closes the sheet once the operation has returned
    });
    settle();
    nlohmann::json body;
    // When several logins were seen, the last one's body is the one kept.
    for (const auto& request : server->seenRequests())
        if (request.path == "/api/v1/auth/login") body = nlohmann::json::parse(request.body);
    // Spaces and the tab are trimmed and the letters are lowercased before sending.
    EXPECT_EQ(body.value("email", ""), "hoa.nguyen@gmail.com");
    EXPECT_EQ(body.value("provider", ""), "google");
    // A name of only spaces is not sent as a string; the key is either absent or not a string.
    EXPECT_FALSE(body.contains("name") && body["name"].is_string()) << body.dump();
}

// A failed sheet login keeps the sheet open and shows the error. The search goes through every
// node carrying the error's accessibility identifier, so it also finds the one drawn in the sheet.
TEST_F(AuthViewTest, AFailedSheetSubmissionKeepsTheSheetWithTheError) {
    server->stop();
    server->waitUntilStopped();
    open();
    ui->tapId("google-sign-in");
    ui->type(ui->findId("oauth-email"), "a@b.c");
    ui->tapId("oauth-continue");
    serveUntil([&] { return model->authError().has_value(); });
    settle();
    ui->render();
    ASSERT_EQ(ui->sheets().size(), 1u);
    EXPECT_TRUE(ui->hasId("oauth-email"));
    EXPECT_FALSE(ui->findAll([](const ui::Node& n) {
                       const auto* id = n.modifier<ui::mod::AccessibilityIdentifier>();
                       return id && id->text == "auth-error";
                   }).empty());
}

TEST_F(AuthViewTest, ConfiguredGoogleStaysBusyThroughTheAccountRequest) {
    // Holds the completion instead of calling it, so the test decides when Google answers, and
    // counts sign-in calls.
    class Held final : public platform::GoogleSignInClient {
    public:
        void signIn(Completion completion) override {
            ++asked;
            pending = std::move(completion);
        }
        Completion pending;
        int asked = 0;
    };
    // With a client identifier set, the Google button goes straight to the client and no sheet
    // opens.
    setenv(platform::GoogleSignInClient::kClientIdentifierKey, "client", 1);
    auto client = std::make_shared<Held>();
    open(client);
    ui->tapId("google-sign-in");
    EXPECT_TRUE(ui->sheets().empty());
    EXPECT_EQ(submitTitle(), "Đang xử lý…");
    // Lets the screen's task run until it reaches the client's signIn, which stores the pending
    // completion.
    runtime.runUntilIdle();
    ASSERT_TRUE(client->pending);
    ui->tapId("google-sign-in");  // busy: nothing happens
    runtime.runUntilIdle();
    EXPECT_EQ(client->asked, 1) << "a tap while busy starts no second sign-in";
    // Google answers with a profile and a token; the screen then sends its own account request to
    // the server.
    client->pending(platform::GoogleUser{platform::GoogleProfile{"g@gmail.com", "G", std::nullopt}, "tok"});
    runtime.runUntilIdle();
    ui->render();
    // Busy holds after Google's answer until the server login has finished, not just until the
    // client returns.
    EXPECT_EQ(submitTitle(), "Đang xử lý…") << "busy during the account request";
    serveUntil([&] { return model->isLoggedIn(); });
    settle();
    EXPECT_EQ(model->user()->email, "g@gmail.com");
}

// The whole way in: the button, the consent page in the browser (a provider of our own), the identity
// token verified, and its claims handed to the study server's provider sign-in.
TEST_F(AuthViewTest, GoogleInTheBrowserSignsInWithTheTokensClaims) {
    StandInProvider provider;
    setenv(platform::GoogleSignInClient::kClientIdentifierKey, StandInProvider::kClientId, 1);
    std::future<int> browsing;
    // The loopback client's open-URL callback runs the browser visit on another thread with
    // std::async, so the visit proceeds while the test thread keeps serving the runtime. browse
    // returns the HTTP status the browser ended with.
    open(std::make_shared<platform::LoopbackGoogleSignInClient>(provider.config(), [&](const std::string& url) {
        browsing = std::async(std::launch::async, [&provider, url] { return provider.browse(url); });
    }));
    ui->tapId("google-sign-in");
    EXPECT_TRUE(ui->sheets().empty()) << "no e-mail sheet with a client identifier";
    serveUntil([&] { return model->isLoggedIn(); });
    settle();
    // get() waits for the visit to finish; 200 means the consent page flow completed.
    EXPECT_EQ(browsing.get(), 200);
    nlohmann::json body;
    for (const auto& request : server->seenRequests())
        if (request.path == "/api/v1/auth/login") body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body.value("provider", ""), "google");
    EXPECT_EQ(body.value("email", ""), "hoa.nguyen@gmail.com");
    EXPECT_EQ(body.value("name", ""), "Nguyễn Hoa");
    EXPECT_EQ(body.value("avatar_url", ""), "https://lh3.example/a/ACg8oc=s96");
    const std::string token = body.value("provider_token", "");
    // Two dots mark a three-piece token, which is sent on as provider_token.
    EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 2) << "the identity token travels on";
}

// A refused consent shows the refusal text, re-enables the Google button and leaves the learner
// signed out.
TEST_F(AuthViewTest, ARefusedGoogleConsentIsShownAndTheButtonsComeBack) {
    StandInProvider provider;
    provider.setConsent(StandInProvider::Consent::refused);
    setenv(platform::GoogleSignInClient::kClientIdentifierKey, StandInProvider::kClientId, 1);
    std::future<int> browsing;
    open(std::make_shared<platform::LoopbackGoogleSignInClient>(provider.config(), [&](const std::string& url) {
        browsing = std::async(std::launch::async, [&provider, url] { return provider.browse(url); });
    }));
    ui->tapId("google-sign-in");
    serveUntil([&] {
        ui->render();
        return ui->hasText(platform::kGoogleConsentRefusedText);
    });
    // Waits until the browser thread has finished before the checks; that thread uses the provider
    // by reference.
    browsing.wait();
    EXPECT_TRUE(ui->isEnabled(ui->findId("google-sign-in")));
    EXPECT_FALSE(model->isLoggedIn());
}

// Leading and trailing spaces are trimmed and the result is lowercased. Inner spaces are kept, and
// a string of only spaces becomes empty.
TEST(AuthSheet, EmailIsTrimmedOfSpacesAndTabsAndLowerCased) {
    EXPECT_EQ(normalizedSheetEmail(" \tAb@C.D \t"), "ab@c.d");
    EXPECT_EQ(normalizedSheetEmail("a b@c"), "a b@c");
    EXPECT_EQ(normalizedSheetEmail("   "), "");
    // Any Unicode space goes (a Japanese keyboard's ideographic space too); a line break stays.
    EXPECT_EQ(normalizedSheetEmail("\u3000a@b.c\u00A0"), "a@b.c");
    // A newline does not count as a space here, so it stays at the end.
    EXPECT_EQ(normalizedSheetEmail("a@b.c\n"), "a@b.c\n");
}

}  // namespace
}  // namespace velmarin::testing
