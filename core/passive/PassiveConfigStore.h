#pragma once
// PassiveConfigStore: where the passive-learning settings live: the JSON object of PassiveConfig
// under "velmarin_passive_config" in a defaults store (the standard one in the application).
// load never fails: nothing stored, or anything that does not decode, gives the defaults and leaves
// the stored value as it is; a value that decodes is read into its ranges (PassiveConfig::inRange). save stores the whole value, then posts changedNotification
// ("VelmarinPassiveConfigChanged", no user info) on the default notification centre, whether or not
// anything was stored; observers run before save returns.
// Thread safety: any thread (the defaults store and the centre serialise themselves).

#include <memory>

#include "passive/PassiveConfig.h"
#include "system/DefaultsStore.h"

namespace velmarin {

struct PassiveConfigStore {
    static constexpr const char* key = "velmarin_passive_config";
    static constexpr const char* changedNotification = "VelmarinPassiveConfigChanged";

    static PassiveConfig load(const platform::DefaultsStore& defaults);
    static void save(const PassiveConfig& config, platform::DefaultsStore& defaults);
};

}  // namespace velmarin
