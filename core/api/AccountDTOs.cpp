#include "api/AccountDTOs.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

UserDTO UserDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireInt64(json, "id"),
            requireString(json, "email"),
            requireString(json, "name"),
            requireString(json, "target_level"),
            requireString(json, "provider"),
            optionalString(json, "avatar_url"),
            optionalString(json, "created_at"),
            optionalString(json, "last_login"),
            optionalString(json, "theme_pref")};
}

Json UserDTO::toJson() const {
    Json json = {{"id", id}, {"email", email}, {"name", name}, {"target_level", targetLevel}, {"provider", provider}};
    putOptional(json, "avatar_url", avatarUrl);
    putOptional(json, "created_at", createdAt);
    putOptional(json, "last_login", lastLogin);
    putOptional(json, "theme_pref", themePref);
    return json;
}

HealthDTO HealthDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "status")};
}

Json HealthDTO::toJson() const { return {{"status", status}}; }

std::string PassiveCardDTO::displayMeaning(const std::string& lang) const {
    if (glossI18n) {
        if (auto found = glossI18n->find(lang); found != glossI18n->end() && !found->second.empty())
            return found->second;
    }
    return meaningVi;
}

PassiveCardDTO PassiveCardDTO::fromJson(const Json& json) {
    requireObject(json);
    auto idValue = json.find("id");
    if (idValue == json.end() || idValue->is_null()) throw DecodeError("id", "thiếu khóa bắt buộc");
    std::int64_t id = asInt64(*idValue, "id");
    if (id < 0 || id > 4294967295LL) throw DecodeError("id", "ngoài phạm vi số nguyên không dấu 32 bit");
    return {static_cast<std::uint32_t>(id),   requireString(json, "expression"),
            requireString(json, "reading"),   optionalString(json, "han_viet"),
            requireString(json, "meaning_vi"), optionalStringMap(json, "gloss_i18n"),
            requireString(json, "level")};
}

Json PassiveCardDTO::toJson() const {
    Json json = {{"id", id}, {"expression", expression}, {"reading", reading}};
    putOptional(json, "han_viet", hanViet);
    json["meaning_vi"] = meaningVi;
    putOptional(json, "gloss_i18n", glossI18n);
    json["level"] = level;
    return json;
}

}  // namespace velmarin
