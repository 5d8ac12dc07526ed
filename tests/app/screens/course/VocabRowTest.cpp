// The vocabulary row in the inspector: which lines the compact card shows for which item, what its
// taps do (listen buttons speak and do not open; anything else opens), and the expanded form's focus
// bar at the ends of the lesson; then rows over N5 lesson 1 of the local study server.
#include "screens/course/VocabRow.h"

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

namespace velmarin::testing {
namespace {

using platform::speech::RecordingSpeechSynthesizer;

// Every field is filled and the expression differs from its reading; id "7" makes each element id
// end in "-7".
LessonVocabItemDTO word() {
    LessonVocabItemDTO item;
    item.id = "7";
    item.expr = "学校";
    item.reading = "がっこう";
    item.hv = "HỌC HIỆU";
    item.meaning = "trường học";
    item.exJa = "学校へ行きます。";
    item.exVi = "Tôi đi đến trường.";
    item.mnemonic = "**Học** ở *trường*";
    return item;
}

// Records the callbacks in the order they fire; the closures capture `this`, so the Recorder must
// outlive any row it built.
struct Recorder {
    std::vector<std::string> calls;
    VocabRow row(LessonVocabItemDTO item, bool expanded, VocabRow::Position position, std::optional<std::string> image = {}) {
        return VocabRow{.item = std::move(item),
                        .expanded = expanded,
                        .position = position,
                        .imageURL = std::move(image),
                        .onOpen = [this] { calls.push_back("open"); },
                        .onClose = [this] { calls.push_back("close"); },
                        .onJump = [this](int by) { calls.push_back("jump " + std::to_string(by)); }};
    }
};

TEST(VocabRowForms, TheCompactCardShowsOnlyWhatTheItemHas) {
    struct Case {
        const char* name;
        std::function<void(LessonVocabItemDTO&)> change;
        std::optional<std::string> image;
        bool reading, hv, example, mnemonic, picture;
    };
    // Rules traced: the reading line only when the expression differs from the reading; Hán-Việt
    // only when not empty; the example and its listen button only with a Japanese example (a
    // translation alone is not enough); the mnemonic hidden when empty or absent; the picture only
    // with an image URL.
    const Case cases[] = {
        {"everything", [](LessonVocabItemDTO&) {}, "http://127.0.0.1:1/img/7.png", true, true, true, true, true},
        {"kana only", [](LessonVocabItemDTO& i) { i.expr = i.reading = "これ"; }, {}, false, true, true, true, false},
        {"no Hán-Việt", [](LessonVocabItemDTO& i) { i.hv.clear(); }, {}, true, false, true, true, false},
        {"translation without example", [](LessonVocabItemDTO& i) { i.exJa.clear(); }, {}, true, true, false, true, false},
        {"empty mnemonic", [](LessonVocabItemDTO& i) { i.mnemonic = ""; }, {}, true, true, true, false, false},
        {"no mnemonic", [](LessonVocabItemDTO& i) { i.mnemonic.reset(); }, {}, true, true, true, false, false},
    };
    // One recorder serves every case; nothing is tapped, so no call may be recorded (checked at
    // the end).
    Recorder recorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LessonVocabItemDTO item = word();
        c.change(item);
        ui::Inspector ui{recorder.row(item, false, {0, 3}, c.image)};
        EXPECT_EQ(ui.hasId("vocab-reading-7"), c.reading);
        EXPECT_EQ(ui.hasId("vocab-hv-7"), c.hv);
        EXPECT_EQ(ui.hasId("vocab-example-7"), c.example);
        EXPECT_EQ(ui.hasId("vocab-listen-example-7"), c.example);
        EXPECT_EQ(ui.hasId("vocab-mnemonic-7"), c.mnemonic);
        EXPECT_EQ(ui.hasId("vocab-picture-7"), c.picture);
        EXPECT_TRUE(ui.hasText(item.expr));
        EXPECT_TRUE(ui.hasText(item.meaning));
        EXPECT_FALSE(ui.hasId("vocab-focus-7"));
    }
    ui::Inspector ui{recorder.row(word(), false, {0, 3})};
    // The Hán-Việt line carries a "Hán-Việt: " prefix.
    EXPECT_EQ(ui.findId("vocab-hv-7").text, "Hán-Việt: HỌC HIỆU");
    const auto& open = ui.findId("vocab-open-7");
    // The open button reads the expression, then the meaning.
    EXPECT_EQ(open.modifier<ui::mod::AccessibilityLabel>()->text, "学校, trường học");
    EXPECT_EQ(open.modifier<ui::mod::AccessibilityHint>()->text, "Chạm để xem chi tiết");
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(VocabRowForms, TheFocusBarStepsWithinTheLessonOnly) {
    struct Case { VocabRow::Position position; std::string text; bool previous, next; };
    // Position is {index, count}, shown as index + 1 over count; previous is enabled only for
    // index > 0, next only for index < count - 1. E.g. {12, 12} shows "13/12" with previous on;
    // {-1, 12} shows "0/12" with next on.
    const Case cases[] = {
        {{0, 12}, "1/12", false, true},  {{2, 12}, "3/12", true, true}, {{11, 12}, "12/12", true, false},
        {{0, 1}, "1/1", false, false},   {{12, 12}, "13/12", true, false},  // past the end: no step further out
        {{-1, 12}, "0/12", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Recorder recorder;
        ui::Inspector ui{recorder.row(word(), true, c.position)};
        EXPECT_EQ(ui.findId("vocab-position-7").text, c.text);
        EXPECT_EQ(ui.isEnabled(ui.findId("vocab-previous-7")), c.previous);
        EXPECT_EQ(ui.isEnabled(ui.findId("vocab-next-7")), c.next);
        // All three buttons are tapped in every case; a disabled one records nothing, so only the
        // enabled jumps come before "close".
        ui.tapId("vocab-previous-7");
        ui.tapId("vocab-next-7");
        ui.tapId("vocab-close-7");
        std::vector<std::string> expected;
        if (c.previous) expected.push_back("jump -1");
        if (c.next) expected.push_back("jump 1");
        expected.push_back("close");
        EXPECT_EQ(recorder.calls, expected);
    }
}

// Rows over the lesson as its workspace lays them out: one expanded at a time.
struct LessonRows {
    // Neither pointer is owned: the test's lesson and expanded index must outlive the inspector.
    const std::vector<LessonVocabItemDTO>* items = nullptr;
    std::optional<std::size_t>* expanded = nullptr;
    ui::View body() const {
        const AppModel& app = ui::environment<AppModel>();
        std::vector<ui::View> rows;
        for (std::size_t i = 0; i < items->size(); ++i)
            rows.push_back(VocabRow{.item = (*items)[i],
                                    .expanded = *expanded == i,
                                    .position = {static_cast<std::int64_t>(i), static_cast<std::int64_t>(items->size())},
                                    .imageURL = app.imageURL((*items)[i].imageUrl),
                                    .onOpen = [e = expanded, i] { *e = i; },
                                    .onClose = [e = expanded] { e->reset(); },
                                    .onJump = [e = expanded](int by) { **e += by; }}
                               .body()
                               .id((*items)[i].id));
        return ui::ScrollView({ui::VStack({.spacing = 12}, std::move(rows))});
    }
};

class VocabRowLesson : public ShellFixture {};

TEST_F(VocabRowLesson, ListenButtonsSpeakAndDoNotOpenAndATapOnTheCardOpens) {
    auto lesson = model->api()->lessonWorkspace("jlpt-n5", 1);
    ASSERT_TRUE(lesson) << lesson.error().errorDescription();
    // Twelve items are needed for the "3/12" position read below.
    ASSERT_GE(lesson->vocab.size(), 12u);
    // The TTS takes ownership of the recording synthesizer; the raw pointer is kept only to read
    // what was spoken.
    auto owned = std::make_unique<RecordingSpeechSynthesizer>();
    auto* synthesizer = owned.get();
    auto tts = std::make_shared<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    std::optional<std::size_t> expanded;
    auto ui = show(LessonRows{.items = &lesson->vocab, .expanded = &expanded});
    ui->put(tts);

    auto spoken = [&] {
        std::vector<std::string> texts;
        for (const auto& u : synthesizer->spoken()) texts.push_back(u.text);
        return texts;
    };
    ui->tapId("vocab-listen-1");
    ui->tapId("vocab-listen-example-1");
    // A listen button speaks the word, then the example, and leaves every row closed.
    EXPECT_EQ(spoken(), (std::vector<std::string>{"先生", "先生は教室にいます。"}));
    EXPECT_EQ(expanded, std::nullopt);
    EXPECT_TRUE(ui->hasId("vocab-picture-31")) << "the one word with a picture";
    EXPECT_FALSE(ui->hasId("vocab-reading-47")) << "これ is written in kana";
    EXPECT_TRUE(ui->hasId("vocab-mnemonic-30"));

    // 学校 is the third item (index 2, id "3"); a tap on its text, away from any listen button,
    // opens it.
    ui->tap(ui->findText("学校"));
    EXPECT_EQ(expanded, 2u);
    // Opening changes `expanded` outside the view; a render is needed before the expanded row
    // shows.
    ui->render();
    ASSERT_TRUE(ui->hasId("vocab-focus-3"));
    EXPECT_EQ(ui->findId("vocab-position-3").text, "3/12");
    // The expanded row shows its card's back and no card number.
    EXPECT_TRUE(ui->hasId("card-back")) << "opened on its revealed side";
    EXPECT_FALSE(ui->hasId("card-number"));
    ui->tapId("vocab-next-3");
    ui->render();
    EXPECT_TRUE(ui->hasId("vocab-focus-4"));
    // Moving on collapses the row left, so its compact open button is back.
    EXPECT_TRUE(ui->hasId("vocab-open-3")) << "the row left goes back to its card";
    ui->tapId("vocab-close-4");
    ui->render();
    EXPECT_FALSE(ui->hasId("vocab-focus-4"));
    // Item 47 is the twelfth, index 11, so its expanded form has no next step.
    ui->tapId("vocab-open-47");
    EXPECT_EQ(expanded, 11u);
    ui->render();
    EXPECT_FALSE(ui->isEnabled(ui->findId("vocab-next-47")));
}

}  // namespace
}  // namespace velmarin::testing
