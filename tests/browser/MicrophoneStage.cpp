// The microphone's stage: one recogniser over the page's microphone, with a record button and its
// published state as texts, so the browser suite microphone.mjs can drive the capture in a real page
// (fake device, a WAV the suite writes) without the practice card. Recognition is the program's: the
// scripted stand-in when VELMARIN_SPEECH_SCRIPT names a script, else whisper when VELMARIN_SPEECH_MODEL
// (or the application folder's models/) gives a model, else none. Prints "READY <url>" once it
// serves; stops on SIGINT or SIGTERM.
// Usage: velmarin_microphone_stage

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "StageLoop.h"
#include "pronunciation/JapaneseSpeechRecognizer.h"
#include "recognition/SystemSpeechRecognizer.h"
#include "runtime/MainActor.h"
#include "system/speech/SpeechWorkers.h"
#include "ui/Host.h"
#include "ui/PageMicrophone.h"
#include "ui/Views.h"
#include "ui/WebServer.h"

using namespace velmarin;

namespace {

std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

struct Stage {
    struct State {
        std::shared_ptr<JapaneseSpeechRecognizer> recognizer;
        int levels = 0;  // level changes seen while recording, as the card's bars count them
        double lastLevel = 0;
    };
    ui::View body(State& s) const {
        using namespace ui;
        if (!s.recognizer) s.recognizer = JapaneseSpeechRecognizer::create(environment<JapaneseSpeechRecognizer::Services>());
        auto& r = *s.recognizer;
        if (r.isRecording() && r.level() != s.lastLevel) ++s.levels;
        s.lastLevel = r.level();
        return VStack({
            Button(r.isRecording() ? "Dừng" : "Ghi âm",
                   [&s] {
                       if (s.recognizer->isRecording()) s.recognizer->stop();
                       else runtime::spawn(s.recognizer->start());
                   })
                .accessibilityIdentifier("mic-record"),
            Text(r.isRecording() ? "recording" : r.isStarting() ? "starting" : "idle").accessibilityIdentifier("mic-state"),
            Text(figure(r.level())).accessibilityIdentifier("mic-level"),
            Text(figure(r.peakLevel())).accessibilityIdentifier("mic-peak"),
            Text(std::to_string(s.levels)).accessibilityIdentifier("mic-levels"),
            Text("[" + r.transcript() + "]").accessibilityIdentifier("mic-transcript"),
            Text(r.errorMessage().value_or("")).accessibilityIdentifier("mic-error"),
        });
    }
};

}  // namespace

int main() {
    testing::StageLoop stage;
    int status = 0;
    {
        auto microphone = ui::PageMicrophone::create();
        ui::Host host{Stage{}};
        host.put(std::make_shared<JapaneseSpeechRecognizer::Services>(JapaneseSpeechRecognizer::Services{
            .makeRecognizer = [](const std::string& locale) { return platform::recognition::makeSystemSpeechRecognizer(locale); },
            .speechAuthorization = platform::recognition::systemSpeechAuthorization(JapaneseSpeechRecognizer::kLocale),
            .recordPermission = microphone->recordPermission(),
            .audioSession = microphone->audioSession(),
            .makeEngine = [microphone] { return microphone->makeEngine(); },
        }));
        ui::WebServer server(host, {.title = "Velmarin — micro", .microphone = microphone});
        status = stage.serve(server, "microphone stage");
    }
    // A take stopped as the page went may still be in a step of the speech engine, or a model still
    // loading: exit() tears down the engine's state under them, so the stage ends after them.
    if (!platform::speech::SpeechWorkers::awaitAll(std::chrono::seconds(10))) {
        std::cerr << "microphone stage: speech work did not stop within 10 s; ending without it\n";
        std::cout.flush();
        std::_Exit(status);
    }
    return status;
}
