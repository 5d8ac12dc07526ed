/*
 * Registers, signs in and signs out accounts stored in SQLite through the Database's read and
 * write callbacks. Registration and password sign-in spend a password hash inside a bounded gate:
 * unknown devices share gate_, while devices that already signed in with a password use
 * knownDevices_, one lane per e-mail. A password sign-in asks the throttle first, then looks up
 * the account and verifies it inside the gate, then records the sign-in in a separate write.
 * Provider sign-in checks no secret and creates the account on first use.
 */
#include "Accounts.h"

#include <optional>

#include <sqlite3.h>

#include "Passwords.h"
#include "SqlStatement.h"
#include "models/EmailAddress.h"
#include "system/DateCoding.h"
#include "system/Log.h"

namespace velmarin::studyserver {

namespace {

// A required string of the request, or nullopt when missing or not a string.
std::optional<std::string> text(const Json& body, const char* key) {
    // A key that is present but holds a number, null or object reads as missing, the same as an
    // absent key.
    auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An address with a control byte (a NUL, a line break) names no mailbox and would cut or split where it
// is stored or logged.
const char* kWrongPassword = "Sai email hoặc mật khẩu";
const char* kBusy = "Máy chủ đang bận — hãy thử lại sau giây lát";

std::string stamp(runtime::WallTime now) { return platform::formatIso8601(now, platform::Fraction::without); }

// One row of the users table.
struct User {
    std::int64_t id = 0;
    std::string email, name, targetLevel, provider;
    std::optional<std::string> avatarUrl, createdAt, lastLogin, themePref;
    // Set only when the row has a password hash; provider accounts have none.
    std::optional<PasswordHash> password;
};

// These positions are the column indexes readUser reads, 0 to 11, so reordering one needs the
// other.
constexpr const char* kUserColumns =
    "id, email, name, target_level, provider, avatar_url, created_at, last_login, theme_pref, password_salt, "
    "password_hash, password_rounds";

// Copies the current row of a stepped statement into a User and returns the first column error it
// meets.
Expected<User> readUser(const SqlStatement& row) {
    User user;
    auto id = row.integer(0);
    if (!id) return tl::unexpected(id.error());
    user.id = *id;
    const std::pair<int, std::string*> required[] = {{1, &user.email}, {2, &user.name}, {3, &user.targetLevel}, {4, &user.provider}};
    for (auto [column, field] : required) {
        auto value = row.text(column);
        if (!value) return tl::unexpected(value.error());
        *field = std::move(*value);
    }
    const std::pair<int, std::optional<std::string>*> optional[] = {
        {5, &user.avatarUrl}, {6, &user.createdAt}, {7, &user.lastLogin}, {8, &user.themePref}};
    for (auto [column, field] : optional) {
        auto value = row.optionalText(column);
        if (!value) return tl::unexpected(value.error());
        *field = std::move(*value);
    }
    auto salt = row.optionalText(9);
    if (!salt) return tl::unexpected(salt.error());
    auto hash = row.optionalText(10);
    if (!hash) return tl::unexpected(hash.error());
    auto rounds = row.optionalInteger(11);
    if (!rounds) return tl::unexpected(rounds.error());
    // The hash column alone decides whether a password exists. A null salt reads as an empty
    // string and null rounds read as kLegacyPasswordRounds, so older rows still verify and
    // passwordLogin can rehash them.
    if (*hash) user.password = PasswordHash{salt->value_or(""), **hash, rounds->value_or(kLegacyPasswordRounds)};
    return user;
}

// Three outcomes: an error when prepare or step fails, an empty optional when no row has this
// e-mail, or the user.
Expected<std::optional<User>> findUser(sqlite3* db, const std::string& email) {
    auto query = SqlStatement::prepare(db, std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ?1");
    if (!query) return tl::unexpected(query.error());
    query->bind(1, email);
    auto row = query->step();
    if (!row) return tl::unexpected(row.error());
    if (!*row) return std::optional<User>{};
    return readUser(*query).map([](User user) { return std::optional<User>(std::move(user)); });
}

// The user record as the client reads it (no hash, no devices).
Json publicUser(const User& user) {
    Json out = {{"id", user.id},
                {"email", user.email},
                {"name", user.name},
                {"target_level", user.targetLevel},
                {"provider", user.provider}};
    if (user.avatarUrl) out["avatar_url"] = *user.avatarUrl;
    if (user.createdAt) out["created_at"] = *user.createdAt;
    if (user.lastLogin) out["last_login"] = *user.lastLogin;
    if (user.themePref) out["theme_pref"] = *user.themePref;
    return out;
}

// Inserts a new account; answers false when the e-mail has one already. Sets user.id.
Expected<bool> insertUser(sqlite3* db, User& user) {
    // OR IGNORE makes a row the table refuses end with no change instead of an error, and the
    // changes() check turns that into false.
    auto insert = SqlStatement::prepare(db,
                                     "INSERT OR IGNORE INTO users (email, name, target_level, provider, avatar_url, "
                                     "created_at, password_salt, password_hash, password_rounds) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!insert) return tl::unexpected(insert.error());
    insert->bind(1, user.email).bind(2, user.name).bind(3, user.targetLevel).bind(4, user.provider);
    insert->bind(5, user.avatarUrl).bind(6, user.createdAt);
    if (user.password) {
        insert->bind(7, user.password->salt).bind(8, user.password->hash).bind(9, user.password->rounds);
    } else {
        // Accounts without a password, such as those made by provider sign-in, store null in all
        // three password columns.
        insert->bindNull(7).bindNull(8).bindNull(9);
    }
    auto done = insert->step();
    if (!done) return tl::unexpected(done.error());
    if (insert->changes() != 1) return false;
    user.id = sqlite3_last_insert_rowid(db);
    return true;
}

// Whether the device has signed in to the account of this e-mail before. An empty id names no device.
Expected<bool> knownDevice(sqlite3* db, const std::string& email, const std::string& deviceId) {
    if (deviceId.empty()) return false;
    auto query = SqlStatement::prepare(db,
                                    "SELECT 1 FROM known_devices WHERE device_id = ?2 AND "
                                    "user_id = (SELECT id FROM users WHERE email = ?1)");
    if (!query) return tl::unexpected(query.error());
    query->bind(1, email).bind(2, deviceId);
    // True when the step finds a row, so an unknown e-mail and an unrecorded device both answer
    // false.
    return query->step();
}

// How a sign-in proved who it is: a password, or a provider's token (not checked by this server).
enum class Proof { password, provider };

// Records a sign-in: the time, the device (replacing its earlier record) and, when given, a password
// hashed again with the current rounds. A password sign-in also adds the device to the account's known
// devices, which signing out does not forget; a provider's unchecked token proves nothing to remember.
Expected<void> recordSignIn(sqlite3* db, const User& user, const Json& body, runtime::WallTime now, Proof proof,
                            const std::optional<PasswordHash>& rehashed) {
    // Both statement texts use parameters 1 and 2; the rehash text adds 3 to 5, which are bound
    // only when rehashed is set.
    auto update = SqlStatement::prepare(db, rehashed ? "UPDATE users SET last_login = ?1, password_salt = ?3, "
                                                    "password_hash = ?4, password_rounds = ?5 WHERE id = ?2"
                                                  : "UPDATE users SET last_login = ?1 WHERE id = ?2");
    if (!update) return tl::unexpected(update.error());
    update->bind(1, stamp(now)).bind(2, user.id);
    if (rehashed) update->bind(3, rehashed->salt).bind(4, rehashed->hash).bind(5, rehashed->rounds);
    if (auto done = update->step(); !done) return tl::unexpected(done.error());
    auto device = SqlStatement::prepare(db,
                                     "INSERT OR REPLACE INTO devices (user_id, device_id, device_type, device_name, "
                                     "os_name) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!device) return tl::unexpected(device.error());
    // A body without device_id is recorded under an empty device id.
    device->bind(1, user.id).bind(2, text(body, "device_id").value_or(""));
    device->bind(3, text(body, "device_type")).bind(4, text(body, "device_name")).bind(5, text(body, "os_name"));
    if (auto done = device->step(); !done) return tl::unexpected(done.error());
    const std::string deviceId = text(body, "device_id").value_or("");
    // Provider sign-ins and empty device ids stop here, so they never make a device known and
    // never reach knownDevices_ later.
    if (proof != Proof::password || deviceId.empty()) return {};
    auto known = SqlStatement::prepare(db, "INSERT OR IGNORE INTO known_devices (user_id, device_id) VALUES (?1, ?2)");
    if (!known) return tl::unexpected(known.error());
    known->bind(1, user.id).bind(2, deviceId);
    if (auto done = known->step(); !done) return tl::unexpected(done.error());
    return {};
}

}  // namespace

// decoy_ stands in for an account without a password hash during verification. It uses the
// configured rounds, so the unknown-account path costs as much as a real check.
Accounts::Accounts(Database& database, std::int64_t passwordRounds, LoginLimits limits)
    : database_(database),
      passwordRounds_(passwordRounds),
      // No derivation gives 32 zero bytes, so no password matches it; its rounds are the real ones.
      decoy_{std::string(32, '0'), std::string(64, '0'), passwordRounds},
      gate_(limits.hashingSlots, limits.hashingQueue),
      knownDevices_(limits.knownDevices),
      throttle_(limits.throttle) {}

Reply Accounts::registerUser(const Json& body, runtime::WallTime now) {
    auto email = text(body, "email"), password = text(body, "password"), name = text(body, "name"),
         level = text(body, "target_level");
    // Only the e-mail must be non-empty; the name, level and password may be empty strings.
    if (!email || !password || !name || !level || email->empty())
        return Reply::failure(400, "Thiếu email, mật khẩu, tên hoặc cấp độ mục tiêu");
    if (!isEmailAddress(*email)) return Reply::failure(400, kBadEmailText);
    std::optional<User> existing;
    // This read lets an already registered e-mail get its 409 before any hash is spent.
    auto found = database_.read([&](sqlite3* db) {
        return findUser(db, *email).map([&](std::optional<User> user) { existing = std::move(user); });
    });
    if (!found) return Reply::storageFailure(found.error());
    if (existing) return Reply::failure(409, "Email này đã được đăng ký");

    // Hashed before the transaction: the rounds take far longer than the insert.
    std::optional<PasswordHash> hashed;
    // When gate_.run refuses, the reply is 503 asking to retry after 1 second, and nothing is
    // stored.
    if (!gate_.run([&] { hashed = hashPassword(*password, passwordRounds_); })) return Reply::later(503, kBusy, 1);
    // Fields follow User's order: avatar, last login and theme start empty, created_at is now, and
    // the provider is email.
    User user{0, *email, *name, *level, "email", std::nullopt, stamp(now), std::nullopt, std::nullopt, std::move(hashed)};
    bool inserted = false;
    auto stored = database_.write([&](sqlite3* db) {
        return insertUser(db, user).map([&](bool fresh) { inserted = fresh; });
    });
    if (!stored) return Reply::storageFailure(stored.error());
    if (!inserted) return Reply::failure(409, "Email này đã được đăng ký");  // registered meanwhile
    return Reply::ok(publicUser(user));
}

// A string provider field selects the provider path. Everything else, including a non-string
// provider, goes to passwordLogin.
Reply Accounts::login(const Json& body, runtime::WallTime now, const std::string& client) {
    auto email = text(body, "email");
    auto deviceId = text(body, "device_id");
    if (!email || email->empty() || !deviceId) return Reply::failure(400, "Thiếu email hoặc mã thiết bị");
    if (!isEmailAddress(*email)) return Reply::failure(400, kBadEmailText);

    if (auto provider = text(body, "provider")) {
        User answer;
        // Lookup, creation and recordSignIn run in one write callback, so a failure in any of them
        // returns that storage error.
        auto stored = database_.write([&](sqlite3* db) -> Expected<void> {
            auto found = findUser(db, *email);
            if (!found) return tl::unexpected(found.error());
            if (*found) {
                answer = std::move(**found);
            } else {
                // A new provider account is named by the body's name or else the e-mail's part
                // before '@'. It gets level N5 and no password.
                answer = User{0, *email, text(body, "name").value_or(email->substr(0, email->find('@'))), "N5",
                              *provider, text(body, "avatar_url"), stamp(now), std::nullopt, std::nullopt, std::nullopt};
                auto inserted = insertUser(db, answer);
                if (!inserted) return tl::unexpected(inserted.error());
            }
            return recordSignIn(db, answer, body, now, Proof::provider, std::nullopt);
        });
        if (!stored) return Reply::storageFailure(stored.error());
        return Reply::ok(publicUser(answer));  // last_login: the sign-in before this one
    }

    return passwordLogin(body, *email, now, client);
}

// Runs in order: decide whether the device is known, ask the throttle, look up the account and
// verify inside a hash slot, report failure or success to the throttle, and write the sign-in only
// on success.
Reply Accounts::passwordLogin(const Json& body, const std::string& email, runtime::WallTime now, const std::string& client) {
    const auto started = LoginThrottle::Clock::now();
    // Whether the owner's device is asking (one indexed read): it is counted apart and hashes in its
    // account's own lane.
    const std::string deviceId = text(body, "device_id").value_or("");
    bool known = false;
    auto device = database_.read([&](sqlite3* db) {
        return knownDevice(db, email, deviceId).map([&](bool row) { known = row; });
    });
    if (!device) return Reply::storageFailure(device.error());
    // A device id is passed to the throttle only once this device is known to the account; every
    // other caller is counted with an empty one.
    const LoginThrottle::Attempt attempt{email, client, known ? deviceId : std::string()};
    // A shut-out attempt gets 429 with the wait in seconds, before any hash or account lookup.
    if (auto wait = throttle_.shutOut(attempt, started))
        return Reply::later(429, "Đăng nhập sai quá nhiều lần — hãy thử lại sau " + std::to_string(wait->count()) + " giây",
                            wait->count());
    // The account is looked up inside the gate: a caller turned away costs no more than the read above.
    std::optional<User> user;
    Expected<void> found;
    const std::string password = text(body, "password").value_or("");
    bool matched = false;
    std::optional<PasswordHash> rehashed;
    const auto verify = [&] {
        found = database_.read([&](sqlite3* db) {
            return findUser(db, email).map([&](std::optional<User> row) { user = std::move(row); });
        });
        if (!found) return;
        const bool known = user && user->password;
        // verifyPassword is evaluated before && known, so a missing account, or one without a
        // password, still pays a full hash against decoy_ and then fails.
        matched = verifyPassword(password, known ? *user->password : decoy_) && known;
        // A stored hash with fewer rounds than configured is hashed again from the same password,
        // still inside the slot.
        if (matched && user->password->rounds < passwordRounds_) rehashed = hashPassword(password, passwordRounds_);
    };
    // Known devices wait in their e-mail's lane of knownDevices_, and all others share gate_. A
    // false from either is answered 503.
    const bool hashed = known ? knownDevices_.run(email, verify) : gate_.run(verify);
    if (!hashed) return Reply::later(503, kBusy, 1);
    if (!found) return Reply::storageFailure(found.error());
    // Unknown e-mails and wrong passwords are counted alike as failures and get the same 401 text.
    if (!matched) {
        throttle_.failed(attempt, started);
        return Reply::failure(401, kWrongPassword);
    }
    throttle_.succeeded(attempt);
    // The write happens after the slot is released, and it carries the rehashed hash when one was
    // made.
    auto stored = database_.write([&](sqlite3* db) { return recordSignIn(db, *user, body, now, Proof::password, rehashed); });
    if (!stored) return Reply::storageFailure(stored.error());
    return Reply::ok(publicUser(*user));
}

// Signs out without any password: the body's e-mail and device id are enough to delete that
// device's row.
Reply Accounts::logout(const Json& body) {
    auto email = text(body, "email");
    auto deviceId = text(body, "device_id");
    if (!email || !deviceId) return Reply::failure(400, "Thiếu email hoặc mã thiết bị");
    bool removed = false;
    auto stored = database_.write([&](sqlite3* db) -> Expected<void> {
        auto remove = SqlStatement::prepare(
            db, "DELETE FROM devices WHERE user_id = (SELECT id FROM users WHERE email = ?1) AND device_id = ?2");
        if (!remove) return tl::unexpected(remove.error());
        remove->bind(1, *email).bind(2, *deviceId);
        auto done = remove->step();
        if (!done) return tl::unexpected(done.error());
        // False when the e-mail has no account or the device had no row; the reply is ok either
        // way.
        removed = remove->changes() > 0;
        return {};
    });
    if (!stored) return Reply::storageFailure(stored.error());
    return Reply::ok({{"ok", true}, {"device_removed", removed}});
}

}  // namespace velmarin::studyserver
