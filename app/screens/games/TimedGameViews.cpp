/*
 * Builds the pieces that timed game screens share: the play column, the score label, the combo
 * label and the centred result card. The column and the result card are both held to
 * kGameColumnWidth and centred in the full width, so the two line up.
 */
#include "screens/games/TimedGameViews.h"

#include <utility>

#include "screens/games/GameEnvironment.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

View timedGameColumn(View header, GameTimeBar timer, std::vector<View> rows) {
    std::vector<View> column;
    // Three more slots than rows: the header, the time bar and the closing spacer.
    column.reserve(rows.size() + 3);
    column.push_back(std::move(header));
    column.push_back(View(std::move(timer)).padding(Edges::horizontal, VLSpacing::md));
    for (View& row : rows) column.push_back(std::move(row));
    column.push_back(Spacer());
    return VStack({.spacing = VLSpacing::lg}, std::move(column))
        .compactHeight({.spacing = VLSpacing::sm})
        // Every row takes the column's width, up to kGameColumnWidth, and the column stands in the middle.
        .frame({.maxWidth = infinity})
        .frame({.maxWidth = kGameColumnWidth})
        .padding(Edges::top, VLSpacing::md)
        .compactHeight({.padding = VLSpacing::xs, .paddingEdges = Edges::top})
        .modifier(vlTabBarClearance())
        .frame({.maxWidth = infinity});
}

View timedGameScore(std::int64_t score, const std::string& identifierPrefix) {
    return Label(std::to_string(score), "star.fill")
        .font(VLType::body.weight(Weight::bold))
        .foregroundStyle(VLColor::ochre)
        .lineLimit(1)
        .accessibilityIdentifier(identifierPrefix + "-score");
}

// Below 2 the combo shows nothing: 1 gives no label, and 4 gives "x4".
View timedGameCombo(std::int64_t combo, const std::string& identifierPrefix) {
    return When(combo >= 2, Text("x" + std::to_string(combo))
                                .font(VLType::captionSemibold)
                                .foregroundStyle(VLColor::seal)
                                .accessibilityIdentifier(identifierPrefix + "-combo"));
}

// The first frame holds the card to the column's width; the second centres that in the whole
// width.
View timedGameResult(GameOverCard card) {
    return View(std::move(card)).frame({.maxWidth = kGameColumnWidth}).frame({.maxWidth = infinity});
}

}  // namespace velmarin
