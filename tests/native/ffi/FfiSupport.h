#pragma once
// Helpers for tests through the C interface: take an answer (copy, then release it as the contract
// says) and start each test with no vault held.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "TempFolder.h"
#include "ffi/VaultHandle.h"
#include "ffi/velmarin.h"

namespace velmarin::testing {

// Copies an answer and releases it once with velmarin_free_string.
inline std::string take(char* answer) {
    EXPECT_NE(answer, nullptr);
    std::string text = answer ? answer : "";
    velmarin_free_string(answer);
    return text;
}

inline void dropProcessVault() {
    auto& handle = native::get_vault();
    std::lock_guard guard{handle.lock};
    handle.vault.reset();
}

// A fresh vault file opened through velmarin_init_db.
class FfiVaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        dropProcessVault();
        ASSERT_EQ(take(velmarin_init_db(path().c_str())),
                  R"({"success":true,"data":"Database initialized successfully","error":null})");
    }
    void TearDown() override { dropProcessVault(); }
    std::string path() const { return (folder / "app/user_vault.sqlite").string(); }

    TempFolder folder;
};

}  // namespace velmarin::testing
