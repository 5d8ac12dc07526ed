#pragma once
// AuthView: the sign-in screen, shown instead of the sections while nobody is signed in. Three ways
// in: Sign in with Apple, a Google account, and e-mail with a password (sign in or create an
// account). When Google sign-in is not configured, the Google button opens an e-mail sheet that
// signs in as a Google user with the typed address. The screen calls the model's account
// operations, shows AppModel::authError and is busy while an operation it started runs; a
// successful sign-in sets the model's user and the root view replaces the screen. The providers are
// the environment's (platform::AppleSignIn, platform::GoogleSignInClient); a provider's button stands
// only where the window has it. While the Google client waits on the learner in the browser, a sheet over
// the screen says to finish there, shows the consent page's address to open or copy, and offers
// "Hủy" (the client's cancel, as dismissing the sheet is); that state is the client's, so every render (a
// reloaded tab's too) shows it alike.
// Thread safety: main actor only. Tasks started here outlive the screen (a sign-in ends it): their
// results land through ScreenLifetime, only while the screen lives.

#include <memory>
#include <optional>
#include <string>

#include "shell/auth/SocialAuth.h"
#include "ui/Views.h"
#include "shell/ScreenLifetime.h"

namespace velmarin {

class AppModel;

struct AuthView {
    struct OAuthSheet {
        std::string id;  // the provider's name, also its identity
        friend bool operator==(const OAuthSheet&, const OAuthSheet&) = default;
    };

    struct State : ScreenLifetime {
        bool isRegister = false;
        std::string email, password, name;
        bool busy = false;
        std::optional<OAuthSheet> oauthSheet;
        std::string oauthEmail, oauthName;
    };

    ui::View body(State& s) const;

private:
    ui::View header() const;
    ui::View form(State& s, AppModel& app) const;
    ui::View appleButton(State& s, AppModel& app, platform::AppleSignIn* provider) const;
    ui::View oauthEmailSheet(State& s, AppModel& app, const std::string& provider) const;
    static ui::View socialButton(const std::string& mark, const std::string& symbol, const std::string& label,
                                 std::function<void()> action);
};

// The e-mail typed in the sheet as it is sent: spaces (any Unicode space separator) and tabs cut from
// both ends, ASCII letters lower-cased.
std::string normalizedSheetEmail(const std::string& typed);

}  // namespace velmarin
