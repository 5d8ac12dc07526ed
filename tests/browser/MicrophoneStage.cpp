// The microphone's stage: one recogniser over the page's microphone, with a record button and its
// published state as texts, so the browser suite microphone.mjs can drive the capture in a real page
// (fake device, a WAV the suite writes) without the practice card. Recognition is the scripted
// stand-in when VELMARIN_SPEECH_SCRIPT names a script, else there is none. Prints "READY <url>" once it
// serves; stops on SIGINT or SIGTERM.
// Usage: velmarin_microphone_stage

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "pronunciation/JapaneseSpeechRecognizer.h"
#include "runtime/MainActor.h"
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
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts: only the waiter takes them

    runtime::RunLoop loop(runtime::SystemClock::shared());
    runtime::MainActor::install(&loop);
    int status = 0;
    {
        auto microphone = ui::PageMicrophone::create();
        ui::Host host{Stage{}};
        host.put(std::make_shared<JapaneseSpeechRecognizer::Services>(JapaneseSpeechRecognizer::Services{
            .makeRecognizer = [](const std::string& locale) { return platform::speech::SpeechRecognizer::make(locale); },
            .speechAuthorization = platform::speech::SpeechAuthorization::system(JapaneseSpeechRecognizer::kLocale),
            .recordPermission = microphone->recordPermission(),
            .audioSession = microphone->audioSession(),
            .makeEngine = [microphone] { return microphone->makeEngine(); },
        }));
        ui::WebServer server(host, {.title = "Velmarin — micro", .microphone = microphone});
        if (!server.start()) {
            std::cerr << "microphone stage: cannot listen on 127.0.0.1\n";
            status = 1;
        } else {
            std::cout << "READY " << server.url() << std::endl;
            std::thread waiter([&] {
                int signal = 0;
                sigwait(&signals, &signal);
                loop.stop();
            });
            loop.run();
            waiter.join();
            server.stop();
        }
    }
    runtime::MainActor::install(nullptr);
    return status;
}
