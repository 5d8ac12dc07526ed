#include "passive/PassiveConfigStore.h"

#include <nlohmann/json.hpp>

#include "system/notifications/NotificationCenter.h"

namespace velmarin {

PassiveConfig PassiveConfigStore::load(const platform::DefaultsStore& defaults) {
    auto stored = defaults.value(key);
    if (!stored) return PassiveConfig{};
    // The platform keeps the value as bytes; a stored text holding the JSON reads the same way.
    if (stored->is_string()) {
        auto parsed = nlohmann::json::parse(stored->get<std::string>(), nullptr, false);
        if (parsed.is_discarded()) return PassiveConfig{};
        stored = std::move(parsed);
    }
    return PassiveConfig::fromJson(*stored).value_or(PassiveConfig{}).inRange();
}

void PassiveConfigStore::save(const PassiveConfig& config, platform::DefaultsStore& defaults) {
    defaults.set(key, config.toJson());
    platform::NotificationCenter::defaultCenter().post(changedNotification);
}

}  // namespace velmarin
