#pragma once
// The course screens' fixtures: the screens in the inspector over an AppModel on the local study
// server (CourseScreens), and over a scripted server whose replies a test holds and releases, the
// local server lending its lesson 1 and patterns (CourseScreensScripted). Outside an anonymous
// namespace: both test files name these fixtures, and a test suite must be one type.

#include <gtest/gtest.h>

#include "HeldReplies.h"
#include "ShellFixture.h"
#include "screens/common/LessonPickerSheet.h"
#include "screens/course/LessonWorkspaceView.h"
#include "system/speech/AudioSession.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

namespace velmarin::testing {

template <class Screen>
struct InStack {
    Screen screen{};
    ui::View body() const { return ui::NavigationStack(ui::View(screen)); }
};

// A screen presenting the picker, as the study screen and the rapid review do.
struct PickerHost {
    std::string level = "N5";
    std::function<void(std::int64_t, std::vector<Card>)> onPick{};
    struct State {
        bool shown = true;
    };
    ui::View body(State& s) const {
        return ui::Text("host").sheet({[&s] { return s.shown; }, [&s](bool on) { s.shown = on; }},
                                      s.shown ? ui::View(LessonPickerSheet{.level = level, .onPick = onPick}) : ui::EmptyView(),
                                      LessonPickerSheet::kDetents);
    }
};

class CourseScreens : public ShellFixture {
protected:
    template <class Screen>
    const typename Screen::State& stateOf() {
        auto found = ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(Screen); });
        return ui->state<typename Screen::State>(*found.at(0));
    }
    void renderUntil(const std::function<bool()>& done) {
        serveUntil([&] {
            ui->render();
            return done();
        });
    }
    std::vector<std::string> rowIds(const std::string& prefix) {
        std::vector<std::string> ids;
        for (const ui::Node* n : ui->findAll([&](const ui::Node& n) {
                 const auto* id = n.modifier<ui::mod::AccessibilityIdentifier>();
                 return id && id->text.rfind(prefix, 0) == 0;
             }))
            ids.push_back(n->modifier<ui::mod::AccessibilityIdentifier>()->text.substr(prefix.size()));
        return ids;
    }
    void openLesson(std::int64_t lessonNo) {
        ui = show(InStack<LessonWorkspaceView>{{.level = "N5", .lessonNo = lessonNo}});
        ui->put(tts);
        EXPECT_TRUE(ui->hasId("lesson-loading")) << "the first drawing is the loading view";
        renderUntil([&] { return stateOf<LessonWorkspaceView>().loads >= 1; });
    }
    std::vector<std::string> spoken() {
        std::vector<std::string> texts;
        for (const auto& u : synthesizer->spoken()) texts.push_back(u.text);
        return texts;
    }
    void TearDown() override {
        ui.reset();
        ShellFixture::TearDown();
    }

    platform::speech::RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> tts = [this] {
        auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        return std::make_shared<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    }();
    std::unique_ptr<ui::Inspector> ui;
};

// The model talks to the scripted server; the local study server only lends its lesson 1 and patterns.
class CourseScreensScripted : public CourseScreens {
protected:
    void SetUp() override {
        CourseScreens::SetUp();
        auto lesson = model->api()->lessonWorkspace("jlpt-n5", 1);
        ASSERT_TRUE(lesson);
        lessonBody = lesson->toJson().dump();
        auto patterns = model->api()->sentencePatterns("N5", 1, 30);
        ASSERT_TRUE(patterns);
        Json list = Json::array();
        for (const auto& pattern : *patterns) list.push_back(pattern.toJson());
        patternBody = list.dump();
        settle();
        model.reset();
        runtime.runUntilIdle();
        model = AppModel::create(std::make_shared<VelmarinAPI>(held.base(), std::chrono::milliseconds(5000)), defaults,
                                 standardDefaults);
        settle();
    }
    void TearDown() override {
        held.releaseAll();
        CourseScreens::TearDown();
    }
    // The loop is served in short spans: a request reaching the server posts nothing to wake it.
    bool serveUntilReached(int arrived, int answered) {
        for (int i = 0; i < 400 && !held.reached(arrived, answered); ++i)
            runtime.runUntil([&] { return held.reached(arrived, answered); }, std::chrono::milliseconds(25));
        return held.reached(arrived, answered);
    }
    std::string lessonBody, patternBody;
    HeldReplies held;
};

}  // namespace velmarin::testing
