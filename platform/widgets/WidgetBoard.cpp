#include "widgets/WidgetBoard.h"

#include <cmath>

#include "ui/Views.h"
#include "widgets/WidgetActions.h"

namespace velmarin::widgets {
namespace {

using namespace ui;

bool isSystemFamily(WidgetFamily family) {
    return family == WidgetFamily::systemSmall || family == WidgetFamily::systemMedium || family == WidgetFamily::systemLarge ||
           family == WidgetFamily::systemExtraLarge;
}

// Relative luminance (WCAG) of a colour's light value.
double luminance(const Rgba& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// A container background that keeps one colour in both appearances is drawn on in the appearance it
// calls for: a light one takes the light scheme's black text whatever the board's scheme, a dark one the
// dark scheme's white text (set as well as the scheme, as for the island: the text colour the page
// inherits was resolved in the board's scheme). A background that follows the appearance leaves the
// board's scheme alone.
void drawOnItsBackground(View& widget, const Color& background) {
    if (background.isAdaptive() || background.light().a < 1) return;
    // Black text and white text read equally well on a luminance of about 0.18.
    const bool light = luminance(background.light()) > 0.18;
    widget.foregroundStyle(light ? Color::black() : Color::white())
        .environmentColorScheme(light ? ColorScheme::light : ColorScheme::dark);
}

View drawn(const WidgetHost::Shown& shown, const std::string& identifier) {
    const Size size = phoneSize(shown.family);
    View widget = shown.entry.draw(shown.family);
    if (isSystemFamily(shown.family)) {
        drawOnItsBackground(widget, shown.widget->background());
        widget.padding(16)
            .frame(size.width, size.height)
            .background(shown.widget->background())
            .clipShape(RoundedRectangle(22));
    } else {
        widget.frame(size.width, size.height)
            .clipShape(shown.family == WidgetFamily::accessoryCircular ? Circle() : RoundedRectangle(8));
    }
    widget.accessibilityIdentifier(identifier);
    if (shown.preview) widget.disabled(true);
    return VStack({.alignment = HAlign::center, .spacing = 6},
                  {widget, Text(std::string(familyLabel(shown.family))).font(Font::caption()).foregroundStyle(Color::secondary())})
        .id(identifier);
}

std::string identifierOf(const WidgetHost::Shown& shown) {
    return shown.widget->kind() + "/" + std::string(familyName(shown.family));
}

View caption(std::string text) { return Text(std::move(text)).font(Font::caption()).foregroundStyle(Color::secondary()); }

// The island's presentations on the dark pill a phone draws them in, edged with the keyline tint, in
// the dark appearance whatever the board's (its primary text is light); a tap opens the island's URL.
View island(View content, const ActivityPresentations& shown, const Shape& shape, double width, double height, double inset = 10) {
    View pill = std::move(content);
    pill.padding(inset)
        .frame(width, height)
        .foregroundStyle(Color::white())
        .environmentColorScheme(ColorScheme::dark)
        .background(Fill(shape, Color::black()))
        .overlay(StrokeBorder(shape, shown.keylineTint, 1.5));
    if (!shown.islandURL.empty()) pill = widgets::widgetURL(std::move(pill), shown.islandURL);
    return pill;
}

View activitySection(const WidgetHost::ShownActivity& shown) {
    const auto& views = shown.presentations;
    const std::string prefix = "activity/" + shown.activity.type + "/";
    View lockScreen = views.lockScreen;
    lockScreen.frame(360, std::nullopt)
        .background(Fill(RoundedRectangle(22), views.lockScreenBackgroundTint))
        .tint(views.lockScreenActionForeground)
        .accessibilityIdentifier(prefix + "lockScreen");
    View expanded = island(VStack({.alignment = HAlign::center, .spacing = 8},
                                  {HStack({.alignment = VAlign::top, .spacing = 12}, {views.expandedLeading, Spacer(0), views.expandedTrailing}),
                                   views.expandedBottom}),
                           views, RoundedRectangle(40), 360, 180);
    expanded.accessibilityIdentifier(prefix + "expanded");
    View compact = island(HStack({.alignment = VAlign::center, .spacing = 8}, {views.compactLeading, Spacer(0), views.compactTrailing}),
                          views, Capsule(), 250, 40);
    compact.accessibilityIdentifier(prefix + "compact");
    View minimal = island(views.minimal, views, Circle(), 44, 44, 4);
    minimal.accessibilityIdentifier(prefix + "minimal");
    return VStack({.alignment = HAlign::leading, .spacing = 8},
                  {lockScreen, caption("Màn hình khóa"), expanded, caption("Mở rộng"),
                   HStack({.alignment = VAlign::center, .spacing = 12}, {compact, minimal}), caption("Thu gọn, tối giản")})
        .id(prefix + shown.activity.id);
}

}  // namespace

View WidgetBoard::body() const {
    std::vector<View> sections;
    std::vector<View> activities;
    for (const auto& shown : host->activities()) activities.push_back(activitySection(shown));
    if (!activities.empty()) sections.push_back(FlowStack(20, 20, std::move(activities)));
    std::vector<View> placed;
    for (const auto& shown : host->placed()) placed.push_back(drawn(shown, identifierOf(shown)));
    sections.push_back(FlowStack(20, 20, std::move(placed)));

    std::vector<View> controls;
    for (const auto* control : host->controls())
        controls.push_back(control->view().accessibilityIdentifier(control->kind()).id(control->kind()));
    sections.push_back(FlowStack(12, 12, std::move(controls)));

    const StaticConfiguration* widget = nullptr;
    std::vector<View> previews;
    auto closeGallery = [&] {
        if (!widget) return;
        sections.push_back(Divider());
        sections.push_back(Text(widget->displayName()).font(Font::headline()));
        sections.push_back(Text(widget->descriptionText()).font(Font::subheadline()).foregroundStyle(Color::secondary()));
        sections.push_back(FlowStack(20, 20, std::move(previews)));
        previews.clear();
    };
    for (const auto& shown : host->gallery()) {
        if (shown.widget != widget) {
            closeGallery();
            widget = shown.widget;
        }
        previews.push_back(drawn(shown, "preview/" + identifierOf(shown)));
    }
    closeGallery();
    return ScrollView({VStack({.alignment = HAlign::leading, .spacing = 20}, std::move(sections)).padding(24)});
}

}  // namespace velmarin::widgets
