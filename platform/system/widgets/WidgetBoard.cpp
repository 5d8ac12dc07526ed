/*
 * Builds a scrolling board of the host's widgets: first the placed widgets, then the host's
 * controls, then a gallery of previews grouped under each widget's name and description. drawn()
 * frames one widget at its family's phone size, captions it with the family name and tags it with
 * an identifier of kind/family, with "preview/" before it for gallery entries. That identifier is
 * both the widget's accessibility identifier and the id of the captioned stack, so placed widgets
 * and previews of the same kind and family stay distinct.
 */
#include "system/widgets/WidgetBoard.h"

#include "ui/Views.h"

namespace velmarin::widgets {
namespace {

using namespace ui;

// The four system families get padding, the widget's own background and a corner of 22; any other
// family is only framed and clipped.
bool isSystemFamily(WidgetFamily family) {
    return family == WidgetFamily::systemSmall || family == WidgetFamily::systemMedium || family == WidgetFamily::systemLarge ||
           family == WidgetFamily::systemExtraLarge;
}

View drawn(const WidgetHost::Shown& shown, const std::string& identifier) {
    const Size size = phoneSize(shown.family);
    View widget = shown.entry.draw(shown.family);
    if (isSystemFamily(shown.family)) {
        widget.padding(16)
            .frame(size.width, size.height)
            .background(shown.widget->background())
            .clipShape(RoundedRectangle(22));
    } else {
        // An accessoryCircular widget is clipped to a circle; every other non-system family is
        // clipped to a corner of 8.
        widget.frame(size.width, size.height)
            .clipShape(shown.family == WidgetFamily::accessoryCircular ? Circle() : RoundedRectangle(8));
    }
    widget.accessibilityIdentifier(identifier);
    // A preview is drawn disabled, so the gallery copy takes no input.
    if (shown.preview) widget.disabled(true);
    return VStack({.alignment = HAlign::center, .spacing = 6},
                  {widget, Text(std::string(familyName(shown.family))).font(Font::caption()).foregroundStyle(Color::secondary())})
        .id(identifier);
}

std::string identifierOf(const WidgetHost::Shown& shown) {
    return shown.widget->kind() + "/" + std::string(familyName(shown.family));
}

}  // namespace

View WidgetBoard::body() const {
    std::vector<View> sections;
    std::vector<View> placed;
    for (const auto& shown : host->placed()) placed.push_back(drawn(shown, identifierOf(shown)));
    sections.push_back(FlowStack(20, 20, std::move(placed)));

    std::vector<View> controls;
    for (const auto* control : host->controls())
        controls.push_back(control->view().accessibilityIdentifier(control->kind()).id(control->kind()));
    sections.push_back(FlowStack(12, 12, std::move(controls)));

    // Holds the widget whose previews are being collected. Gallery entries of one widget must
    // arrive consecutively: a change of widget closes the group, so a widget seen again later
    // would get a second heading.
    const StaticConfiguration* widget = nullptr;
    std::vector<View> previews;
    // Emits the pending group as a divider, name, description and its previews. With no widget yet
    // it does nothing, so an empty gallery adds no sections.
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
    // Closes the last group, which no change of widget closed.
    closeGallery();
    return ScrollView({VStack({.alignment = HAlign::leading, .spacing = 20}, std::move(sections)).padding(24)});
}

}  // namespace velmarin::widgets
