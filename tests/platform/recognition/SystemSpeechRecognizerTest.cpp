/*
 * Checks how the system recognizer is chosen: a model found in the app folder's models folder, a
 * model named by VELMARIN_SPEECH_MODEL, or a script named by VELMARIN_SPEECH_SCRIPT. HomeOverride
 * gives each test its own home, so nothing found there leaks between tests. Authorization for
 * ja-JP is expected to follow from whether a recognizer can be made.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TempFolder.h"
#include "TinyWhisperModel.h"
#include "recognition/SystemSpeechRecognizer.h"
#include "recognition/WhisperSpeechRecognizer.h"
#include "system/AppPaths.h"
#include "system/speech/ScriptedSpeechRecognizer.h"

using namespace velmarin;
using namespace velmarin::platform;
using recognition::makeSystemSpeechRecognizer;
using recognition::speechModelFile;
using recognition::systemSpeechAuthorization;

namespace {
// Sets an environment variable for a test's length.
class Variable {
public:
    // Overwrites any existing value. The destructor unsets the variable instead of restoring an
    // earlier one, and only the name's pointer is kept, so the name must outlive the object, as a
    // string literal does.
    Variable(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~Variable() { unsetenv(name_); }

private:
    const char* name_;
};

// Reads the authorization status that the ja-JP authorization object reports.
speech::SpeechAuthorizationStatus authorization() { return systemSpeechAuthorization("ja-JP")->authorizationStatus(); }
}  // namespace

TEST(SystemSpeechRecognizer, IsNoneWithoutAModelOrAScript) {
    velmarin::testing::HomeOverride home;
    // With an empty home and no variables there is no model file, no recognizer, and authorization
    // is denied.
    EXPECT_FALSE(speechModelFile());
    EXPECT_FALSE(makeSystemSpeechRecognizer("ja-JP"));
    EXPECT_EQ(authorization(), speech::SpeechAuthorizationStatus::denied);
}

TEST(SystemSpeechRecognizer, FindsTheFirstModelOfTheModelsFolderOrTheNamedOne) {
    velmarin::testing::HomeOverride home;
    const auto models = AppPaths::appFolder() / "models";
    std::filesystem::create_directories(models);
    velmarin::testing::writeText(models / "README.txt", "not a model");
    velmarin::testing::writeTinyWhisperModel(models / "ggml-small.bin");
    velmarin::testing::writeTinyWhisperModel(models / "ggml-base.bin");
    // ggml-base.bin, the model whose name sorts first, is expected, and the text file is passed
    // over.
    EXPECT_EQ(speechModelFile(), models / "ggml-base.bin");
    auto found = makeSystemSpeechRecognizer("ja-JP");
    ASSERT_TRUE(std::dynamic_pointer_cast<recognition::WhisperSpeechRecognizer>(found));
    EXPECT_TRUE(found->isAvailable());
    EXPECT_EQ(authorization(), speech::SpeechAuthorizationStatus::authorized);
    // A model in place still makes nothing for English.
    EXPECT_FALSE(makeSystemSpeechRecognizer("en-US")) << "Japanese only";

    // The variable takes precedence over the models folder even though the named file does not
    // exist.
    Variable named("VELMARIN_SPEECH_MODEL", (home.path() / "elsewhere.bin").string());
    EXPECT_EQ(speechModelFile(), home.path() / "elsewhere.bin");
    auto missing = makeSystemSpeechRecognizer("ja-JP");
    // An unreadable named model still yields a recognizer, so it can give its reason.
    ASSERT_TRUE(missing) << "a named model that cannot be read still explains itself";
    EXPECT_FALSE(missing->isAvailable());
    EXPECT_EQ(missing->unavailableReason(), recognition::WhisperSpeechRecognizer::kUnreadableMessage);
}

TEST(SystemSpeechRecognizer, AScriptStandsInBeforeAModel) {
    velmarin::testing::HomeOverride home;
    velmarin::testing::writeTinyWhisperModel(home.path() / "model.bin");
    velmarin::testing::writeText(home.path() / "script.json", R"({"steps": [{"final": "せんせい"}]})");
    Variable model("VELMARIN_SPEECH_MODEL", (home.path() / "model.bin").string());
    Variable script("VELMARIN_SPEECH_SCRIPT", (home.path() / "script.json").string());
    // The script wins even though the named model exists.
    EXPECT_TRUE(std::dynamic_pointer_cast<speech::ScriptedSpeechRecognizer>(makeSystemSpeechRecognizer("ja-JP")));
}
