/*
 * Describes each record's fields once, as a generic lambda over a field visitor `f`. readRecord
 * and writeRecord run that same lambda for decoding and encoding, so the JSON names cannot drift
 * apart between the two. required and optional mark which fields a record must carry.
 */
#include "api/AccountDTOs.h"

namespace velmarin {

using namespace wire;

namespace {

// Adding or renaming a field here changes both the decoding and the encoding of UserDTO.
constexpr auto userFields = [](auto& f, auto& user) {
    f.required("id", user.id);
    f.required("email", user.email);
    f.required("name", user.name);
    f.required("target_level", user.targetLevel);
    f.required("provider", user.provider);
    f.optional("avatar_url", user.avatarUrl);
    f.optional("created_at", user.createdAt);
    f.optional("last_login", user.lastLogin);
    f.optional("theme_pref", user.themePref);
};

constexpr auto healthFields = [](auto& f, auto& health) { f.required("status", health.status); };

constexpr auto passiveCardFields = [](auto& f, auto& card) {
    f.required("id", card.id);
    f.required("expression", card.expression);
    f.required("reading", card.reading);
    f.optional("han_viet", card.hanViet);
    f.required("meaning_vi", card.meaningVi);
    f.optional("gloss_i18n", card.glossI18n);
    f.required("level", card.level);
};

}  // namespace

UserDTO UserDTO::fromJson(const Json& json) { return readRecord<UserDTO>(json, userFields); }
Json UserDTO::toJson() const { return writeRecord(*this, userFields); }

HealthDTO HealthDTO::fromJson(const Json& json) { return readRecord<HealthDTO>(json, healthFields); }
Json HealthDTO::toJson() const { return writeRecord(*this, healthFields); }

// Example: with lang "en" and a gloss of {"en": ""}, the empty text falls back to meaningVi, as a
// missing map or key does.
std::string PassiveCardDTO::displayMeaning(const std::string& lang) const {
    if (glossI18n) {
        if (auto found = glossI18n->find(lang); found != glossI18n->end() && !found->second.empty())
            return found->second;
    }
    return meaningVi;
}

PassiveCardDTO PassiveCardDTO::fromJson(const Json& json) { return readRecord<PassiveCardDTO>(json, passiveCardFields); }
Json PassiveCardDTO::toJson() const { return writeRecord(*this, passiveCardFields); }

}  // namespace velmarin
