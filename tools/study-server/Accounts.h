#pragma once
// Accounts: the local study server's accounts and their signed-in devices, in the server's database.
// Passwords are stored as salted PBKDF2-HMAC-SHA256 hashes with their round count, never as text; a
// password hashed with fewer rounds than the server's current count is hashed again when its owner
// signs in. A provider sign-in (a body with "provider") signs the e-mail in and creates its account on
// first use; the identity token is not verified (a development server has no provider to ask).
// "last_login" answers the previous sign-in. A change the database cannot store answers 5xx.
// Hashing is bounded (HashingGate: past it, 503 with Retry-After) and guessing slowed (LoginThrottle:
// 429 with Retry-After). A device that has signed in to an account with its password before (its id is
// remembered for the account at every password sign-in, and kept when it signs out; a provider sign-in,
// whose token no one checks here, remembers none) logs in to that account through the account's own
// lane (AccountLanes) and is throttled on its own failures only, so a flood of others' logins, on the
// owner's e-mail or on accounts of their own, can neither turn the owner's device away (it waits its lane's turn) nor shut the owner out. A failed login costs one hash whether or not the e-mail has an account (an
// unknown e-mail, or one without a password, is checked against a fixed record of the same rounds), so
// the answer's time does not tell which accounts exist.
// Thread safety: any thread; passwords are hashed outside any transaction.

#include <cstdint>
#include <string>

#include "AccountLanes.h"
#include "Database.h"
#include "HashingGate.h"
#include "LoginThrottle.h"
#include "Passwords.h"
#include "Reply.h"
#include "runtime/Clock.h"

namespace velmarin::studyserver {

struct LoginLimits {
    std::size_t hashingSlots = 2;  // hashes at once: a quarter of a small machine's cores
    std::size_t hashingQueue = 4;  // callers waiting for a slot
    // The lanes of devices that have signed in to the account they log in to: each owner's share.
    AccountLanes::Limits knownDevices{};
    LoginThrottle::Limits throttle{};
};

class Accounts {
public:
    Accounts(Database& database, std::int64_t passwordRounds, LoginLimits limits = {});

    Reply registerUser(const Json& body, runtime::WallTime now);
    // `client`: the caller's address, under which its failures are counted.
    Reply login(const Json& body, runtime::WallTime now, const std::string& client);
    Reply logout(const Json& body);

private:
    Reply passwordLogin(const Json& body, const std::string& email, runtime::WallTime now, const std::string& client);

    Database& database_;
    const std::int64_t passwordRounds_;
    const PasswordHash decoy_;  // matches no password; checked for accounts that do not exist
    HashingGate gate_;
    AccountLanes knownDevices_;
    LoginThrottle throttle_;
};

}  // namespace velmarin::studyserver
