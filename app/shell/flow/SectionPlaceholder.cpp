/*
 * Builds a section's placeholder screen: a full-size unavailable note with the section's symbol,
 * filling its frame.
 */
#include "shell/flow/SectionPlaceholder.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

ui::View SectionPlaceholder::body() const {
    using namespace ui;
    // An empty title falls back to the section's own title.
    const std::string shown = title.empty() ? std::string(velmarin::title(section)) : title;
    return ContentUnavailableView(shown, std::string(symbol(section)), "Phần này sẽ có trong một bản sau.")
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityIdentifier("placeholder-" + std::string(rawValue(section)))
        .navigationTitle(shown);
}

}  // namespace velmarin
