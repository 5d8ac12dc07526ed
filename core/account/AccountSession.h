#pragma once
// AccountSession: who is signed in on this device, and why the last attempt failed. Signs in with a
// password or a provider, registers, and signs out, against the study server, as this device
// (deviceId, the host's name, kDeviceType, kOsName).
//
// A sign-in or a registration clears authError first. An address without "@" (or with nothing on one
// side of it), and a registration's fields past the server's bounds, are refused in Vietnamese before
// anything is sent. A success sets the user to the server's answer; a failure sets authError to the
// server's text and leaves the user as it was. A registration always asks for N5 and sends no device
// fields. A sign-out forgets the user at once and tells the server behind it, on the background pool,
// giving up after kSignOutNoticeTimeout (a failure is logged, not told); authError stays. A sign-in
// made while that notice is under way is sent after it, so a late notice never makes the server forget
// the device that has just signed in again. Nothing of a sign-in outlives the session: what an account
// opens is the caller's.
//
// Observation: `changed` hears every change of the user or of authError, after it happened; setting an
// equal value notifies no one.
// Thread safety: main actor only; requests run on the background pool. A coroutine uses the session
// until it finishes: the caller keeps it alive until then.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "api/VelmarinAPI.h"
#include "runtime/Task.h"

namespace velmarin {

class AccountSession {
public:
    enum class Change { user, authError };
    using Changed = std::function<void(Change)>;

    static constexpr const char* kDeviceType = "ios";
    static constexpr const char* kOsName = "iOS";
    static constexpr std::chrono::milliseconds kSignOutNoticeTimeout{10'000};

    AccountSession(std::shared_ptr<const VelmarinAPI> api, std::string deviceId, Changed changed);

    const std::optional<UserDTO>& user() const { return user_; }
    const std::optional<std::string>& authError() const { return authError_; }
    // The sign-in screen sets the text of a provider's failure here, and clears it, itself.
    void setAuthError(std::optional<std::string> text);

    // Each answers the signed-in user, or none after a failure (authError tells it).
    runtime::Task<std::optional<UserDTO>> login(std::string email, std::string password);
    runtime::Task<std::optional<UserDTO>> loginOAuth(std::string provider, std::string email,
                                                     std::optional<std::string> name, std::optional<std::string> token,
                                                     std::optional<std::string> avatarUrl);
    runtime::Task<std::optional<UserDTO>> registerAccount(std::string email, std::string password, std::string name);
    runtime::Task<void> logout();

private:
    std::optional<UserDTO> settle(APIResult<UserDTO> reply);
    void setUser(std::optional<UserDTO> user);
    // What the platform calls the device's name; here the machine's host name.
    static std::string deviceName();

    // Constant after construction.
    const std::shared_ptr<const VelmarinAPI> api_;
    const std::string deviceId_;
    const Changed changed_;

    // Main actor only.
    std::optional<UserDTO> user_;
    std::optional<std::string> authError_;
    std::shared_future<void> signOutNotice_;  // ready once the last sign-out's notice has ended
};

}  // namespace velmarin
