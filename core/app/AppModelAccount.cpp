// AppModel: signing in with a password or a provider, registering and signing out.
#include "app/AppModel.h"

#include <unistd.h>

#include "ai/ExplainService.h"
#include "app/AccountFolder.h"
#include "models/AccountFields.h"
#include "models/EmailAddress.h"
#include "models/JLPTLevel.h"
#include "passive/SignedInAccount.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {
constexpr const char* kLogCategory = "app-account";
}  // namespace

// What the platform calls the device's name; here the machine's host name.
std::string AppModel::deviceName() const {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Linux";
    return name;
}

runtime::Task<void> AppModel::login(std::string email, std::string password) {
    assign(authError_, std::optional<std::string>(), Property::authError);
    if (!isEmailAddress(email)) {
        assign(authError_, std::optional<std::string>(kBadEmailText), Property::authError);
        co_return;
    }
    auto request = runtime::onBackground(
        [api = api_, email, password, deviceId = deviceId_, name = deviceName()] {
            return api->login(email, password, deviceId, kDeviceType, name, kOsName);
        });
    auto reply = co_await request;
    auto signingIn = signIn(std::move(reply), std::move(email));
    co_await signingIn;
}

runtime::Task<void> AppModel::loginOAuth(std::string provider, std::string email, std::optional<std::string> name,
                                         std::optional<std::string> token, std::optional<std::string> avatarUrl) {
    assign(authError_, std::optional<std::string>(), Property::authError);
    auto request = runtime::onBackground(
        [api = api_, provider, email, name, token, avatarUrl, deviceId = deviceId_, device = deviceName()] {
            return api->loginOAuth(provider, email, name, token, avatarUrl, deviceId, kDeviceType, device, kOsName);
        });
    auto reply = co_await request;
    auto signingIn = signIn(std::move(reply), std::move(email));
    co_await signingIn;
}

// A registration always asks for N5, whatever level is selected, and sends no device fields; the new
// learner is then signed in exactly as by a sign-in, so what they save from the first minute syncs.
runtime::Task<void> AppModel::registerAccount(std::string email, std::string password, std::string name) {
    assign(authError_, std::optional<std::string>(), Property::authError);
    // An address without "@" would make an account no one can reach; nothing is sent.
    if (!isEmailAddress(email)) {
        assign(authError_, std::optional<std::string>(kBadEmailText), Property::authError);
        co_return;
    }
    // A 2,000-character name would be printed across the settings and every section's header.
    if (auto problem = registrationFieldProblem(email, password, name)) {
        assign(authError_, std::move(problem), Property::authError);
        co_return;
    }
    auto request = runtime::onBackground(
        [api = api_, email, password, name] { return api->registerAccount(email, password, name, levelText(kDefaultJLPTLevel)); });
    auto reply = co_await request;
    auto signingIn = signIn(std::move(reply), std::move(email));
    co_await signingIn;
}

runtime::Task<void> AppModel::signIn(APIResult<UserDTO> reply, std::string email) {
    if (!reply) {
        assign(authError_, std::optional<std::string>(reply.error().errorDescription()), Property::authError);
        co_return;
    }
    assign(user_, std::optional<UserDTO>(std::move(*reply)), Property::user);
    defaults_->setString(kEmailKey, email);  // exactly as typed
    // The folder goes by the e-mail as typed, like the last sign-in kept above (accountFolder ignores
    // case and blanks), so the next start opens the folder this sign-in does.
    if (const auto folder = accountFolder(email); folder != studyFolder_) {
        openStudyData(folder);
        if (!dueQueue_.cards.empty()) {  // the cards and memories of the learner before are not this one's
            setDueQueue(DueQueue{});
            callDeckChanged(dueQueue_.cards);
        }
        assign(isOfflineDeck_, false, Property::isOfflineDeck);
        auto loading = loadStores();
        co_await loading;
    }
    SignedInAccount::write(accountTag(studyFolder_));
    auto exchange = syncNow();
    co_await exchange;
    auto binding = updateExplainCloud();
    co_await binding;
}

runtime::Task<void> AppModel::logout() {
    if (user_) {
        auto signOut = runtime::onBackground(
            [api = api_, email = user_->email, deviceId = deviceId_] { return api->logout(email, deviceId); });
        auto reply = co_await signOut;
        if (!reply) Log::info(kLogCategory, "sign-out not confirmed by the server: " + reply.error().errorDescription());
    }
    assign(user_, std::optional<UserDTO>(), Property::user);
    SignedInAccount::write(std::nullopt);
    auto cloudCleared = runtime::onBackground(
        [explain = explain_, lang = glossLang_] { explain->setCloud(nullptr, std::nullopt, std::nullopt, lang); });
    co_await cloudCleared;
}

}  // namespace velmarin
