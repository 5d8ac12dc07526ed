/*
 * Builds the games list from kGames, one navigation row per entry, with each row's destination
 * chosen by its id.
 */
#include "screens/games/GamesView.h"

#include "screens/games/ConjugationBattleView.h"
#include "screens/games/KanjiConnectView.h"
#include "screens/games/KarutaView.h"
#include "screens/games/VocabRushView.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {

// Each game is made afresh when its row pushes it.
View destination(std::string_view id) {
    // Ids are compared exactly, case included.
    if (id == "Karuta") return KarutaView{};
    if (id == "VocabRush") return VocabRushView{};
    if (id == "KanjiConnect") return KanjiConnectView{};
    // Any id not matched above, ConjugationBattle included, opens the conjugation battle.
    return ConjugationBattleView{};
}

}  // namespace

View GamesView::row(const Game& game) {
    // The string_view id is copied into a string for the row's heading, its view id and its
    // identifier, such as "game-Karuta".
    const std::string id(game.id);
    View label = HStack({.spacing = VLSpacing::md}, {
        Image(std::string(game.symbol)).foregroundStyle(VLColor::seal).frame(28, std::nullopt),
        VStack({.alignment = HAlign::leading}, {
            Text(id).font(VLType::body.weight(Weight::medium)).foregroundStyle(VLColor::ink),
            Text(std::string(game.subtitle)).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
        }),
        Spacer(),
    });
    return NavigationLink(std::move(label), destination(game.id)).id(id).accessibilityIdentifier("game-" + id);
}

View GamesView::body() const {
    std::vector<View> rows;
    // Rows follow the order of kGames.
    for (const Game& game : kGames) rows.push_back(row(game));
    return List(std::move(rows))
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("Trò chơi")
        .accessibilityIdentifier("games-screen");
}

}  // namespace velmarin
