/*
 * Draws the rapid-review live activity from its attributes and content state. presentations()
 * fills every slot of ActivityPresentations, using the helpers here for the lock-screen panel and
 * the expanded trailing column, and body() registers it as the renderer; counter() gives the
 * shared "3/20" text.
 */
#include "RapidReviewLiveActivity.h"

#include "WidgetPalette.h"
#include "ui/Views.h"

namespace velmarin {
namespace {

using namespace ui;

// Warm off-white tint behind the lock-screen panel; it is local to this file, unlike kBrandRed.
const Color kPaper = Color::rgb(0.96, 0.94, 0.90);
// The platform's label colour and its yellow.
const Color kPrimary = Color::adaptive(Color::black(), Color::white());
const Color kSystemYellow = Color::rgb(1.0, 0.8, 0.0);

// Medium-weight serif used for every rendering of the expression, at sizes 44, 40, 17 and 15.
Font serif(double size) { return Font::system(size, Weight::medium, FontDesign::serif); }
// Monospaced digits give "12/20" and "13/20" the same width, so the counter does not jitter as the
// index advances.
Font counterFont() { return Font::caption2().monospacedDigit().weight(Weight::semibold); }

// The left column holds the title row, the reading only when it differs from the expression, and
// the meaning capped at two lines; the right column stacks the expression, which may shrink to
// half size, over the counter.
View lockScreen(const RapidReviewAttributes& attributes, const RapidReviewAttributes::ContentState& state) {
    std::vector<View> title{Text(attributes.deckTitle).font(Font::caption2().weight(Weight::semibold)).foregroundStyle(Color::secondary())};
    if (state.paused) title.push_back(Image("pause.fill").font(Font::caption2()).foregroundStyle(kBrandRed));
    std::vector<View> left{HStack({.alignment = VAlign::center, .spacing = 6}, std::move(title))};
    if (state.reading != state.expression)
        left.push_back(Text(state.reading).font(Font::caption()).foregroundStyle(Color::secondary()));
    left.push_back(Text(state.meaning).font(Font::subheadline()).lineLimit(2));
    return HStack({.alignment = VAlign::center, .spacing = 14},
                  {VStack({.alignment = HAlign::leading, .spacing = 3}, std::move(left)), Spacer(0),
                   VStack({.alignment = HAlign::center, .spacing = 2},
                          {Text(state.expression).font(serif(44)).lineLimit(1).minimumScaleFactor(0.5),
                           Text(RapidReviewLiveActivity::counter(state)).font(counterFont()).foregroundStyle(Color::secondary())})})
        .padding(Edges::horizontal, 16)
        .padding(Edges::vertical, 12);
}

// The bookmark count appears only when at least one card is marked; at zero the column holds the
// counter alone.
View expandedTrailing(const RapidReviewAttributes::ContentState& state) {
    std::vector<View> rows{Text(RapidReviewLiveActivity::counter(state)).font(counterFont()).foregroundStyle(kPrimary)};
    if (state.marked >= 1)
        rows.push_back(Label(std::to_string(state.marked), "bookmark.fill").font(Font::caption2()).foregroundStyle(kSystemYellow));
    return VStack({.alignment = HAlign::trailing, .spacing = 2}, std::move(rows));
}

}  // namespace

// The index is zero-based, so index 2 of total 20 reads "3/20"; neither number is checked against
// the other.
std::string RapidReviewLiveActivity::counter(const RapidReviewAttributes::ContentState& state) {
    return std::to_string(state.index + 1) + "/" + std::to_string(state.total);
}

// Unlike the lock screen, the expanded leading column always shows the reading, even when it
// equals the expression.
widgets::ActivityPresentations RapidReviewLiveActivity::presentations(const widgets::ActivityViewContext<RapidReviewAttributes>& context) {
    const auto& state = context.state;
    return {
        .lockScreen = lockScreen(context.attributes, state),
        .lockScreenBackgroundTint = kPaper,
        .lockScreenActionForeground = kBrandRed,
        .expandedLeading = VStack({.alignment = HAlign::leading, .spacing = 2},
                                  {Text(context.attributes.deckTitle).font(Font::caption2()).foregroundStyle(Color::secondary()),
                                   Text(state.reading).font(Font::caption()).foregroundStyle(Color::secondary()),
                                   Text(state.meaning).font(Font::caption()).lineLimit(2)}),
        .expandedTrailing = expandedTrailing(state),
        .expandedBottom = Text(state.expression).font(serif(40)).lineLimit(1).minimumScaleFactor(0.4),
        .compactLeading = Text(state.expression).font(serif(17)).lineLimit(1),
        .compactTrailing = Text(counter(state)).font(counterFont()),
        .minimal = Text(state.expression).font(serif(15)).lineLimit(1),
        .islandURL = std::string(kURL),
        .keylineTint = kBrandRed,
    };
}

widgets::ActivityConfiguration RapidReviewLiveActivity::body() {
    return widgets::ActivityConfiguration::of<RapidReviewAttributes>(&RapidReviewLiveActivity::presentations);
}

}  // namespace velmarin
