#pragma once
// Accounts: the local study server's accounts and their signed-in devices, in the server's database.
// Passwords are stored as salted PBKDF2-HMAC-SHA256 hashes with their round count, never as text; a
// password hashed with fewer rounds than the server's current count is hashed again when its owner
// signs in. A provider sign-in (a body with "provider") signs the e-mail in and creates its account on
// first use; the identity token is not verified (a development server has no provider to ask).
// "last_login" answers the previous sign-in. A change the database cannot store answers 5xx.
// Thread safety: any thread; passwords are hashed outside any transaction.

#include <cstdint>

#include "Database.h"
#include "Reply.h"
#include "runtime/Clock.h"

namespace velmarin::studyserver {

class Accounts {
public:
    Accounts(Database& database, std::int64_t passwordRounds);

    Reply registerUser(const Json& body, runtime::WallTime now);
    Reply login(const Json& body, runtime::WallTime now);
    Reply logout(const Json& body);

private:
    Database& database_;
    const std::int64_t passwordRounds_;
};

}  // namespace velmarin::studyserver
