// The sign-in screen while Google's sign-in waits in the browser, and each way out of the wait: the
// learner's "Hủy" or the sheet dismissed, the five-minute timeout, and the window going with its client
// (the program at a stop signal). A sheet says to finish in the browser and shows the consent page's
// address as a link to open or words to copy, a new screen (a reloaded tab) shows the same, and every
// way out clears busy on a screen that still lives and lets go of the model the screen's task held.
// Under the sanitizers a task left suspended (the model leaked) or a write into a gone screen's state
// fails.
#include "shell/auth/AuthView.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ShellFixture.h"
#include "StandInProvider.h"
#include "system/signin/AppleSignIn.h"
#include "system/signin/LoopbackGoogleSignIn.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

class GoogleSignInWait : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setenv(platform::GoogleSignInClient::kClientIdentifierKey, StandInProvider::kClientId, 1);
    }
    void TearDown() override {
        unsetenv(platform::GoogleSignInClient::kClientIdentifierKey);
        ShellFixture::TearDown();
    }
    std::unique_ptr<ui::Inspector> screen(const std::shared_ptr<platform::GoogleSignInClient>& google) {
        auto shown = show<AuthView>({}, platform::makeUnavailableAppleSignIn(), google);
        shown->render();
        return shown;
    }
    static std::string submitTitle(ui::Inspector& ui) { return ui.texts(ui.findId("auth-submit")).at(0); }

    StandInProvider provider;
};

TEST_F(GoogleSignInWait, TheWaitShowsWhereToFinishAndEveryWayOutEndsIt) {
    enum class Way { cancel, dismiss, timeout, windowGoes };
    const long alone = model.use_count();
    for (Way way : {Way::cancel, Way::dismiss, Way::timeout, Way::windowGoes}) {
        SCOPED_TRACE(way == Way::cancel ? "Hủy" : way == Way::dismiss ? "dismissed" : way == Way::timeout ? "timeout" : "the window goes");
        std::string opened;
        auto client = std::make_shared<platform::LoopbackGoogleSignInClient>(provider.config(),
                                                                            [&](const std::string& url) { opened = url; });
        auto ui = screen(client);
        EXPECT_FALSE(ui->hasId("google-waiting"));
        ui->tapId("google-sign-in");
        runtime.runUntilIdle();
        ui->render();
        ASSERT_FALSE(opened.empty());
        ASSERT_TRUE(ui->hasId("google-waiting"));
        EXPECT_TRUE(ui->hasText("Hãy hoàn tất đăng nhập Google trong trình duyệt"));
        EXPECT_EQ(ui->texts(ui->findId("google-consent-address")).at(0), opened);
        EXPECT_EQ(ui->findId("google-consent-address").as<ui::LinkData>().destination, opened) << "a link that opens it";
        EXPECT_EQ(submitTitle(*ui), "Đang xử lý…");
        EXPECT_FALSE(ui->isEnabled(ui->findId("google-sign-in")));
        {
            auto reloaded = screen(client);
            EXPECT_EQ(reloaded->texts(reloaded->findId("google-consent-address")).at(0), opened)
                << "the wait is the client's, not one screen's";
        }

        switch (way) {
            case Way::cancel: ui->tapId("google-cancel"); break;
            case Way::dismiss: ASSERT_TRUE(ui->tapBackdrop()); break;
            case Way::timeout: runtime.advance(300s); break;
            case Way::windowGoes:
                ui.reset();
                client.reset();
                break;
        }
        runtime.runUntilIdle();
        if (ui) {
            ui->render();
            EXPECT_FALSE(ui->hasId("google-waiting"));
            EXPECT_EQ(submitTitle(*ui), "Đăng nhập");
            EXPECT_TRUE(ui->isEnabled(ui->findId("google-sign-in")));
            if (way != Way::timeout) EXPECT_EQ(model->authError(), std::nullopt) << "a cancel shows nothing";
            else EXPECT_EQ(model->authError(), std::string(platform::kGoogleTimeoutText));
            EXPECT_EQ(client->waitingAddress(), std::nullopt);
        }
        ui.reset();
        client.reset();
        runtime.runUntilIdle();
        EXPECT_EQ(model.use_count(), alone) << "the screen's task has ended and let go of the model";
        model->setAuthError(std::nullopt);
    }
}

}  // namespace
}  // namespace velmarin::testing
