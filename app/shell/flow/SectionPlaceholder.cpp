#include "shell/flow/SectionPlaceholder.h"

#include "screens/RapidReviewView.h"
#include "screens/SavedItemsView.h"
#include "screens/StatsView.h"
#include "shell/design/VLTheme.h"
#include "shell/settings/SettingsView.h"

namespace velmarin {

ui::View SectionPlaceholder::body() const {
    using namespace ui;
    const std::string shown = title.empty() ? std::string(velmarin::title(section)) : title;
    return ContentUnavailableView(shown, std::string(symbol(section)), "Phần này sẽ có trong một bản sau.")
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityIdentifier("placeholder-" + std::string(rawValue(section)))
        .navigationTitle(shown);
}

ui::View appSectionView(AppSection section) {
    switch (section) {
        case AppSection::study: return SectionPlaceholder{.section = section, .title = "Ôn tập"};
        case AppSection::skim: return RapidReviewView{};
        case AppSection::course:
        case AppSection::exam:
        case AppSection::progress: return StatsView{};
        case AppSection::saved: return SavedItemsView{};
        case AppSection::dictionary:
        case AppSection::reader:
        case AppSection::comprehension:
        case AppSection::dialogue:
        case AppSection::pronunciation:
        case AppSection::writer:
        case AppSection::worksheet:
        case AppSection::games:
            return SectionPlaceholder{.section = section};
        case AppSection::settings:
            break;
    }
    return SettingsView{};
}

}  // namespace velmarin
