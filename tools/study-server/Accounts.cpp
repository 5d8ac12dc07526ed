#include "Accounts.h"

#include <array>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "system/AtomicFile.h"
#include "system/DateCoding.h"
#include "system/Log.h"

namespace velmarin::studyserver {

namespace {

constexpr int kIterations = 20000;

std::string hex(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::string hashPassword(const std::string& password, const std::string& salt) {
    std::array<unsigned char, 32> digest{};
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), kIterations,
                      EVP_sha256(), static_cast<int>(digest.size()), digest.data());
    return hex(digest.data(), digest.size());
}

std::string newSalt() {
    std::array<unsigned char, 16> bytes{};
    RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
    return hex(bytes.data(), bytes.size());
}

// A required string of the request, or nullopt when missing or not a string.
std::optional<std::string> text(const Json& body, const char* key) {
    auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An address with a control byte (a NUL, a line break) names no mailbox and would cut or split where it
// is stored or logged.
bool hasControlBytes(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

const char* kBadEmail = "Email không hợp lệ";

std::string stamp(runtime::WallTime now) { return platform::formatIso8601(now, platform::Fraction::without); }

}  // namespace

Json publicUser(const Json& user) {
    Json out = {{"id", user.at("id")},
                {"email", user.at("email")},
                {"name", user.at("name")},
                {"target_level", user.at("target_level")},
                {"provider", user.at("provider")}};
    for (const char* key : {"avatar_url", "created_at", "last_login", "theme_pref"})
        if (user.contains(key) && !user[key].is_null()) out[key] = user[key];
    return out;
}

Accounts::Accounts(std::filesystem::path file) : file_(std::move(file)) {
    state_ = {{"next_id", 1}, {"users", Json::array()}};
    auto text = platform::readFile(file_);
    if (!text) return;  // no accounts yet
    Json loaded = Json::parse(*text, nullptr, false);
    if (loaded.is_object() && loaded.contains("users") && loaded["users"].is_array()) {
        state_ = std::move(loaded);
    } else {
        platform::Log::error("study-server", "accounts file unreadable, moved aside: " + file_.string());
        (void)platform::moveAside(file_);
    }
}

Json* Accounts::findUser(const std::string& email) {
    for (Json& user : state_["users"])
        if (user.value("email", "") == email) return &user;
    return nullptr;
}

void Accounts::save() {
    if (auto written = platform::writeFileAtomically(file_, state_.dump(1)); !written)
        platform::Log::error("study-server", "accounts not saved: " + written.error().message);
}

Reply Accounts::registerUser(const Json& body, runtime::WallTime now) {
    auto email = text(body, "email"), password = text(body, "password"), name = text(body, "name"),
         level = text(body, "target_level");
    if (!email || !password || !name || !level || email->empty())
        return Reply::failure(400, "Thiếu email, mật khẩu, tên hoặc cấp độ mục tiêu");
    if (hasControlBytes(*email)) return Reply::failure(400, kBadEmail);
    std::lock_guard lock(mutex_);
    if (findUser(*email)) return Reply::failure(409, "Email này đã được đăng ký");
    std::string salt = newSalt();
    Json user = {{"id", state_["next_id"].get<std::int64_t>()},
                 {"email", *email},
                 {"name", *name},
                 {"target_level", *level},
                 {"provider", "email"},
                 {"created_at", stamp(now)},
                 {"password_salt", salt},
                 {"password_hash", hashPassword(*password, salt)},
                 {"devices", Json::array()}};
    state_["next_id"] = state_["next_id"].get<std::int64_t>() + 1;
    state_["users"].push_back(user);
    save();
    return Reply::ok(publicUser(user));
}

Reply Accounts::signIn(Json& user, const Json& body, runtime::WallTime now) {
    Json answer = publicUser(user);  // last_login: the sign-in before this one
    user["last_login"] = stamp(now);
    Json device = Json::object();
    for (const char* key : {"device_id", "device_type", "device_name", "os_name"})
        if (auto value = text(body, key)) device[key] = *value;
    Json& devices = user["devices"];
    if (!devices.is_array()) devices = Json::array();
    for (auto it = devices.begin(); it != devices.end(); ++it)
        if ((*it).value("device_id", "") == device.value("device_id", "")) {
            devices.erase(it);
            break;
        }
    devices.push_back(device);
    save();
    return Reply::ok(answer);
}

Reply Accounts::login(const Json& body, runtime::WallTime now) {
    auto email = text(body, "email");
    auto deviceId = text(body, "device_id");
    if (!email || email->empty() || !deviceId) return Reply::failure(400, "Thiếu email hoặc mã thiết bị");
    if (hasControlBytes(*email)) return Reply::failure(400, kBadEmail);
    std::lock_guard lock(mutex_);
    Json* user = findUser(*email);
    if (auto provider = text(body, "provider")) {
        if (!user) {
            std::string name = text(body, "name").value_or(email->substr(0, email->find('@')));
            Json created = {{"id", state_["next_id"].get<std::int64_t>()}, {"email", *email}, {"name", name},
                            {"target_level", "N5"}, {"provider", *provider}, {"created_at", stamp(now)},
                            {"devices", Json::array()}};
            if (auto avatar = text(body, "avatar_url")) created["avatar_url"] = *avatar;
            state_["next_id"] = state_["next_id"].get<std::int64_t>() + 1;
            state_["users"].push_back(created);
            user = &state_["users"].back();
        }
        return signIn(*user, body, now);
    }
    auto password = text(body, "password");
    if (!user || !password || !user->contains("password_hash") ||
        hashPassword(*password, user->value("password_salt", "")) != (*user)["password_hash"].get<std::string>())
        return Reply::failure(401, "Sai email hoặc mật khẩu");
    return signIn(*user, body, now);
}

Reply Accounts::logout(const Json& body) {
    auto email = text(body, "email");
    auto deviceId = text(body, "device_id");
    if (!email || !deviceId) return Reply::failure(400, "Thiếu email hoặc mã thiết bị");
    std::lock_guard lock(mutex_);
    bool removed = false;
    if (Json* user = findUser(*email); user && (*user)["devices"].is_array()) {
        Json& devices = (*user)["devices"];
        for (auto it = devices.begin(); it != devices.end(); ++it)
            if ((*it).value("device_id", "") == *deviceId) {
                devices.erase(it);
                removed = true;
                break;
            }
        if (removed) save();
    }
    return Reply::ok({{"ok", true}, {"device_removed", removed}});
}

}  // namespace velmarin::studyserver
