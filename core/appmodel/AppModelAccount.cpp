// AppModel: what a sign-in opens and a sign-out leaves (the account session signs in and out).
#include "appmodel/AppModel.h"

#include "ai/ExplainService.h"
#include "appmodel/AccountFolder.h"
#include "passive/SignedInAccount.h"

namespace velmarin {

runtime::Task<void> AppModel::login(std::string email, std::string password) {
    auto signingIn = account_.login(email, std::move(password));
    const auto user = co_await signingIn;
    if (!user) co_return;
    auto opening = openSignedIn(std::move(email));
    co_await opening;
}

runtime::Task<void> AppModel::loginOAuth(std::string provider, std::string email, std::optional<std::string> name,
                                         std::optional<std::string> token, std::optional<std::string> avatarUrl) {
    auto signingIn =
        account_.loginOAuth(std::move(provider), email, std::move(name), std::move(token), std::move(avatarUrl));
    const auto user = co_await signingIn;
    if (!user) co_return;
    auto opening = openSignedIn(std::move(email));
    co_await opening;
}

// The new learner is signed in exactly as by a sign-in, so what they save from the first minute syncs.
runtime::Task<void> AppModel::registerAccount(std::string email, std::string password, std::string name) {
    auto registering = account_.registerAccount(email, std::move(password), std::move(name));
    const auto user = co_await registering;
    if (!user) co_return;
    auto opening = openSignedIn(std::move(email));
    co_await opening;
}

runtime::Task<void> AppModel::openSignedIn(std::string email) {
    defaults_->setString(kEmailKey, email);  // exactly as typed
    // The folder goes by the e-mail as typed, like the last sign-in kept above (accountFolder ignores
    // case and blanks), so the next start opens the folder this sign-in does.
    const auto folder = accountFolder(email);
    // The account's session from here: the damage of its data, found before or as it opens, is told to it.
    damageNotices_.setAudience(accountTag(folder));
    publishNotices();
    if (folder != studyFolder_) {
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
    // Ratings given while the application was closed, or before this sign-in, are the account's to
    // send with this exchange, and their cards must not be dealt again as new.
    drainWidgetReviews();
    auto exchange = syncNow();
    co_await exchange;
    auto binding = updateExplainCloud();
    co_await binding;
}

runtime::Task<void> AppModel::logout() {
    auto signingOut = account_.logout();
    co_await signingOut;
    SignedInAccount::write(std::nullopt);
    auto cloudCleared = runtime::onBackground(
        [explain = explain_, lang = settings_.glossLang()] { explain->setCloud(nullptr, std::nullopt, std::nullopt, lang); });
    co_await cloudCleared;
}

}  // namespace velmarin
