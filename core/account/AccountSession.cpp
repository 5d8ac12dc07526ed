#include "account/AccountSession.h"

#include <unistd.h>

#include "models/AccountFields.h"
#include "models/EmailAddress.h"
#include "models/JLPTLevel.h"
#include "runtime/BackgroundPool.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {

constexpr const char* kAccountSessionLog = "app-account";

// On the pool, before a sign-in is sent: the last sign-out's notice has ended, or its transfer's bound
// (and a moment more) has passed.
void afterSignOutNotice(const std::shared_future<void>& notice) {
    if (notice.valid()) notice.wait_for(AccountSession::kSignOutNoticeTimeout + std::chrono::seconds(1));
}

}  // namespace

AccountSession::AccountSession(std::shared_ptr<const VelmarinAPI> api, std::string deviceId, Changed changed)
    : api_(std::move(api)), deviceId_(std::move(deviceId)), changed_(std::move(changed)) {}

void AccountSession::setAuthError(std::optional<std::string> text) {
    if (text == authError_) return;
    authError_ = std::move(text);
    if (changed_) changed_(Change::authError);
}

void AccountSession::setUser(std::optional<UserDTO> user) {
    if (user == user_) return;
    user_ = std::move(user);
    if (changed_) changed_(Change::user);
}

std::string AccountSession::deviceName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Linux";
    return name;
}

std::optional<UserDTO> AccountSession::settle(APIResult<UserDTO> reply) {
    if (!reply) {
        setAuthError(reply.error().errorDescription());
        return std::nullopt;
    }
    setUser(std::move(*reply));
    return user_;
}

runtime::Task<std::optional<UserDTO>> AccountSession::login(std::string email, std::string password) {
    setAuthError(std::nullopt);
    if (!isEmailAddress(email)) {
        setAuthError(kBadEmailText);
        co_return std::nullopt;
    }
    auto request = runtime::onBackground(
        [api = api_, email, password, deviceId = deviceId_, name = deviceName(), notice = signOutNotice_] {
            afterSignOutNotice(notice);
            return api->login(email, password, deviceId, kDeviceType, name, kOsName);
        });
    auto reply = co_await request;
    co_return settle(std::move(reply));
}

runtime::Task<std::optional<UserDTO>> AccountSession::loginOAuth(std::string provider, std::string email,
                                                                 std::optional<std::string> name,
                                                                 std::optional<std::string> token,
                                                                 std::optional<std::string> avatarUrl) {
    setAuthError(std::nullopt);
    auto request = runtime::onBackground(
        [api = api_, provider, email, name, token, avatarUrl, deviceId = deviceId_, device = deviceName(),
         notice = signOutNotice_] {
            afterSignOutNotice(notice);
            return api->loginOAuth(provider, email, name, token, avatarUrl, deviceId, kDeviceType, device, kOsName);
        });
    auto reply = co_await request;
    co_return settle(std::move(reply));
}

// A registration asks for N5, whatever level is selected: the learner's level is theirs to choose
// after the first sign-in.
runtime::Task<std::optional<UserDTO>> AccountSession::registerAccount(std::string email, std::string password,
                                                                      std::string name) {
    setAuthError(std::nullopt);
    // An address without "@" would make an account no one can reach; nothing is sent.
    if (!isEmailAddress(email)) {
        setAuthError(kBadEmailText);
        co_return std::nullopt;
    }
    // A 2,000-character name would be printed across the settings and every section's header.
    if (auto problem = registrationFieldProblem(email, password, name)) {
        setAuthError(std::move(problem));
        co_return std::nullopt;
    }
    auto request = runtime::onBackground([api = api_, email, password, name] {
        return api->registerAccount(email, password, name, levelText(kDefaultJLPTLevel));
    });
    auto reply = co_await request;
    co_return settle(std::move(reply));
}

// The learner is signed out at once: a server that stopped answering (during a sync) would otherwise
// hold the settings screen for the request's whole minute. The server hears of it on the pool, within
// kSignOutNoticeTimeout, and a late answer changes nothing here.
runtime::Task<void> AccountSession::logout() {
    if (user_) {
        // The promise is kept or broken (a job the pool drops at the program's end) by the job.
        auto told = std::make_shared<std::promise<void>>();
        signOutNotice_ = told->get_future().share();
        runtime::BackgroundPool::shared().submit([client = VelmarinAPI(api_->base(), kSignOutNoticeTimeout),
                                                  email = user_->email, deviceId = deviceId_, told] {
            auto reply = client.logout(email, deviceId);
            if (!reply) Log::info(kAccountSessionLog, "sign-out not confirmed by the server: " + reply.error().errorDescription());
            told->set_value();
        });
    }
    setUser(std::nullopt);
    co_return;
}

}  // namespace velmarin
