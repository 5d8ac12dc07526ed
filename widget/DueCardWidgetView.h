#pragma once
// DueCardWidgetView: one entry of the due-card widget, drawn for its family: the card's expression
// large in a serif face, its reading and meaning, its level and, when cached, its picture; the medium
// family adds two buttons that rate the card from the widget ("Quên" again, "Nhớ" good) and, while
// ratings given in widgets wait for an account that is not signed in, says when they apply. Without a
// card each family shows its empty state. Every layout opens "velmarin://study" when tapped anywhere
// but on a button. A family the widget does not support is drawn as the small one.
// `family` is what the system draws the widget as (the board hands it in, one view per family).
// Main actor; cardImage reads the picture file on the calling thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DueCardEntry.h"
#include "models/Card.h"
#include "system/widgets/WidgetFamily.h"
#include "ui/ImageLoading.h"
#include "ui/View.h"

namespace velmarin {

struct DueCardWidgetView {
    widgets::WidgetFamily family = widgets::WidgetFamily::systemSmall;
    DueCardEntry entry{};

    static constexpr std::string_view kWidgetURL = "velmarin://study";
    static constexpr std::string_view kBrandGlyph = "道";
    static constexpr std::string_view kEmptyText = "Không có thẻ đến hạn";

    ui::View body() const;
    // The medium family's line about ratings that wait for an account's next sign-in.
    static std::string heldText(std::int64_t held);

    // The card's picture from the app-group images folder; none without a cached file or when the
    // file does not decode as a picture. Never reaches the network.
    static std::optional<ui::LoadedImage> cardImage(const Card& card);

private:
    ui::View small() const;
    ui::View medium() const;
    ui::View circular() const;
    ui::View rectangular() const;
    ui::View inlineLayout() const;  // "inline" is a C++ keyword
};

}  // namespace velmarin
