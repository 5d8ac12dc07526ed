/*
 * Builds the due-card widget's views. body() picks one of five private layouts by family and wraps
 * the result in the study URL. The small and medium layouts add the card's cached picture, which
 * cardImage reads from the snapshot's image file each time a view is drawn. Only the medium layout
 * adds the two rating buttons, each sending a RateCardIntent for the card's item key, and the
 * held-ratings notice. The anonymous-namespace helpers hold the fonts, colours and pieces the
 * layouts share.
 */
#include "DueCardWidgetView.h"

#include "RateCardIntent.h"
#include "WidgetPalette.h"
#include "passive/PassiveSnapshot.h"
#include "system/Graphemes.h"
#include "ui/Views.h"
#include "widgets/WidgetActions.h"

namespace velmarin {
namespace {

using namespace ui;

// The rating buttons' red and green: deep enough that their labels, drawn in the tint over its own
// light wash on the paper background, read at 4.5:1 or more (the system's brighter red and green do not).
const Color kRateRed = Color::rgb(0.66, 0.12, 0.09);
const Color kRateGreen = Color::rgb(0.08, 0.40, 0.17);
// Puts the small layout's picture in the top trailing corner over the centred text.
constexpr Alignment kTopTrailing{HAlign::trailing, VAlign::top};

Font serif(double size, std::optional<Weight> weight) { return Font::system(size, weight, FontDesign::serif); }

// A square thumbnail: scaledToFill crops the image to the side-by-side frame, then the corners are
// rounded. Small uses 34 points with radius 8, medium 72 with radius 12.
View picture(const LoadedImage& image, double side, double cornerRadius) {
    return ImageFile(image.path.string()).scaledToFill().frame(side, side).clipShape(RoundedRectangle(cornerRadius));
}

// The intent carries only the card's item key and the rating; the title and tint affect display
// alone.
View rateButton(const Card& card, Rating rating, std::string title, Color tint) {
    return widgets::IntentButton(intents::AnyIntent::of(RateCardIntent(card.itemKey, rating)), Text(std::move(title)))
        .buttonStyle(BuiltinButtonStyle::bordered)
        .tint(tint);
}

View heldNotice(std::int64_t held) {
    return Text(DueCardWidgetView::heldText(held))
        .font(Font::caption2())
        .foregroundStyle(Color::secondary())
        .lineLimit(2)
        .accessibilityIdentifier("held-ratings");
}

}  // namespace

// For example, held 3 gives a line starting "3 lượt chấm đang chờ". The count is neither checked
// nor pluralised, so medium shows this only when heldRatings is positive.
std::string DueCardWidgetView::heldText(std::int64_t held) {
    return std::to_string(held) + " lượt chấm đang chờ: sẽ được áp dụng khi tài khoản đã chấm đăng nhập lại.";
}

// Both failures give none: the snapshot names no image file for the card, or loadImageFile cannot
// decode the file.
std::optional<LoadedImage> DueCardWidgetView::cardImage(const Card& card) {
    auto file = PassiveSnapshot::imageFileURL(card);
    if (!file) return std::nullopt;
    return loadImageFile(*file);
}

// systemSmall and every family not listed below fall through to small.
View DueCardWidgetView::body() const {
    View layout;
    switch (family) {
        case widgets::WidgetFamily::systemMedium: layout = medium(); break;
        case widgets::WidgetFamily::accessoryCircular: layout = circular(); break;
        case widgets::WidgetFamily::accessoryRectangular: layout = rectangular(); break;
        case widgets::WidgetFamily::accessoryInline: layout = inlineLayout(); break;
        default: layout = small(); break;
    }
    // Wrapping the whole layout is what makes a tap anywhere outside a button open the study URL.
    return widgets::widgetURL(std::move(layout), std::string(kWidgetURL));
}

View DueCardWidgetView::small() const {
    // The small empty state shows the brand glyph and the empty text, with no held-ratings notice.
    if (!entry.card) {
        return VStack({.alignment = HAlign::center, .spacing = 4},
                      {Text(std::string(kBrandGlyph)).font(serif(44, std::nullopt)).foregroundStyle(kBrandRed),
                       Text(std::string(kEmptyText)).font(Font::caption2()).foregroundStyle(Color::secondary())});
    }
    const Card& card = *entry.card;
    // When the reading equals the expression, a single space is drawn instead, so the rows keep
    // their heights either way.
    View stack = VStack({.alignment = HAlign::center, .spacing = 4},
                        {Text(card.reading == card.expression ? " " : card.reading)
                             .font(Font::caption())
                             .foregroundStyle(Color::secondary()),
                         Text(card.expression).font(serif(40, Weight::medium)).minimumScaleFactor(0.4),
                         Text(card.level)
                             .font(Font::caption2().weight(Weight::semibold))
                             .foregroundStyle(Color::white())
                             .padding(Edges::horizontal, 8)
                             .padding(Edges::vertical, 2)
                             .background(Fill(Capsule(), kBrandRed))});
    // As an overlay, the picture does not move the centred text.
    if (auto image = cardImage(card)) stack.overlay(picture(*image, 34, 8).padding(6), kTopTrailing);
    return stack;
}

View DueCardWidgetView::medium() const {
    std::vector<View> text;
    if (!entry.card) {
        text = {Text(std::string(kEmptyText)).font(Font::subheadline()),
                Text("Mở app để tải deck").font(Font::caption()).foregroundStyle(Color::secondary())};
        // The held notice is shown even when there is no card, because ratings can wait without
        // anything due.
        if (entry.heldRatings > 0) text.push_back(heldNotice(entry.heldRatings));
        return HStack({.alignment = VAlign::center, .spacing = 12},
                      {VStack({.alignment = HAlign::leading, .spacing = 4}, std::move(text)), Spacer(0)});
    }
    const Card& card = *entry.card;
    // Unlike small, medium drops the reading row entirely when it matches the expression.
    if (card.reading != card.expression)
        text.push_back(Text(card.reading).font(Font::caption()).foregroundStyle(Color::secondary()));
    text.push_back(Text(card.expression).font(serif(30, Weight::medium)).lineLimit(1).minimumScaleFactor(0.5));
    text.push_back(Text(card.meaning).font(Font::subheadline()).lineLimit(2));
    if (entry.heldRatings > 0) text.push_back(heldNotice(entry.heldRatings));
    // This zero-length spacer pushes the rating buttons to the bottom of the text column.
    text.push_back(Spacer(0));
    text.push_back(HStack({.alignment = VAlign::center, .spacing = 8},
                          {rateButton(card, Rating::again, "Quên", kRateRed), rateButton(card, Rating::good, "Nhớ", kRateGreen)}));
    std::vector<View> row{VStack({.alignment = HAlign::leading, .spacing = 4}, std::move(text)), Spacer(0)};
    // The spacer before it pushes the 72-point picture to the trailing edge.
    if (auto image = cardImage(card)) row.push_back(picture(*image, 72, 12));
    return HStack({.alignment = VAlign::center, .spacing = 12}, std::move(row));
}

View DueCardWidgetView::circular() const {
    std::string shown(kBrandGlyph);
    if (entry.card) {
        // The circle shows one grapheme, so a character built from several code points stays
        // whole. For example, "学ぶ" shows "学", and an empty expression shows nothing.
        auto characters = platform::splitGraphemes(entry.card->expression);
        shown = characters.empty() ? std::string() : characters.front();
    }
    return ZStack({widgets::AccessoryWidgetBackground(), Text(std::move(shown)).font(serif(22, Weight::medium))});
}

View DueCardWidgetView::rectangular() const {
    if (!entry.card)
        return VStack({.alignment = HAlign::leading, .spacing = 2}, {Text(std::string(kEmptyText)).font(Font::headline())});
    const Card& card = *entry.card;
    // Expression and reading are joined even when equal, unlike the small and medium layouts.
    return VStack({.alignment = HAlign::leading, .spacing = 2},
                  {Text(card.expression + " · " + card.reading).font(Font::headline()).lineLimit(1),
                   Text(card.meaning).font(Font::subheadline()).lineLimit(2)});
}

View DueCardWidgetView::inlineLayout() const {
    // The inline family gets one plain text line: the expression and meaning, or the empty text.
    return Text(entry.card ? entry.card->expression + " — " + entry.card->meaning : std::string(kEmptyText));
}

}  // namespace velmarin
