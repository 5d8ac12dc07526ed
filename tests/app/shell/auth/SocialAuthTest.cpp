/*
 * Tests how SocialAuth turns a provider's answer into a SocialCredential or a SocialAuthError.
 * Apple credentials are built by hand with a token whose middle piece is base64url-encoded JSON,
 * so each test controls the claims the credential reader sees. Google tests run
 * SocialAuth::signInGoogle as a task on a TestRuntime against scripted clients. An Inspector
 * window's scene phase decides whether a foreground window exists. The fixture sets the
 * client-identifier variable before each Google test and removes it afterwards.
 */
#include "shell/auth/SocialAuth.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "TestRuntime.h"
#include "system/signin/LoopbackGoogleSignIn.h"
#include "ui/Inspector.h"
#include "ui/Views.h"

namespace velmarin {
namespace {

using platform::AppleIDCredential;

// base64url without padding, as a token carries its payload.
std::string base64url(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Each full group of 3 bytes packs into 24 bits and yields four 6-bit characters; the loop
    // stops when fewer than 3 bytes remain.
    for (; i + 2 < bytes.size(); i += 3) {
        // Casting through unsigned char keeps bytes of 0x80 and above, such as UTF-8 in the
        // payload, from sign-extending over the higher bits.
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        for (int s : {18, 12, 6, 0}) out += alphabet[(v >> s) & 63];
    }
    // No '=' padding is added. One leftover byte gives 2 characters and two give 3, so the length
    // mod 4 is 0, 2 or 3 and never 1. For example, 20 bytes give 24 + 3 = 27 characters.
    if (bytes.size() - i == 1) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        for (int s : {18, 12, 6}) out += alphabet[(v >> s) & 63];
    }
    return out;
}

// Copies the characters into the byte form that identityToken holds.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The e-mail defaults to absent, so the token's own claim has to supply it.
AppleIDCredential appleWithToken(const std::string& token, std::optional<std::string> email = std::nullopt) {
    AppleIDCredential credential;
    credential.identityToken = bytesOf(token);
    credential.email = std::move(email);
    return credential;
}

// The result is a fixed first piece, the encoded payload and a literal signature piece; only the
// middle piece is read for claims.
std::string tokenWithPayload(const std::string& payload) { return "eyJhbGciOiJub25lIn0." + base64url(payload) + ".sig"; }

// An e-mail on the credential wins over the token's claim. With no credential e-mail, the claim is
// used. The credential fails with no e-mail, an e-mail lacking '@', no token, or a token that is
// not valid UTF-8.
TEST(SocialAuthApple, EmailFromTheCredentialElseFromTheToken) {
    const std::string token = tokenWithPayload(R"({"email":"token@example.com","sub":"1"})");
    auto given = SocialAuth::credential(appleWithToken(token, "given@example.com"));
    ASSERT_TRUE(given);
    // The fields are provider, e-mail, name, token and avatar; the token is carried as its text.
    EXPECT_EQ(*given, (SocialCredential{"apple", "given@example.com", std::nullopt, token, std::nullopt}));

    auto fromToken = SocialAuth::credential(appleWithToken(token));
    ASSERT_TRUE(fromToken);
    EXPECT_EQ(fromToken->email, "token@example.com");

    EXPECT_FALSE(SocialAuth::credential(appleWithToken(tokenWithPayload(R"({"sub":"1"})"))));
    EXPECT_FALSE(SocialAuth::credential(appleWithToken(token, "no-at-sign")));
    AppleIDCredential noToken;
    noToken.email = "a@b.c";
    EXPECT_FALSE(SocialAuth::credential(noToken));
    AppleIDCredential notText = appleWithToken(token, "a@b.c");
    notText.identityToken->push_back(0xFF);  // not UTF-8
    EXPECT_FALSE(SocialAuth::credential(notText));
}

// The three payloads are 19, 20 and 21 bytes long, which encode to 26, 27 and 28 characters:
// remainders 2, 3 and 0 in that order.
TEST(SocialAuthApple, PayloadPaddingAndBrokenTokens) {
    // Payload lengths with remainders 0, 2 and 3 decode after padding; a remainder of 1 never does.
    for (const std::string& payload : {std::string(R"({"email":"a@bc.de"})"), std::string(R"({"email":"ab@bc.de"})"),
                                      std::string(R"({"email":"abc@bc.de"})")}) {
        const std::string piece = base64url(payload);
        SCOPED_TRACE(std::to_string(piece.size() % 4));
        // The first and last pieces are plain placeholders; only the payload piece must decode.
        auto credential = SocialAuth::credential(appleWithToken("h." + piece + ".s"));
        ASSERT_TRUE(credential);
        // Each payload's e-mail comes back unchanged.
        EXPECT_EQ(credential->email, nlohmann::json::parse(payload)["email"]);
    }
    const std::string broken[] = {
        "onlyonepiece",
        "h." + base64url(R"({"email":"ab@b.c"})") + "A.s",  // 24 characters and one more: remainder 1
        "h.!!!!.s",
        "h." + base64url(R"(["a@b.c"])") + ".s",            // not an object
        "h." + base64url(R"({"email":42})") + ".s",
    };
    // None of these yields a credential: a single piece, a bad length, characters outside the
    // alphabet, JSON that is not an object, and an e-mail that is not a string.
    for (const auto& token : broken) EXPECT_FALSE(SocialAuth::credential(appleWithToken(token))) << token;
    // Empty pieces are dropped: "..payload" still has two pieces.
    auto leadingDots = SocialAuth::credential(appleWithToken(".h.." + base64url(R"({"email":"x@y.z"})")));
    // With the empty pieces dropped, the encoded payload is the second piece and is decoded.
    ASSERT_TRUE(leadingDots);
    EXPECT_EQ(leadingDots->email, "x@y.z");
}

// Both name parts are joined with a space, and either part alone is used as it is. An empty given
// name still counts as present, so it yields an empty name rather than none; with neither part
// there is no name.
TEST(SocialAuthApple, NameFromThePartsPresent) {
    struct Case { std::optional<std::string> given, family; std::optional<std::string> expected; };
    const Case cases[] = {
        {"Hoa", "Nguyễn", "Hoa Nguyễn"},
        {std::nullopt, "Nguyễn", "Nguyễn"},
        {"", std::nullopt, ""},  // an empty part counts as present
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Every case uses an empty-object payload and the same credential e-mail, so only the name
        // parts vary.
        auto apple = appleWithToken("h." + base64url("{}") + ".s", "a@b.c");
        apple.fullName = platform::PersonNameComponents{c.given, c.family};
        auto credential = SocialAuth::credential(apple);
        ASSERT_TRUE(credential);
        EXPECT_EQ(credential->name, c.expected);
    }
}

// A Google client that completes with a set answer.
class ScriptedGoogle final : public platform::GoogleSignInClient {
public:
    explicit ScriptedGoogle(tl::expected<platform::GoogleUser, platform::GoogleSignInError> answer) : answer_(std::move(answer)) {}
    // Completes at once with the fixed answer, and counts calls so a test can see whether the
    // client was asked at all.
    void signIn(Completion completion) override {
        ++calls;
        completion(answer_);
    }
    int calls = 0;

private:
    tl::expected<platform::GoogleUser, platform::GoogleSignInError> answer_;
};

class SocialAuthGoogle : public ::testing::Test {
protected:
    void SetUp() override { setenv(platform::GoogleSignInClient::kClientIdentifierKey, "test-client", 1); }
    void TearDown() override { unsetenv(platform::GoogleSignInClient::kClientIdentifierKey); }
    // Runs the sign-in task on the runtime until it completes and returns its result.
    tl::expected<SocialCredential, SocialAuthError> signIn() {
        return testing::runTask(runtime, SocialAuth::signInGoogle(*client));
    }
    // Each test may replace this client before calling signIn.
    std::shared_ptr<platform::GoogleSignInClient> client = platform::makeLinuxGoogleSignInClient();
    testing::TestRuntime runtime;
    // signInGoogle looks for a foreground window; its scene phase is changed in one test to take
    // that window away.
    ui::Inspector window{ui::Text("window")};  // a window in the foreground
};

// Only the presence of the variable counts, so even an empty value configures Google. Once it is
// removed, sign-in fails with a provider error whose text names the variable.
TEST_F(SocialAuthGoogle, ConfigurationIsThePresenceOfTheClientIdentifier) {
    EXPECT_TRUE(SocialAuth::googleConfigured());
    setenv(platform::GoogleSignInClient::kClientIdentifierKey, "", 1);
    EXPECT_TRUE(SocialAuth::googleConfigured());  // the value itself is not examined
    unsetenv(platform::GoogleSignInClient::kClientIdentifierKey);
    EXPECT_FALSE(SocialAuth::googleConfigured());
    auto result = signIn();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, SocialAuthError::Kind::provider);
    EXPECT_NE(result.error().errorDescription().find("VELMARIN_GOOGLE_CLIENT_ID"), std::string::npos);
}

TEST_F(SocialAuthGoogle, OutcomesOfTheClient) {
    platform::GoogleUser full{platform::GoogleProfile{"hoa@gmail.com", "Hoa", "https://img.example/p"}, "id-token"};
    client = std::make_shared<ScriptedGoogle>(full);
    auto ok = signIn();
    ASSERT_TRUE(ok);
    // The photo address gets a size suffix appended, so an address ending in /p becomes one ending
    // in /p=s96.
    EXPECT_EQ(*ok, (SocialCredential{"google", "hoa@gmail.com", "Hoa", "id-token", "https://img.example/p=s96"}));

    client = std::make_shared<ScriptedGoogle>(
        platform::GoogleUser{platform::GoogleProfile{"b@gmail.com", "B", std::nullopt}, std::nullopt});
    auto bare = signIn();
    ASSERT_TRUE(bare);
    // A user with no token and no photo still signs in; both fields are simply absent.
    EXPECT_EQ(bare->identityToken, std::nullopt);
    EXPECT_EQ(bare->avatarUrl, std::nullopt);

    // A default GoogleUser has no profile, so there is no e-mail and the result is a provider
    // error.
    client = std::make_shared<ScriptedGoogle>(platform::GoogleUser{});
    auto noProfile = signIn();
    ASSERT_FALSE(noProfile);
    EXPECT_EQ(noProfile.error().kind, SocialAuthError::Kind::provider);
    EXPECT_EQ(noProfile.error().errorDescription(), "Không lấy được email từ tài khoản");

    client = std::make_shared<ScriptedGoogle>(
        tl::unexpected(platform::GoogleSignInError{platform::GoogleSignInError::canceled, "cancelled"}));
    // The client's canceled kind maps to the cancelled error kind, which has its own fixed text.
    EXPECT_EQ(signIn().error().kind, SocialAuthError::Kind::cancelled);
    EXPECT_EQ(SocialAuthError::cancelled().errorDescription(), "Đã hủy đăng nhập");

    client = std::make_shared<ScriptedGoogle>(
        tl::unexpected(platform::GoogleSignInError{platform::GoogleSignInError::unknown, "mạng hỏng"}));
    // For any other client error, the client's own description is passed through.
    EXPECT_EQ(signIn().error().errorDescription(), "mạng hỏng");
}

// With the window in the background, sign-in fails with the no-screen error, and the call count of
// zero shows the client was never asked.
TEST_F(SocialAuthGoogle, NoForegroundWindowFailsWithoutAskingTheClient) {
    auto scripted = std::make_shared<ScriptedGoogle>(platform::GoogleUser{});
    client = scripted;
    window.setScenePhase(ui::ScenePhase::background);
    auto result = signIn();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().errorDescription(), "Không có màn hình để hiện Google Sign-In");
    EXPECT_EQ(scripted->calls, 0);
}

}  // namespace
}  // namespace velmarin
