#include "system/signin/LoopbackGoogleSignIn.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "runtime/BackgroundPool.h"
#include "runtime/MainActor.h"
#include "system/HttpServer.h"
#include "system/Log.h"
#include "system/signin/IdTokenVerifier.h"
#include "system/signin/OAuthCrypto.h"
#include "system/signin/OAuthHttp.h"

namespace velmarin::platform {

const char* const kGoogleConsentRefusedText = "Bạn chưa cho phép Velmarin dùng tài khoản Google nên chưa đăng nhập được.";
const char* const kGoogleWrongStateText =
    "Câu trả lời đăng nhập Google không khớp với yêu cầu của Velmarin (có thể bị giả mạo) — hãy thử lại.";
const char* const kGoogleTimeoutText = "Hết thời gian chờ đăng nhập Google trong trình duyệt — hãy thử lại.";
const char* const kGoogleInvalidTokenText = "Thông tin tài khoản Google nhận được không hợp lệ — hãy thử lại.";

namespace {

constexpr const char* kLoopbackGoogleSignInLog = "signin";
constexpr const char* kNoPortText = "Không mở được cổng trên máy để nhận câu trả lời của Google.";
constexpr const char* kExchangeText = "Không đổi được mã đăng nhập Google lấy thông tin tài khoản — hãy thử lại.";
constexpr const char* kPageDone =
    "<!doctype html><html lang=\"vi\"><meta charset=\"utf-8\"><title>Velmarin</title>"
    "<p>Velmarin đã nhận câu trả lời của Google. Bạn có thể đóng thẻ này và quay lại Velmarin.</p></html>";

using Result = tl::expected<GoogleUser, GoogleSignInError>;

Result failure(const std::string& text) { return tl::unexpected(GoogleSignInError{GoogleSignInError::unknown, text}); }

// What the provider sent the browser back with.
struct Redirect {
    std::string code, state, error;
};

// Google's picture addresses end with a size ("…=s96-c"); the profile keeps the address without it.
std::string pictureBase(const std::string& picture) {
    const std::size_t slash = picture.rfind('/');
    const std::size_t equals = picture.rfind('=');
    if (equals == std::string::npos || (slash != std::string::npos && equals < slash)) return picture;
    return picture.substr(0, equals);
}

std::string text(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

GoogleUser userFrom(const nlohmann::json& claims, const std::string& idToken) {
    GoogleUser user{.profile = std::nullopt, .idToken = idToken};
    const std::string email = text(claims, "email");
    if (email.empty()) return user;
    GoogleProfile profile{.email = email, .name = text(claims, "name"), .imageBaseURL = std::nullopt};
    if (const std::string picture = text(claims, "picture"); !picture.empty()) profile.imageBaseURL = pictureBase(picture);
    user.profile = profile;
    return user;
}

// Off the main actor: the code for tokens, the provider's keys, the identity token checked.
Result exchange(const GoogleOAuthConfig& config, const Redirect& redirect, const std::string& redirectUri,
                const std::string& verifier, const std::string& nonce) {
    std::vector<std::pair<std::string, std::string>> fields{{"grant_type", "authorization_code"},
                                                            {"code", redirect.code},
                                                            {"redirect_uri", redirectUri},
                                                            {"client_id", config.clientId},
                                                            {"code_verifier", verifier}};
    if (config.clientSecret) fields.emplace_back("client_secret", *config.clientSecret);
    auto answer = oauth::postForm(config.tokenEndpoint, oauth::formEncode(fields));
    if (!answer || answer->status != 200) {
        Log::info(kLoopbackGoogleSignInLog, "token exchange failed: " +
                                    (answer ? "HTTP " + std::to_string(answer->status) + " " + answer->body.substr(0, 200)
                                            : answer.error().message));
        return failure(kExchangeText);
    }
    const auto tokens = nlohmann::json::parse(answer->body, nullptr, false);
    const std::string idToken = tokens.is_object() ? text(tokens, "id_token") : "";
    if (idToken.empty()) {
        Log::info(kLoopbackGoogleSignInLog, "the token endpoint answered no identity token");
        return failure(kExchangeText);
    }
    auto keys = oauth::get(config.keysEndpoint);
    const auto keySet = keys && keys->status == 200 ? nlohmann::json::parse(keys->body, nullptr, false) : nlohmann::json();
    auto claims = oauth::verifyIdToken(idToken, keySet,
                                       {config.issuers, config.clientId, nonce, std::chrono::system_clock::now()});
    if (!claims) {
        Log::info(kLoopbackGoogleSignInLog, "identity token refused: " + claims.error().message);
        return failure(kGoogleInvalidTokenText);
    }
    return userFrom(*claims, idToken);
}

// One sign-in: its listener, its secrets and its single completion. Main actor, but for the listener's
// handler, which only hands the first answer over.
class Flow : public std::enable_shared_from_this<Flow> {
public:
    Flow(GoogleOAuthConfig config, GoogleSignInClient::Completion completion)
        : config_(std::move(config)), completion_(std::move(completion)) {}

    void start(const LoopbackGoogleSignInClient::BrowserOpen& open) {
        server_ = std::make_unique<HttpServer>(std::chrono::seconds(10), 2);
        std::weak_ptr<Flow> weak = weak_from_this();
        server_->Get("/", [weak](const httplib::Request& request, httplib::Response& response) {
            response.set_content(kPageDone, "text/html; charset=utf-8");
            // Only the provider's answer counts: it carries a state.
            if (!request.has_param("state")) return;
            auto flow = weak.lock();
            if (!flow || flow->answered_.exchange(true)) return;
            Redirect redirect{request.get_param_value("code"), request.get_param_value("state"),
                              request.get_param_value("error")};
            runtime::MainActor::post([flow, redirect] { flow->received(redirect); });
        });
        const int port = server_->bindAnyPort("127.0.0.1");
        if (port < 0) return finish(failure(kNoPortText));
        redirectUri_ = "http://127.0.0.1:" + std::to_string(port) + "/";
        listener_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::yield();  // a stop before it listens would be lost
        timer_ = runtime::MainActor::after(config_.timeout, [self = shared_from_this()] { self->finish(failure(kGoogleTimeoutText)); });
        open(authorizeUrl());
    }

private:
    std::string authorizeUrl() const {
        const char separator = config_.authorizeEndpoint.find('?') == std::string::npos ? '?' : '&';
        return config_.authorizeEndpoint + separator +
               oauth::formEncode({{"client_id", config_.clientId},
                                  {"redirect_uri", redirectUri_},
                                  {"response_type", "code"},
                                  {"scope", "openid email profile"},
                                  {"code_challenge", oauth::s256Challenge(verifier_)},
                                  {"code_challenge_method", "S256"},
                                  {"state", state_},
                                  {"nonce", nonce_}});
    }

    void received(const Redirect& redirect) {
        if (done_) return;
        if (redirect.state != state_) return finish(failure(kGoogleWrongStateText));
        if (redirect.error == "access_denied") return finish(failure(kGoogleConsentRefusedText));
        if (!redirect.error.empty() || redirect.code.empty()) {
            Log::info(kLoopbackGoogleSignInLog, "the provider answered the sign-in with the error \"" + redirect.error + "\"");
            return finish(failure(kExchangeText));
        }
        timer_.cancel();  // the exchange has its own time limit
        runtime::BackgroundPool::shared().submit(
            [self = shared_from_this(), redirect, config = config_, uri = redirectUri_, verifier = verifier_, nonce = nonce_] {
                Result result = exchange(config, redirect, uri, verifier, nonce);
                runtime::MainActor::post([self, result = std::move(result)]() mutable { self->finish(std::move(result)); });
            });
    }

    void finish(Result result) {
        if (done_) return;
        done_ = true;
        timer_.cancel();
        if (server_) {
            server_->stop();
            if (listener_.joinable()) listener_.join();
        }
        auto completion = std::move(completion_);
        completion(std::move(result));
    }

    const GoogleOAuthConfig config_;
    GoogleSignInClient::Completion completion_;
    const std::string verifier_ = oauth::randomToken();
    const std::string state_ = oauth::randomToken();
    const std::string nonce_ = oauth::randomToken();
    std::string redirectUri_;
    std::unique_ptr<HttpServer> server_;
    std::thread listener_;
    runtime::TimerHandle timer_;
    std::atomic<bool> answered_ = false;  // the listener's: the first answer only
    bool done_ = false;
};

}  // namespace

std::optional<GoogleOAuthConfig> GoogleOAuthConfig::fromEnvironment() {
    auto clientId = GoogleSignInClient::configuredClientIdentifier();
    if (!clientId) return std::nullopt;
    GoogleOAuthConfig config;
    config.clientId = *clientId;
    if (const char* secret = std::getenv("VELMARIN_GOOGLE_CLIENT_SECRET")) config.clientSecret = secret;
    return config;
}

LoopbackGoogleSignInClient::LoopbackGoogleSignInClient(GoogleOAuthConfig config, BrowserOpen open)
    : config_(std::move(config)), open_(std::move(open)) {}

void LoopbackGoogleSignInClient::signIn(Completion completion) {
    auto flow = std::make_shared<Flow>(config_, std::move(completion));
    flow->start(open_);
}

}  // namespace velmarin::platform
