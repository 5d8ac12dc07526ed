// The learner's application settings: their defaults, the device identifier kept across starts, and
// what a set stores and answers.
#include <gtest/gtest.h>

#include "settings/LearnerSettings.h"

using namespace velmarin;

// Default gloss language and level are answered without being stored, while a new 36-character
// device identifier is stored at once, so a second LearnerSettings over the same store reads the
// same identifier back.
TEST(LearnerSettings, DefaultsAndAnIdentifierKeptForTheNextStart) {
    auto defaults = platform::DefaultsStore::inMemory();
    const LearnerSettings first(defaults);
    EXPECT_EQ(first.glossLang(), "vi");
    EXPECT_EQ(first.selectedLevel(), "N5");
    EXPECT_EQ(first.deviceId().size(), 36u);
    EXPECT_EQ(defaults->string(LearnerSettings::kDeviceIdKey), first.deviceId());
    EXPECT_FALSE(defaults->contains(LearnerSettings::kGlossLangKey)) << "a default is not written";

    defaults->setString(LearnerSettings::kGlossLangKey, "en");
    defaults->setString(LearnerSettings::kSelectedLevelKey, "N2");
    // Values written straight into the store are picked up by the next instance built over it.
    const LearnerSettings next(defaults);
    EXPECT_EQ(next.deviceId(), first.deviceId());
    EXPECT_EQ(next.glossLang(), "en");
    EXPECT_EQ(next.selectedLevel(), "N2");
}

// Every set writes to the store, even one that repeats the current value; the return value says
// only whether the value differed.
TEST(LearnerSettings, EverySetIsStoredAndAnswersWhetherItChanged) {
    auto defaults = platform::DefaultsStore::inMemory();
    LearnerSettings settings(defaults);
    EXPECT_FALSE(settings.setGlossLang("vi"));
    EXPECT_EQ(defaults->string(LearnerSettings::kGlossLangKey), "vi") << "an equal value is stored too";
    EXPECT_TRUE(settings.setGlossLang("en"));
    EXPECT_EQ(settings.glossLang(), "en");

    EXPECT_FALSE(settings.selectLevel("N5"));
    EXPECT_EQ(defaults->string(LearnerSettings::kSelectedLevelKey), "N5");
    // selectLevel does not check its text against any list of levels.
    EXPECT_TRUE(settings.selectLevel("không phải cấp"));
    EXPECT_EQ(settings.selectedLevel(), "không phải cấp") << "any text is accepted";
    EXPECT_EQ(defaults->string(LearnerSettings::kSelectedLevelKey), "không phải cấp");
}
