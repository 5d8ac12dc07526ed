/*
 * Registers the due-card widget under its kind as a static configuration. DueCardProvider supplies
 * the timeline entries, and a DueCardWidgetView is built for each entry and family. It also sets
 * the background, display name, description and the five supported families.
 */
#include "DueCardWidget.h"

#include "DueCardProvider.h"
#include "DueCardWidgetView.h"

namespace velmarin {

widgets::StaticConfiguration DueCardWidget::body() {
    using widgets::WidgetFamily;
    return widgets::StaticConfiguration(std::string(kind), DueCardProvider{},
                                        [](const DueCardEntry& entry, WidgetFamily family) -> ui::View {
                                            // Called for each entry and family; the view chooses
                                            // its own layout from the family handed in here.
                                            return DueCardWidgetView{.family = family, .entry = entry};
                                        })
        .containerBackground(ui::Color::rgb(0.96, 0.94, 0.90))
        .configurationDisplayName("Thẻ đến hạn")
        .description("Thẻ sắp quên nhất theo FSRS — chạm để ôn tập.")
        .supportedFamilies({WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::accessoryCircular,
                            WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline});
}

}  // namespace velmarin
