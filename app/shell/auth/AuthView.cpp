/*
 * Builds the sign-in screen: email login or registration, Apple and Google sign-in, and an email
 * sheet when Google is not configured. Every account operation goes through runAccountOperation,
 * which sets busy, runs the model's coroutine through the screen's lifetime and clears busy only
 * if the state still lives. Apple's answer arrives through a guarded callback, and handleApple
 * turns it into an OAuth login. Google goes through SocialAuth in signInWithGoogle or,
 * unconfigured, through the sheet and submitSheet. Failures go to the model's auth error, which
 * errorText shows under the form and in the sheet.
 */
#include "shell/auth/AuthView.h"

#include <cctype>

#include "appmodel/AppModel.h"
#include "runtime/Task.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"
#include "system/Trimming.h"
#include "system/signin/AppleSignIn.h"
#include "system/signin/GoogleSignIn.h"

namespace velmarin {

namespace {

using namespace ui;

// Runs an account operation the screen started, holding the model until it returns (its coroutine
// uses the model to the end); `busy` is cleared then, if the screen is still there, and `then` runs
// under the same condition.
void runAccountOperation(AuthView::State& s, AppModel& app, runtime::Task<void> operation,
                         std::function<void()> then = {}) {
    // Set before the work is spawned (run starts it only on the next main-actor turn), so the
    // buttons disabled by busy are off from this render on.
    s.busy = true;
    // The shared model pointer keeps the model alive while its coroutine runs, even after the
    // screen goes; the closure, with its busy reset and `then`, runs only if the state still
    // lives.
    s.run(app.shared_from_this(), std::move(operation), [&s, then = std::move(then)] {
        s.busy = false;
        if (then) then();
    });
}

// Google's sign-in and then the account's: both run to their end when the screen goes (the sign-in
// that ends it included).
runtime::Task<void> signInWithGoogle(std::shared_ptr<AppModel> model, platform::GoogleSignInClient& client) {
    auto signIn = SocialAuth::signInGoogle(client);
    // This coroutine never touches the screen's state, so it can finish after the screen has gone;
    // the screen learns of the outcome only through the model.
    auto result = co_await signIn;
    if (!result) {
        // A cancelled sign-in reports nothing; any other failure becomes the model's auth error,
        // and no account login is tried.
        if (result.error().kind != SocialAuthError::Kind::cancelled) model->setAuthError(result.error().errorDescription());
        co_return;
    }
    // The provider's fields are passed on unchanged; the login is awaited so that this task ends
    // only when the account operation has ended.
    auto login = model->loginOAuth(result->provider, result->email, result->name, result->identityToken, result->avatarUrl);
    co_await login;
}

void finishOAuth(AuthView::State& s, AppModel& app, const SocialCredential& credential) {
    runAccountOperation(s, app, app.loginOAuth(credential.provider, credential.email, credential.name,
                                          credential.identityToken, credential.avatarUrl));
}

void handleApple(AuthView::State& s, AppModel& app,
                 const tl::expected<platform::AuthorizationCredential, platform::AuthorizationError>& result) {
    if (!result) {
        // The learner's own cancel is silent; every other authorization error shows its localized
        // text.
        if (result.error().code == platform::AuthorizationError::canceled) return;
        app.setAuthError(result.error().localizedDescription);
        return;
    }
    // Only an Apple ID credential is used. Another credential kind, or one SocialAuth::credential
    // cannot turn into a credential, falls through to the message below.
    if (const auto* apple = std::get_if<platform::AppleIDCredential>(&*result)) {
        if (auto credential = SocialAuth::credential(*apple)) {
            finishOAuth(s, app, *credential);
            return;
        }
    }
    app.setAuthError(std::string("Không lấy được email từ Apple ID"));
}

void googleTap(AuthView::State& s, AppModel& app, platform::GoogleSignInClient& client) {
    // A tap while an operation runs does nothing, so two sign-ins never overlap.
    if (s.busy) return;
    // The previous error is cleared, so a message on screen always belongs to the latest attempt.
    app.setAuthError(std::nullopt);
    // Without Google configured, the email sheet stands in. Its fields are emptied and the sheet
    // is opened with the id "google", which body then passes on as the provider.
    if (!SocialAuth::googleConfigured()) {
        s.oauthEmail.clear();
        s.oauthName.clear();
        s.oauthSheet = AuthView::OAuthSheet{"google"};
        return;
    }
    runAccountOperation(s, app, signInWithGoogle(app.shared_from_this(), client));
}

void submitSheet(AuthView::State& s, AppModel& app, const std::string& provider) {
    const std::string email = normalizedSheetEmail(s.oauthEmail);
    const std::string name(platform::trimSpacesAndTabs(s.oauthName));
    // Plain copies are captured, because the closure runs from runAccountOperation's landing and
    // only while the state lives.
    AuthView::State* state = &s;
    std::shared_ptr<AppModel> model = app.shared_from_this();
    runAccountOperation(s, app, app.loginOAuth(provider, email, name.empty() ? std::nullopt : std::optional(name),
                                          std::nullopt, std::nullopt),
                        [state, model] {
                            // The sheet closes only when the login produced a user; after a
                            // failure it stays open and shows the error under its button.
                            if (model->user()) state->oauthSheet.reset();
                        });
}

void submit(AuthView::State& s, AppModel& app) {
    // The mode toggle picks the operation: registration sends the name as well, login only email
    // and password.
    if (s.isRegister) runAccountOperation(s, app, app.registerAccount(s.email, s.password, s.name));
    else runAccountOperation(s, app, app.login(s.email, s.password));
}

// Google's sign-in while it waits in the browser, presented over the screen as the platform's client
// presents its own: where to finish it, the consent page's address as a link to open in this browser or
// words to copy into another (one may not have opened, or opened elsewhere), and "Hủy", the learner's cancel, which closes the sign-in's port
// and clears busy as a cancelled sign-in does (dismissing the sheet cancels too). What it shows is the
// client's, not the screen's: a reloaded tab shows the same.
View googleWaiting(platform::GoogleSignInClient& google, const std::string& address) {
    // The address is shown as a link and as text, so it can be opened here or copied. The cancel
    // button reaches the client directly, which ends its wait and so hides this sheet.
    return NavigationStack(
        ScrollView({
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
                Text("Hãy hoàn tất đăng nhập Google trong trình duyệt").font(VLType::bodySemibold).foregroundStyle(VLColor::ink),
                Text("Nếu trình duyệt chưa mở trang đăng nhập, hãy mở hoặc sao chép địa chỉ này:")
                    .font(VLType::caption)
                    .foregroundStyle(VLColor::inkSubtle),
                Link(address, address).font(VLType::caption).accessibilityIdentifier("google-consent-address"),
            })
                .padding(24)
                .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                .accessibilityIdentifier("google-waiting"),
        })
            .navigationTitle("Đăng nhập bằng Google")
            .toolbar({Button("Hủy", [&google] { google.cancel(); }).accessibilityIdentifier("google-cancel")}));
}

View errorText(AppModel& app) {
    const auto& error = app.authError();
    // When shows the text only while an error is set; value_or only supplies a value for the unset
    // case, where nothing is drawn.
    return When(error.has_value(), Text(error.value_or(""))
                                       .font(VLType::caption)
                                       .foregroundStyle(VLColor::sakura)
                                       .accessibilityAddTraits(AccessibilityTraits::isAlert)
                                       .accessibilityIdentifier("auth-error"));
}

}  // namespace

std::string normalizedSheetEmail(const std::string& typed) {
    std::string email(platform::trimSpacesAndTabs(typed));
    // Letters of other scripts stay as typed: addresses are ASCII in practice.
    for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return email;
}

View AuthView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // Both values are read once per render: the provider is empty and the sheet content is
    // EmptyView whenever no sheet is requested.
    const bool sheetShown = s.oauthSheet.has_value();
    const std::string provider = sheetShown ? s.oauthSheet->id : std::string();
    return VStack({.spacing = VLSpacing::lg}, {
        Spacer(),
        header(),
        form(s, app),
        Spacer(),
    })
        .padding(24)
        .sheet(Binding<bool>{[&s] { return s.oauthSheet.has_value(); },
                             [&s](bool shown) { if (!shown) s.oauthSheet.reset(); }},
               sheetShown ? oauthEmailSheet(s, app, provider) : EmptyView(), {PresentationDetent::medium});
}

View AuthView::header() const {
    return VStack({.spacing = VLSpacing::sm}, {
        Text("道").font(Font::system(72, Weight::medium)).foregroundStyle(VLColor::seal).accessibilityHidden(true),
        Text("Velmarin").font(VLType::headline).foregroundStyle(VLColor::ink),
        Text("Con đường tôi luyện tiếng Nhật").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
    });
}

View AuthView::form(State& s, AppModel& app) const {
    // Busy outranks the mode, so the title shows progress whatever the mode.
    const std::string submitTitle = s.busy ? "Đang xử lý…" : s.isRegister ? "Tạo tài khoản" : "Đăng nhập";
    auto line = [] { return Fill(Rectangle(), VLColor::inkSubtle.opacity(0.4)).frame({.height = 1, .maxWidth = infinity}); };
    // The providers' buttons stand where the window has the providers (the program always does).
    platform::AppleSignIn* apple = environmentIf<platform::AppleSignIn>();
    // A provider missing from the environment yields a null pointer, and its button is left out of
    // the form below.
    platform::GoogleSignInClient* google = environmentIf<platform::GoogleSignInClient>();
    // Read once for the sheet's content; the sheet's own binding asks the client again, and its
    // setter calls cancel when the sheet is swiped away.
    const std::optional<std::string> waiting = google ? google->waitingAddress() : std::nullopt;
    // The Google button and the submit button both honour busy, and the submit also needs a
    // non-empty email and password; onSubmit checks the same three conditions itself.
    return VStack({.spacing = VLSpacing::md}, {
        When(apple != nullptr, appleButton(s, app, apple)),
        When(google != nullptr, socialButton("G", "", "Tiếp tục với Google", [&s, &app, google] { googleTap(s, app, *google); })
                                    .disabled(s.busy)
                                    .accessibilityIdentifier("google-sign-in")),
        HStack({.spacing = VLSpacing::sm}, {
            line(),
            Text("hoặc bằng email").font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
            line(),
        }),
        When(s.isRegister, TextField("Tên hiển thị", bind(s.name)).accessibilityIdentifier("auth-name")),
        TextField("Email", bind(s.email)).accessibilityIdentifier("auth-email"),
        SecureField("Mật khẩu", bind(s.password)).accessibilityIdentifier("auth-password"),
        errorText(app),
        Button(Text(submitTitle)
                   .font(VLType::bodySemibold)
                   .frame({.maxWidth = infinity})
                   .padding(Edges::vertical, 8),
               [&s, &app] { submit(s, app); })
            .modifier(vlPrimaryButton())
            .disabled(s.busy || s.email.empty() || s.password.empty())
            .accessibilityIdentifier("auth-submit"),
        Button(Text(s.isRegister ? "Đã có tài khoản? Đăng nhập" : "Chưa có tài khoản? Đăng ký")
                   .font(VLType::caption)
                   .foregroundStyle(VLColor::action),
               [&s] { s.isRegister = !s.isRegister; })
            .buttonStyle(BuiltinButtonStyle::plain)
            .accessibilityIdentifier("auth-mode"),
    })
        .onSubmit([&s, &app] {
            // Return in a field signs in (or registers) when the button could.
            if (!s.busy && !s.email.empty() && !s.password.empty()) submit(s, app);
        })
        .frameMaxWidth(340)
        .sheet(Binding<bool>{[google] { return google && google->waitingAddress().has_value(); },
                             [google](bool shown) { if (!shown && google) google->cancel(); }},
               waiting ? googleWaiting(*google, *waiting) : EmptyView(), {PresentationDetent::medium});
}

View AuthView::appleButton(State& s, AppModel& app, platform::AppleSignIn* provider) const {
    // The system's button, white style, "continue" label.
    return Button(HStack({.spacing = VLSpacing::sm}, {
                      Text("Tiếp tục với Apple").font(Font::system(17, Weight::semibold)).foregroundStyle(Color::black()),
                  })
                      .frame({.height = 46, .maxWidth = infinity})
                      .background(Color::white()),
                  [&s, &app, provider] {
                      // Email and full name are asked for; the answer goes through guarded, so an
                      // answer that arrives after the screen is gone is dropped. The model is held
                      // by a shared pointer for handleApple.
                      provider->authorize({platform::AppleIDScope::email, platform::AppleIDScope::fullName},
                                          s.guarded([&s, model = app.shared_from_this()](const auto& result) {
                                              handleApple(s, *model, result);
                                          }));
                  })
        .buttonStyle(BuiltinButtonStyle::plain)
        .clipShape(RoundedRectangle(VLRadius::control))
        .accessibilityLabel("Tiếp tục với Apple")
        .accessibilityIdentifier("apple-sign-in")
        .disabled(s.busy);
}

View AuthView::socialButton(const std::string& mark, const std::string& symbol, const std::string& label,
                            std::function<void()> action) {
    // A non-empty mark wins and is drawn as text; the symbol image is used only when the mark is
    // empty. The Google button passes "G" with an empty symbol.
    View glyph = !mark.empty()
                     ? Text(mark).font(Font::system(18, Weight::bold, FontDesign::rounded)).foregroundStyle(Color::rgb(0.26, 0.52, 0.96))
                     : Image(symbol).font(Font::system(17, Weight::semibold)).foregroundStyle(Color::black());
    // The provider's mark is its logo, drawn in its own colour; the label names the provider.
    glyph.accessibilityHidden(true);
    return Button(HStack({.spacing = VLSpacing::sm}, {
                      glyph,
                      Text(label).font(VLType::bodySemibold).foregroundStyle(VLColor::sumi),
                  })
                      .frame({.maxWidth = infinity, .minHeight = 46})
                      .background(Color::white())
                      .clipShape(RoundedRectangle(VLRadius::control)),
                  std::move(action))
        .buttonStyle(BuiltinButtonStyle::plain);
}

// Continue is enabled only while no operation runs and the email contains an '@'. "Đóng" clears
// oauthSheet, and with it the sheet, without cancelling a login already under way. The provider is
// used only for submitSheet; the title is Google's whatever the provider.
View AuthView::oauthEmailSheet(State& s, AppModel& app, const std::string& provider) const {
    return NavigationStack(
        VStack({.spacing = VLSpacing::lg}, {
            VStack({.spacing = VLSpacing::sm}, {
                TextField("Địa chỉ Gmail", bind(s.oauthEmail)).accessibilityIdentifier("oauth-email"),
                TextField("Tên hiển thị (tuỳ chọn)", bind(s.oauthName)).accessibilityIdentifier("oauth-name"),
            }),
            Text("Velmarin hỗ trợ đồng bộ đồng thời 4 nền tảng. Không cần mật khẩu khi đăng nhập bằng " +
                 std::string("Google") + ".")
                .font(VLType::caption)
                .foregroundStyle(VLColor::inkSubtle)
                .multilineTextAlignment(TextAlignment::center),
            Button(Text("Tiếp tục")
                       .font(VLType::bodySemibold)
                       .frame({.maxWidth = infinity})
                       .padding(Edges::vertical, 8),
                   [&s, &app, provider] { submitSheet(s, app, provider); })
                .modifier(vlPrimaryButton())
                .disabled(s.busy || s.oauthEmail.find('@') == std::string::npos)
                .accessibilityIdentifier("oauth-continue"),
            errorText(app),
        })
            .padding(24)
            .navigationTitle("Đăng nhập bằng Google")
            .toolbar({Button("Đóng", [&s] { s.oauthSheet.reset(); }).accessibilityIdentifier("oauth-close")}));
}

}  // namespace velmarin
