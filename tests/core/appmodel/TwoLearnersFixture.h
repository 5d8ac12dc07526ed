#pragma once
// TwoLearnersFixture: an AppModelFixture whose local study server knows two learners, A and B, each
// with the same password, and a sign-in that waits until the model has settled.

#include "AppModelFixture.h"
#include "api/VelmarinAPI.h"

namespace velmarin::testing {

class TwoLearnersFixture : public AppModelFixture {
protected:
    static inline const std::string kA = "an@example.vn";
    static inline const std::string kB = "binh@example.vn";
    static inline const std::string kPassword = "matkhau-1";

    void SetUp() override {
        startServer();
        ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount(kA, kPassword, "An", "N5"));
        ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount(kB, kPassword, "Bình", "N5"));
    }
    void signIn(const std::string& email) {
        runTask(runtime, model->login(email, kPassword));
        ASSERT_TRUE(model->isLoggedIn()) << model->authError().value_or("");
        settle();
    }
};

}  // namespace velmarin::testing
