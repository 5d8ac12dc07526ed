/*
 * Builds the grade bar: body puts a caption (left out when compact) over either the compact text
 * strip or the row of glass buttons, and both rows walk kAllRatings to make one button per grade.
 * Each button's action comes from press, which bumps the shared State::ratingTick and then hands
 * the grade to onRate. withKeyAndTick adds the digit shortcut, the light impact keyed on that
 * counter, and the test identifier. ratingColor gives both layouts, and the session summary, one
 * colour per grade.
 */
#include "screens/study/RatingBar.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

const Color& ratingColor(Rating rating) {
    switch (rating) {
        case Rating::again: return VLColor::sakura;
        case Rating::hard: return VLColor::ochre;
        case Rating::good: return VLColor::matcha;
        case Rating::easy: return VLColor::action;
    }
    // Reached only by a value outside the four cases; such a value is drawn in ink.
    return VLColor::ink;
}

std::string RatingBar::secondLine(const std::map<Rating, std::string>& previews, Rating rating) {
    auto it = previews.find(rating);
    // With previews {good: "3d"}, good shows "3d" while every other grade shows its raw value, the
    // same text its keyboard shortcut uses.
    return it != previews.end() ? it->second : std::to_string(rawValue(rating));
}

View RatingBar::body(State& s) const {
    return VStack({.spacing = VLSpacing::xs}, {
        When(!compact, Text("ĐÁNH GIÁ MỨC ĐỘ GHI NHỚ")
                           .font(VLType::microSemibold)
                           .foregroundStyle(VLColor::inkSubtle)
                           .tracking(1.2)),
        compact ? compactRow(s) : glassRow(s),
    });
}

std::function<void()> RatingBar::press(State& s, Rating rating) const {
    // The tick is counted before onRate is called, so the feedback plays even when no handler is
    // set.
    return [&s, onRate = onRate, rating] {
        ++s.ratingTick;
        if (onRate) onRate(rating);
    };
}

View RatingBar::withKeyAndTick(View button, Rating rating, const State& s) const {
    // Shortcut and identifier share the grade's raw value, so a key and its "rating-" identifier
    // always match. All buttons watch the one ratingTick, so any press replays the impact.
    return button.keyboardShortcut(std::to_string(rawValue(rating)))
        .sensoryFeedback(Feedback::impact(Feedback::ImpactWeight::light, 1.0), s.ratingTick)
        .accessibilityIdentifier("rating-" + std::to_string(rawValue(rating)));
}

View RatingBar::compactRow(State& s) const {
    std::vector<View> entries;
    for (Rating rating : kAllRatings) {
        View content = HStack({.alignment = VAlign::firstTextBaseline, .spacing = 3}, {
                         Text(std::string(label(rating))).font(Font::system(14, Weight::semibold)),
                         Text(secondLine(previews, rating))
                             .font(Font::system(10, Weight::medium))
                             .foregroundStyle(VLColor::inkSubtle),
                     })
                         .foregroundStyle(ratingColor(rating))
                         .frame({.maxWidth = infinity})
                         .padding(Edges::vertical, 7)
                         .contentShape(Rectangle());
        std::vector<View> entry{
            withKeyAndTick(Button(std::move(content), press(s, rating)).buttonStyle(BuiltinButtonStyle::plain), rating, s)};
        // A hairline follows every grade except the last, so the strip has separators only between
        // entries.
        if (rating != kAllRatings.back())
            entry.push_back(Fill(Rectangle(), VLColor::inkSubtle.opacity(0.2)).frame(1, 16));
        // The button and its hairline share one id from the grade's case name, so the pair keeps a
        // stable identity across renders.
        entries.push_back(Group(std::move(entry)).id(std::string(caseName(rating))));
    }
    return HStack({.spacing = 0}, std::move(entries));
}

View RatingBar::glassRow(State& s) const {
    std::vector<View> buttons;
    for (Rating rating : kAllRatings) {
        View content = VStack({.spacing = 1}, {
                         Text(std::string(label(rating))).font(VLType::note.weight(Weight::semibold)),
                         Text(secondLine(previews, rating)).font(VLType::micro).opacity(0.75),
                     })
                         .frame({.maxWidth = infinity})
                         .padding(Edges::vertical, 10)
                         .foregroundStyle(ratingColor(rating));
        View button = Button(std::move(content), press(s, rating))
                          .buttonStyle(VLTactileButtonStyle{})
                          .glassEffect(Glass::regular().tint(ratingColor(rating).opacity(0.28)), RoundedRectangle(VLRadius::control));
        buttons.push_back(withKeyAndTick(std::move(button), rating, s).id(std::string(caseName(rating))));
    }
    return HStack({.spacing = VLSpacing::sm}, std::move(buttons));
}

}  // namespace velmarin
