#pragma once
// WidgetBoard: the page that stands in for the home and lock screens: every placed widget at a
// phone's size for its family, on its container background (system families; a background of one
// colour in both appearances is drawn on in the appearance it calls for), the controls, and
// the gallery of each widget's previews under its display name and description. Placed widgets take
// taps; previews do not (as on a phone, where a widget in the gallery only shows what it looks like).
// Running live activities come first: the lock-screen panel and the island's presentations of each,
// identified "activity/<attributes type>/<lockScreen|expanded|compact|minimal>".
// Each widget is labelled under it with its family's Vietnamese label (familyLabel); it carries the
// accessibility identifier "<kind>/<family>" (previews "preview/<kind>/<family>",
// controls "<kind>"), for the browser tests.
// Main actor (a view).

#include "ui/View.h"
#include "widgets/WidgetHost.h"

namespace velmarin::widgets {

struct WidgetBoard {
    const WidgetHost* host = nullptr;
    ui::View body() const;
};

}  // namespace velmarin::widgets
