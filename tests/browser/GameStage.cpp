// The timed games' stage: the conjugation battle and the vocabulary rush, each pushed from a list onto
// one navigation stack, as the games hub will push them, over the application model against the study
// server that VELMARIN_SERVER_URL names (the learner's data under VELMARIN_HOME). The browser suite
// games.mjs drives it until the hub exists. Prints "READY <url>" once it serves; stops on SIGINT or
// SIGTERM.
// Usage: velmarin_game_stage [port]

#include <cstdlib>
#include <iostream>

#include "StageLoop.h"
#include "appmodel/AppModel.h"
#include "screens/games/ConjugationBattleView.h"
#include "screens/games/VocabRushView.h"
#include "shell/design/AppIcon.h"
#include "shell/design/VLTheme.h"
#include "system/CoalescedFile.h"
#include "system/speech/SpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"
#include "ui/WebServer.h"

using namespace velmarin;

namespace {

struct Stage {
    ui::View body() const {
        using namespace ui;
        return NavigationStack(VStack({.spacing = VLSpacing::md}, {
            NavigationLink(Text("Đấu trường chia động từ").font(VLType::lead), ConjugationBattleView{})
                .accessibilityIdentifier("stage-battle"),
            NavigationLink(Text("Tốc độ từ vựng").font(VLType::lead), VocabRushView{})
                .accessibilityIdentifier("stage-rush"),
            Spacer(),
        })
                                   .padding(VLSpacing::lg)
                                   .frame({.maxWidth = infinity, .maxHeight = infinity})
                                   .background(VLColor::canvas)
                                   .navigationTitle("Trò chơi"))
            .tint(VLColor::seal);  // the window's tint, as the root view gives it
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::StageLoop stage;
    int status = 0;
    {
        auto model = AppModel::create();
        ui::Host host{Stage{}};
        host.put(model);
        host.put(std::make_shared<JapaneseTTS>(platform::speech::makeSystemSpeechSynthesizer(), platform::speech::AudioSession::system()));
        host.put(platform::DefaultsStore::standard());
        ui::WebServer server(host, {.title = "Velmarin — trò chơi",
                                    .colorTokens = VLColor::all(),
                                    .iconSvg = std::string(appIconSvg()),
                                    .port = argc > 1 ? std::atoi(argv[1]) : 0});
        status = stage.serve(server, "game stage");
    }
    platform::CoalescedFile::flushAll();
    return status;
}
