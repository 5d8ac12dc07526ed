#include "screens/pronunciation/PronunciationView.h"

#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "pronunciation/JapaneseSpeechRecognizer.h"
#include "pronunciation/PitchAccent.h"
#include "pronunciation/PracticeBank.h"
#include "pronunciation/SpeechScorer.h"
#include "system/Graphemes.h"
#include "system/audio/FakeAudioEngine.h"
#include "system/speech/AudioSession.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "system/speech/ScriptedSpeechRecognizer.h"
#include "tts/JapaneseTTS.h"
#include "ui/Inspector.h"

using namespace velmarin;
namespace vt = velmarin::testing;
namespace audio = velmarin::platform::audio;
namespace speech = velmarin::platform::speech;
using Recognizer = JapaneseSpeechRecognizer;

namespace {

// The screen once the recogniser's services are in the environment (the inspector renders at once).
struct Gate {
    ui::View body() const {
        if (!ui::environmentIf<Recognizer::Services>()) return ui::EmptyView();
        return PronunciationView{};
    }
};

// The screen in an inspector on a manual clock, its recogniser driven by the fake engine (whose buffers
// the test feeds) and a scripted recogniser; the services a case changes are reachable before show().
class PronunciationScreen : public ::testing::Test {
public:  // the failure table arranges the services
    void show(const std::string& script = R"({"steps": []})") {
        auto parsed = speech::SpeechScript::parse(script);
        ASSERT_TRUE(parsed) << parsed.error().message;
        services->makeRecognizer = [script = *parsed, this](const std::string&) -> std::shared_ptr<speech::SpeechRecognizer> {
            if (noRecognizer) return nullptr;
            return std::make_shared<speech::ScriptedSpeechRecognizer>(script);
        };
        services->speechAuthorization = authorization;
        services->recordPermission = microphone;
        services->audioSession = session;
        services->makeEngine = [this] { return engines.make(); };
        auto owned = std::make_unique<speech::RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        voice = std::make_shared<JapaneseTTS>(std::move(owned), std::make_shared<speech::RecordingAudioSession>());
        ui = std::make_unique<ui::Inspector>(Gate{});
        ui->put(voice);
        ui->put(services);
        ui->render();
    }
    void settle() {
        runtime.runUntilIdle();
        ui->render();
    }
    // Serves what other threads post (the scripted recogniser reports from its own) until `done` holds.
    void serveUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(runtime.runUntil([&] {
            ui->render();
            return done();
        }));
        ui->render();
    }
    bool recording() const { return ui->hasId("pron-waveform"); }
    void record() {
        ui->tapId("pron-record");
        settle();
    }
    // Feeds one buffer of constant samples to the running take's tap and lets its level land.
    void feed(float value, std::uint32_t frames = 1024) {
        ASSERT_TRUE(engines.latest());
        ASSERT_TRUE(engines.latest()->feed(audio::FakeAudioEngine::constant(value, frames)));
        settle();
    }
    std::string text(const std::string& id) const {
        const auto all = ui->texts(ui->findId(id));
        std::string joined;
        for (const auto& t : all) joined += t;
        return joined;
    }
    std::size_t bars() const { return ui->findId("pron-waveform").children.empty() ? 0 : barCount(ui->findId("pron-waveform")); }
    static std::size_t barCount(const ui::Node& waveform) {
        // The waveform's one stack holds one bar per level.
        const ui::Node* node = &waveform;
        while (node->children.size() == 1) node = &node->children.front().node();
        return node->children.size();
    }
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        for (const auto& u : synthesizer->spoken()) texts.push_back(u.text + "@" + std::to_string(u.rate));
        return texts;
    }

    vt::TestRuntime runtime{std::chrono::system_clock::now()};
    std::shared_ptr<Recognizer::Services> services = std::make_shared<Recognizer::Services>();
    std::shared_ptr<speech::RecordingSpeechAuthorization> authorization = std::make_shared<speech::RecordingSpeechAuthorization>();
    std::shared_ptr<audio::RecordingRecordPermission> microphone = std::make_shared<audio::RecordingRecordPermission>();
    std::shared_ptr<speech::RecordingAudioSession> session = std::make_shared<speech::RecordingAudioSession>();
    audio::FakeAudioEngine::Factory engines;
    bool noRecognizer = false;
    speech::RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> voice;
    std::unique_ptr<ui::Inspector> ui;
};

}  // namespace

TEST_F(PronunciationScreen, OpensOnEveryItemWithTheFirstOnTheCard) {
    show();
    EXPECT_TRUE(ui->hasId("pron-cat-Tất cả"));
    for (int id = 1; id <= 13; ++id) EXPECT_TRUE(ui->hasId("pron-item-" + std::to_string(id))) << id;
    EXPECT_EQ(text("pron-kanji"), "切手");
    EXPECT_EQ(text("pron-kana"), "きって");
    EXPECT_EQ(text("pron-meaning"), "Con tem bưu chính");
    EXPECT_EQ(text("pron-tip"), PracticeBank::items().front().tip);
    const PitchAccentInfo analysis = PitchAccent::analyze("切手", "きって", 0);
    EXPECT_EQ(text("pron-type-jp"), analysis.typeLabelJp);
    EXPECT_FALSE(ui->hasId("pron-custom"));
    EXPECT_FALSE(ui->hasId("pron-waveform"));
    EXPECT_FALSE(ui->hasId("pron-result"));

    ui->tapId("pron-cat-Pitch Accent");
    EXPECT_FALSE(ui->hasId("pron-item-1"));
    EXPECT_TRUE(ui->hasId("pron-item-11"));
    EXPECT_EQ(text("pron-kanji"), "雨");
    ui->tapId("pron-item-10");
    EXPECT_EQ(text("pron-kanji"), "箸");
    EXPECT_EQ(text("pron-type-vi"), PitchAccent::analyze("箸", "はし", 1).typeLabelVi);
}

TEST_F(PronunciationScreen, OwnTextIsTheTargetAndListenSpeaksTheReadingAtTheStandardRate) {
    show();
    ui->tapId("pron-listen");
    ui->tapId("pron-cat-Tự nhập");
    EXPECT_FALSE(ui->hasId("pron-item-1"));
    // An empty box is nothing to practise: no verdict, no graph, nothing to hear or record.
    EXPECT_EQ(text("pron-kanji"), "—");
    EXPECT_FALSE(ui->hasId("pron-type-jp"));
    EXPECT_FALSE(ui->hasId("pron-graph"));
    EXPECT_EQ(text("pron-notice"), PronunciationSelection::kEmptyOwnText);
    EXPECT_FALSE(ui->isEnabled(ui->findId("pron-record")));
    EXPECT_FALSE(ui->isEnabled(ui->findId("pron-listen")));
    EXPECT_FALSE(ui->hasId("pron-meaning"));
    ui->tapId("pron-listen");
    ui->type(ui->findId("pron-custom"), "  こんにちは ");
    EXPECT_EQ(text("pron-kanji"), "こんにちは");
    EXPECT_EQ(text("pron-kana"), "こんにちは");
    EXPECT_FALSE(ui->hasId("pron-notice"));
    EXPECT_TRUE(ui->isEnabled(ui->findId("pron-record")));
    EXPECT_FALSE(ui->hasId("pron-tip"));
    ui->tapId("pron-listen");
    ui->tapId("pron-cat-Hội Thoại");
    ui->tapId("pron-cat-Tự nhập");
    EXPECT_EQ(text("pron-kanji"), "こんにちは") << "the own text comes back";
    const std::string rate = std::to_string(0.85f * speech::kDefaultSpeechRate);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"きって@" + rate, "こんにちは@" + rate}));
}

// Vietnamese, emoji and a pasted page: no made-up verdict. A text past the limit stays whole in the
// heading, and the learner is told it is too long, not cut short; a sentence with its punctuation and
// spaces is practised.
TEST_F(PronunciationScreen, OwnTextThatIsNotJapaneseOrTooLongGetsNoVerdict) {
    show();
    ui->tapId("pron-cat-Tự nhập");
    for (const char* typed : {"xin chào", "😀😀", "はし😀"}) {
        SCOPED_TRACE(typed);
        ui->type(ui->findId("pron-custom"), typed);
        EXPECT_FALSE(ui->hasId("pron-type-jp"));
        EXPECT_FALSE(ui->hasId("pron-graph"));
        EXPECT_EQ(text("pron-notice"), PronunciationSelection::kNotJapanese);
        EXPECT_FALSE(ui->isEnabled(ui->findId("pron-record")));
    }
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "あ";
    for (const std::string& typed : {std::string("きょうはいいてんきですね。とうきょうへいきます"), many}) {
        SCOPED_TRACE(typed.substr(0, 60));
        ui->type(ui->findId("pron-custom"), typed);
        EXPECT_EQ(text("pron-kanji"), typed);
        EXPECT_EQ(text("pron-notice"), PronunciationSelection::tooLongNotice(platform::countGraphemes(typed)));
        EXPECT_FALSE(ui->hasId("pron-graph"));
        EXPECT_FALSE(ui->isEnabled(ui->findId("pron-record")));
    }
    for (const char* typed : {"はい、そうです。", "「すごい！」", "今日は　いい天気"}) {
        SCOPED_TRACE(typed);
        ui->type(ui->findId("pron-custom"), typed);
        EXPECT_EQ(text("pron-kanji"), typed);
        EXPECT_FALSE(ui->hasId("pron-notice"));
        EXPECT_TRUE(ui->hasId("pron-graph"));
        EXPECT_TRUE(ui->isEnabled(ui->findId("pron-record")));
    }
}

// Each way a take cannot start, and a take without speech, shows its sentence under the controls.
TEST_F(PronunciationScreen, ShowsTheRecognisersFailureMessages) {
    struct Case {
        const char* name;
        std::function<void(PronunciationScreen&)> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"no recogniser", [](PronunciationScreen& t) { t.noRecognizer = true; }, Recognizer::kUnavailableMessage},
        {"speech refused", [](PronunciationScreen& t) { t.authorization->status = speech::SpeechAuthorizationStatus::denied; },
         Recognizer::kPermissionMessage},
        {"microphone refused", [](PronunciationScreen& t) {
             t.microphone->status = audio::RecordPermissionStatus::undetermined;
             t.microphone->answer = false;
         }, Recognizer::kPermissionMessage},
        {"no input", [](PronunciationScreen& t) { t.session->inputAvailable = false; }, Recognizer::kNoInputMessage},
        {"engine fails", [](PronunciationScreen& t) { t.engines.failStart = true; }, Recognizer::kEngineMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.reset();
        noRecognizer = false;
        authorization = std::make_shared<speech::RecordingSpeechAuthorization>();
        microphone = std::make_shared<audio::RecordingRecordPermission>();
        session = std::make_shared<speech::RecordingAudioSession>();
        engines = {};
        services = std::make_shared<Recognizer::Services>();
        c.arrange(*this);
        show();
        record();
        EXPECT_FALSE(recording());
        ASSERT_TRUE(ui->hasId("pron-error"));
        EXPECT_EQ(text("pron-error"), c.message);
        EXPECT_FALSE(ui->hasId("pron-result"));
    }

    // Silence: the take runs, nothing is heard, nothing is scored.
    ui.reset();
    engines = {};
    show();
    record();
    ASSERT_TRUE(recording());
    feed(0);
    record();
    EXPECT_FALSE(recording());
    EXPECT_EQ(text("pron-error"), Recognizer::kNoSpeechMessage);
    EXPECT_FALSE(ui->hasId("pron-result"));
}

TEST_F(PronunciationScreen, SixtyOneLevelsKeepTheLatestSixtyAndTheNextTakeStartsEmpty) {
    show();
    record();
    ASSERT_TRUE(recording());
    EXPECT_EQ(bars(), 0u);
    for (int i = 1; i <= 61; ++i) feed(static_cast<float>(i) / 200);
    EXPECT_EQ(bars(), 60u);
    record();
    EXPECT_FALSE(recording());
    record();
    ASSERT_TRUE(recording());
    EXPECT_EQ(bars(), 0u);
}

// The take is scored with its loudest buffer, not the last one; what was heard is shown as given.
TEST_F(PronunciationScreen, ScoresTheTakeWithItsPeakLevel) {
    // The final comes once the second buffer is in (each carries 1024 frames at 48 kHz).
    show(R"({"steps": [{"after": 0.01, "partial": "せん"}, {"after": 0.03, "final": "せんせい"}]})");
    ui->tapId("pron-cat-Tự nhập");
    ui->type(ui->findId("pron-custom"), "せんせい");
    record();
    ASSERT_TRUE(recording());
    feed(0.5);
    feed(0.001);
    serveUntil([&] { return ui->hasId("pron-result"); });
    EXPECT_FALSE(recording()) << "the final result ended the take";
    const auto peak = SpeechScorer::evaluate("せんせい", "せんせい", 0.5);
    ASSERT_NE(peak.overallScore, SpeechScorer::evaluate("せんせい", "せんせい", 0.001).overallScore) << "the two levels must score apart";
    EXPECT_EQ(text("pron-grade"), std::string(rawValue(peak.grade)));
    EXPECT_EQ(text("pron-score"), std::to_string(peak.overallScore));
    EXPECT_EQ(text("pron-heard"), "Nghe được: せんせい");
}

// A transcript of blanks is still a transcript: the card scores it and shows the recogniser's message.
TEST_F(PronunciationScreen, ABlankTranscriptIsScored) {
    show(R"({"steps": [{"after": 0.01, "final": "  "}]})");
    record();
    feed(0.3);
    serveUntil([&] { return !recording(); });
    ASSERT_TRUE(ui->hasId("pron-result"));
    const auto blank = SpeechScorer::evaluate("きって", "  ", 0.3);
    EXPECT_EQ(text("pron-score"), std::to_string(blank.overallScore));
    EXPECT_EQ(text("pron-heard"), "Nghe được: (Không thu được âm)");
    EXPECT_EQ(text("pron-error"), Recognizer::kNoSpeechMessage);
}

// Another item keeps the last take's score on the card; a new take clears it when it begins.
TEST_F(PronunciationScreen, TheLastScoreStaysUntilTheNextTakeBegins) {
    show(R"({"steps": [{"after": 0.01, "final": "きって"}]})");
    record();
    feed(0.3);
    serveUntil([&] { return ui->hasId("pron-result"); });
    ui->tapId("pron-item-6");
    EXPECT_EQ(text("pron-kanji"), "東京");
    EXPECT_EQ(text("pron-heard"), "Nghe được: きって");
    record();
    EXPECT_TRUE(recording());
    EXPECT_FALSE(ui->hasId("pron-result"));
}

// A take the microphone refuses still leaves the last word's score behind: no score under another word.
TEST_F(PronunciationScreen, ADeniedMicrophoneClearsTheLastWordsScore) {
    show(R"({"steps": [{"after": 0.01, "final": "きって"}]})");
    record();
    feed(0.3);
    serveUntil([&] { return ui->hasId("pron-result"); });
    microphone->status = audio::RecordPermissionStatus::denied;
    ui->tapId("pron-item-6");
    record();
    EXPECT_EQ(text("pron-kanji"), "東京");
    EXPECT_EQ(text("pron-error"), Recognizer::kPermissionMessage);
    EXPECT_FALSE(ui->hasId("pron-result"));
}
