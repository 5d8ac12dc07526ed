/*
 * Reads the three settings from the defaults store once, at construction, and writes each later
 * change back before comparing it with the held value.
 */
#include "settings/LearnerSettings.h"

#include "models/JLPTLevel.h"
#include "system/Uuid.h"

namespace velmarin {

namespace {
std::string storedDeviceId(platform::DefaultsStore& defaults) {
    // Any stored value is returned as it is; only a missing entry makes and stores a new UUID.
    if (auto stored = defaults.string(LearnerSettings::kDeviceIdKey)) return *stored;
    std::string made = platform::makeUuid();
    defaults.setString(LearnerSettings::kDeviceIdKey, made);
    return made;
}
}  // namespace

LearnerSettings::LearnerSettings(std::shared_ptr<platform::DefaultsStore> defaults)
    : defaults_(std::move(defaults)),
      deviceId_(storedDeviceId(*defaults_)),
      glossLang_(defaults_->string(kGlossLangKey).value_or("vi")),
      selectedLevel_(defaults_->string(kSelectedLevelKey).value_or(levelText(kDefaultJLPTLevel))) {}

bool LearnerSettings::setGlossLang(std::string lang) {
    // The write comes before the equality test, so an unchanged value is still stored, and the
    // result reports only whether the held value changed.
    defaults_->setString(kGlossLangKey, lang);
    if (lang == glossLang_) return false;
    glossLang_ = std::move(lang);
    return true;
}

bool LearnerSettings::selectLevel(std::string level) {
    defaults_->setString(kSelectedLevelKey, level);
    if (level == selectedLevel_) return false;
    selectedLevel_ = std::move(level);
    return true;
}

}  // namespace velmarin
