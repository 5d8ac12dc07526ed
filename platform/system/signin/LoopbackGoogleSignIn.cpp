#include "system/signin/LoopbackGoogleSignIn.h"

#include <cstdlib>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/BackgroundPool.h"
#include "runtime/MainActor.h"
#include "system/BrowserOpener.h"
#include "system/HttpServer.h"
#include "system/Log.h"
#include "system/signin/IdTokenVerifier.h"
#include "system/signin/OAuthCrypto.h"
#include "system/signin/OAuthHttp.h"

namespace velmarin::platform {

const char* const kGoogleConsentRefusedText = "Bạn chưa cho phép Velmarin dùng tài khoản Google nên chưa đăng nhập được.";
const char* const kGoogleTimeoutText = "Hết thời gian chờ đăng nhập Google trong trình duyệt — hãy thử lại.";
const char* const kGoogleInvalidTokenText = "Thông tin tài khoản Google nhận được không hợp lệ — hãy thử lại.";
const char* const kGoogleCancelledText = "Đã hủy đăng nhập Google.";

namespace {

constexpr const char* kLoopbackGoogleSignInLog = "signin";
constexpr const char* kNoPortText = "Không mở được cổng trên máy để nhận câu trả lời của Google.";
constexpr const char* kExchangeText = "Không đổi được mã đăng nhập Google lấy thông tin tài khoản — hãy thử lại.";
constexpr const char* kPageDone =
    "<!doctype html><html lang=\"vi\"><meta charset=\"utf-8\"><title>Velmarin</title>"
    "<p>Velmarin đã nhận câu trả lời của Google. Bạn có thể đóng thẻ này và quay lại Velmarin.</p></html>";
constexpr const char* kPageRefused =
    "<!doctype html><html lang=\"vi\"><meta charset=\"utf-8\"><title>Velmarin</title>"
    "<p>Địa chỉ này không phải câu trả lời cho lần đăng nhập Google đang chờ của Velmarin.</p></html>";

using Result = tl::expected<GoogleUser, GoogleSignInError>;

Result failure(const std::string& text) { return tl::unexpected(GoogleSignInError{GoogleSignInError::unknown, text}); }

// What the provider sent the browser back with.
struct Redirect {
    std::string code, error;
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

}  // namespace

// One sign-in: its listener, its secrets and its single completion. Main actor, but for the listener's
// handler, which reads only what was fixed before the port listened. The client owns it; the timer,
// the handler and the exchange hold it weakly, so it ends with its client.
class LoopbackGoogleSignInClient::Flow : public std::enable_shared_from_this<Flow> {
public:
    Flow(GoogleOAuthConfig config, GoogleSignInClient::Completion completion)
        : config_(std::move(config)), completion_(std::move(completion)) {}

    // The one-time port and the thread that serves it. However it goes (an ending, the client's end), the
    // port is closed and the thread joined: a joinable thread left to a destructor ends the program.
    class Listener {
    public:
        Listener() = default;
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;
        ~Listener() { close(); }

        HttpServer& server() { return *server_; }
        // The port, or -1 when none could be had.
        int bind() {
            server_ = std::make_unique<HttpServer>(std::chrono::seconds(10), 2);
            return server_->bindAnyPort("127.0.0.1");
        }
        void listen() {
            thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
            while (!server_->is_running()) std::this_thread::yield();  // a stop before it listens would be lost
        }
        // Waits for the replies being written (the workers end with the server) and for the thread.
        void close() {
            if (!thread_.joinable()) return;
            server_->stop();
            thread_.join();
        }

    private:
        std::unique_ptr<HttpServer> server_;
        std::thread thread_;
    };

    void start(const LoopbackGoogleSignInClient::BrowserOpen& open) {
        const int port = listener_.bind();
        if (port < 0) return finish(failure(kNoPortText));
        redirectUri_ = "http://127.0.0.1:" + std::to_string(port) + "/";
        consentAddress_ = authorizeUrl();
        route("127.0.0.1:" + std::to_string(port));
        listener_.listen();
        timer_ = runtime::MainActor::after(config_.timeout, [weak = weak_from_this()] {
            if (auto flow = weak.lock()) flow->finish(failure(kGoogleTimeoutText));
        });
        open(consentAddress_);
    }

    // Until the provider's answer arrives.
    bool waiting() const { return !done_ && !answered_; }
    const std::string& consentAddress() const { return consentAddress_; }

    void finish(Result result) {
        if (done_) return;
        done_ = true;
        timer_.cancel();
        listener_.close();
        auto completion = std::move(completion_);
        completion(std::move(result));
    }

private:
    // Only the browser sent back by the provider for this sign-in is answered: the state proves the
    // provider's redirect, the Host that the request came to this port by its address (a page of another
    // site cannot name it so through a name of its own that resolves here).
    void route(const std::string& host) {
        listener_.server().Get("/", [weak = weak_from_this(), host, state = state_](const httplib::Request& request,
                                                                                   httplib::Response& response) {
            if (request.get_header_value("Host") != host || !oauth::sameSecret(request.get_param_value("state"), state)) {
                Log::info(kLoopbackGoogleSignInLog, "the sign-in's port refused a request that is not its answer "
                                                    "(another state or Host)");
                response.status = 400;
                response.set_content(kPageRefused, "text/html; charset=utf-8");
                return;
            }
            Redirect redirect{request.get_param_value("code"), request.get_param_value("error")};
            // The answer goes on (and may close the port) once the page is written whole.
            const std::string_view page = kPageDone;
            response.set_content_provider(
                page.size(), "text/html; charset=utf-8",
                [page](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(page.data() + offset, length);
                },
                [weak, redirect](bool) {
                    runtime::MainActor::post([weak, redirect] {
                        if (auto flow = weak.lock()) flow->received(redirect);
                    });
                });
        });
    }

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

    // The sign-in's own answer (the browser may send it again: a reload of the page).
    void received(const Redirect& redirect) {
        if (done_ || answered_) return;
        answered_ = true;
        if (redirect.error == "access_denied") return finish(failure(kGoogleConsentRefusedText));
        if (!redirect.error.empty() || redirect.code.empty()) {
            Log::info(kLoopbackGoogleSignInLog, "the provider answered the sign-in with the error \"" + redirect.error + "\"");
            return finish(failure(kExchangeText));
        }
        timer_.cancel();  // the exchange has its own time limit
        runtime::BackgroundPool::shared().submit(
            [weak = weak_from_this(), redirect, config = config_, uri = redirectUri_, verifier = verifier_, nonce = nonce_] {
                Result result = exchange(config, redirect, uri, verifier, nonce);
                // A sign-in that ended meanwhile (cancelled, its client gone) takes no result.
                if (weak.expired()) return;
                runtime::MainActor::post([weak, result = std::move(result)]() mutable {
                    if (auto flow = weak.lock()) flow->finish(std::move(result));
                });
            });
    }

    const GoogleOAuthConfig config_;
    GoogleSignInClient::Completion completion_;
    const std::string verifier_ = oauth::randomToken();
    const std::string state_ = oauth::randomToken();
    const std::string nonce_ = oauth::randomToken();
    std::string redirectUri_;
    std::string consentAddress_;
    runtime::TimerHandle timer_;
    bool answered_ = false;
    bool done_ = false;
    Listener listener_;  // last: its thread ends before the rest goes
};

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

LoopbackGoogleSignInClient::~LoopbackGoogleSignInClient() { cancel(); }

void LoopbackGoogleSignInClient::signIn(Completion completion) {
    cancel();
    flow_ = std::make_shared<Flow>(config_, std::move(completion));
    flow_->start(open_);
}

std::optional<std::string> LoopbackGoogleSignInClient::waitingAddress() const {
    if (!flow_ || !flow_->waiting()) return std::nullopt;
    return flow_->consentAddress();
}

void LoopbackGoogleSignInClient::cancel() {
    // Held here: the completion may start another sign-in, which replaces flow_.
    if (auto flow = std::exchange(flow_, nullptr))
        flow->finish(tl::unexpected(GoogleSignInError{GoogleSignInError::canceled, kGoogleCancelledText}));
}

namespace {

class UnconfiguredGoogleSignInClient final : public GoogleSignInClient {
public:
    void signIn(Completion completion) override {
        completion(tl::unexpected(GoogleSignInError{
            GoogleSignInError::unknown, std::string("Chưa cấu hình đăng nhập Google: thiếu mã khách (") + kClientIdentifierKey + ")"}));
    }
};

}  // namespace

std::shared_ptr<GoogleSignInClient> makeLinuxGoogleSignInClient() {
    auto config = GoogleOAuthConfig::fromEnvironment();
    if (!config) return std::make_shared<UnconfiguredGoogleSignInClient>();
    return std::make_shared<LoopbackGoogleSignInClient>(*config, [](const std::string& url) { openInBrowser(url, "velmarin"); });
}

}  // namespace velmarin::platform
