#pragma once
// Records of the account endpoints (UserDTO) and of the two small endpoints "health" (HealthDTO) and
// "passive/next" (PassiveCardDTO). Strict decoding (WireCoding.h).
// Thread safety: plain values.

#include <cstdint>
#include <optional>
#include <string>

#include "api/WireCoding.h"

namespace velmarin {

struct UserDTO {
    std::int64_t id = 0;
    std::string email;        // the learner's identity in later requests
    std::string name;
    std::string targetLevel;  // "target_level"
    std::string provider;
    std::optional<std::string> avatarUrl;  // "avatar_url"
    std::optional<std::string> createdAt;  // "created_at", server text, not parsed
    std::optional<std::string> lastLogin;  // "last_login", server text, not parsed
    std::optional<std::string> themePref;  // "theme_pref"

    static UserDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const UserDTO&, const UserDTO&) = default;
};

struct HealthDTO {
    std::string status;

    static HealthDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const HealthDTO&, const HealthDTO&) = default;
};

struct PassiveCardDTO {
    std::uint32_t id = 0;  // unsigned 32-bit: a negative id or one past 4294967295 fails the record
    std::string expression;
    std::string reading;
    std::optional<std::string> hanViet;  // "han_viet"
    std::string meaningVi;               // "meaning_vi"
    std::optional<GlossMap> glossI18n;   // "gloss_i18n"
    std::string level;

    // glossI18n[lang] when present and not empty, else meaningVi.
    std::string displayMeaning(const std::string& lang) const;

    static PassiveCardDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const PassiveCardDTO&, const PassiveCardDTO&) = default;
};

}  // namespace velmarin
