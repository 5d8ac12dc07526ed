#pragma once
// Accounts: the local study server's accounts, kept in one JSON file (accounts.json in its data
// folder) and rewritten atomically after every change. Passwords are stored as salted
// PBKDF2-HMAC-SHA256 hashes, never as text. A provider sign-in (a body with "provider") signs the
// e-mail in and creates its account on first use; the identity token is not verified (a development
// server has no provider to ask). "last_login" answers the previous sign-in.
// Thread safety: every call locks; any thread.

#include <filesystem>
#include <mutex>

#include "Reply.h"
#include "runtime/Clock.h"

namespace velmarin::studyserver {

class Accounts {
public:
    explicit Accounts(std::filesystem::path file);

    Reply registerUser(const Json& body, runtime::WallTime now);
    Reply login(const Json& body, runtime::WallTime now);
    Reply logout(const Json& body);

private:
    Json* findUser(const std::string& email);
    Reply signIn(Json& user, const Json& body, runtime::WallTime now);
    void save();

    const std::filesystem::path file_;
    std::mutex mutex_;
    Json state_;  // Guarded by mutex_: {"next_id": n, "users": [...]}
};

// The user record as the client reads it (no hash, no devices).
Json publicUser(const Json& user);

}  // namespace velmarin::studyserver
