#pragma once
// LearnerSettings: the learner's settings that belong to the application rather than to an account,
// in the application's defaults store: "velmarin_gloss_lang" (absent: "vi"), "velmarin_selected_level"
// (absent: N5) and "velmarin_device_id" (a new UUID, created and stored at the first start).
// Every set is stored, an equal value too; any text is accepted.
// Thread safety: main actor only.

#include <memory>
#include <string>

#include "system/DefaultsStore.h"

namespace velmarin {

class LearnerSettings {
public:
    static constexpr const char* kGlossLangKey = "velmarin_gloss_lang";
    static constexpr const char* kSelectedLevelKey = "velmarin_selected_level";
    static constexpr const char* kDeviceIdKey = "velmarin_device_id";

    explicit LearnerSettings(std::shared_ptr<platform::DefaultsStore> defaults);

    const std::string& glossLang() const { return glossLang_; }
    const std::string& selectedLevel() const { return selectedLevel_; }
    const std::string& deviceId() const { return deviceId_; }

    // Each answers whether the value changed.
    bool setGlossLang(std::string lang);
    bool selectLevel(std::string level);

private:
    // Constant after construction.
    const std::shared_ptr<platform::DefaultsStore> defaults_;
    const std::string deviceId_;

    // Main actor only.
    std::string glossLang_;
    std::string selectedLevel_;
};

}  // namespace velmarin
