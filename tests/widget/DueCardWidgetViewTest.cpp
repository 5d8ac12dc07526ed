/*
 * Tests the due-card widget's view in each family: which texts it draws and in what order, their
 * fonts, colours and line limits, the rating buttons, the URL a tap opens, and the cached card
 * picture. draw builds a DueCardWidgetView for one family and entry and wraps it in a
 * ui::Inspector, which the tests query as a node tree. The fixture's Taps member installs a
 * WidgetActions scope that records opened URLs and run intents instead of handing them to the
 * system. Its WidgetFiles gives each test its own folder for the snapshot and cached pictures.
 */
#include "DueCardWidgetView.h"

#include <gtest/gtest.h>

#include <algorithm>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "DueCardProvider.h"
#include "RateCardIntent.h"
#include "WidgetFiles.h"
#include "system/widgets/WidgetActions.h"
#include "ui/Inspector.h"

using namespace velmarin;
using widgets::WidgetFamily;
namespace vt = velmarin::testing;
namespace fs = std::filesystem;

namespace {

// The five families the widget offers; loops over this array cover each supported layout.
const WidgetFamily kFamilies[] = {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::accessoryCircular,
                                  WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline};

// The taps the widget hands to the system: URLs opened, intents run.
struct Taps {
    std::vector<std::string> urls;
    std::vector<intents::AnyIntent> intents;
    // The handlers capture this, so a Taps must stay at one address while its scope lives. As a
    // fixture member it does.
    widgets::WidgetActions::Scope scope{{
        .openURL = [this](const std::string& url) { urls.push_back(url); },
        .runIntent = [this](const intents::AnyIntent& intent) { this->intents.push_back(intent); },
    }};
};

struct Drawn {
    std::unique_ptr<ui::Inspector> ui;
    // Collects every text of the tree in drawing order, starting from the first node the inspector
    // lists.
    std::vector<std::string> texts() const { return ui->texts(*ui->all().front()); }
    const ui::Node& text(const std::string& shown) const { return ui->findText(shown); }
    std::size_t images() const {
        // Counts only images with no symbol name, so system-symbol icons are not counted as
        // pictures.
        return ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::image && n.symbol.empty(); }).size();
    }
};

Drawn draw(WidgetFamily family, std::optional<Card> card, std::int64_t held = 0) {
    // Every entry is dated at the manual clock's default start; only the card and the held count
    // vary.
    return {std::make_unique<ui::Inspector>(
        DueCardWidgetView{.family = family, .entry = {runtime::ManualClock::defaultStart(), card, held}})};
}

ui::Font fontOf(const ui::Node& node) { return node.modifier<ui::mod::FontMod>()->font; }
// Returns nullopt when the node has no foreground modifier, so a test can tell "no colour set"
// apart from any colour.
std::optional<ui::Color> colorOf(const ui::Node& node) {
    auto* foreground = node.modifier<ui::mod::Foreground>();
    return foreground ? std::optional(foreground->color) : std::nullopt;
}

// A 4 × 4 PNG, or the first half of one, written where the card's picture is cached.
std::string pngBytes() {
    std::string bytes;
    // Only the first pixel gets these three values; aggregate initialisation zero-fills the other
    // 45 bytes.
    const unsigned char pixels[4 * 4 * 3] = {200, 30, 20};
    // The callback appends each chunk the encoder emits to the string passed as its context. The
    // row stride is 4 pixels × 3 channels = 12 bytes.
    stbi_write_png_to_func([](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<char*>(data), size); },
                           &bytes, 4, 4, 3, pixels, 4 * 3);
    return bytes;
}

Card pictured(const std::string& key) {
    Card card = vt::widgetCard(key);
    // substr(6) drops the six-character "vocab:" prefix, so "vocab:5" gets "/img/vocab/5.png".
    card.imagePath = "/img/vocab/" + key.substr(6) + ".png";
    return card;
}

void cachePicture(const Card& card, const std::string& bytes) {
    // Writes to the path PassiveSnapshot::imageFileURL gives for the card. The dereference relies
    // on the card having an imagePath, which every caller gets from pictured.
    const fs::path file = *PassiveSnapshot::imageFileURL(card);
    fs::create_directories(file.parent_path());
    vt::writeText(file, bytes);
}

struct DueCardWidgetViewTest : ::testing::Test {
    vt::WidgetFiles files;
    Taps taps;
};

TEST_F(DueCardWidgetViewTest, SmallShowsReadingExpressionAndLevelChip) {
    auto drawn = draw(WidgetFamily::systemSmall, vt::widgetCard("vocab:1"));
    // The small family draws three texts in this order: reading, expression, level.
    EXPECT_EQ(drawn.texts(), (std::vector<std::string>{"ねこ", "猫", "N4"}));

    const auto& reading = drawn.text("ねこ");
    EXPECT_EQ(fontOf(reading).textStyle(), ui::TextStyle::caption);
    EXPECT_EQ(colorOf(reading), ui::Color::secondary());

    const auto& expression = drawn.text("猫");
    EXPECT_EQ(fontOf(expression), ui::Font::system(40, ui::Weight::medium, ui::FontDesign::serif));
    EXPECT_EQ(expression.modifier<ui::mod::MinimumScaleFactor>()->factor, 0.4);
    // The small family's expression has no line limit but may shrink to 40% of its size.
    EXPECT_EQ(expression.modifier<ui::mod::LineLimit>(), nullptr);

    const auto& level = drawn.text("N4");
    EXPECT_EQ(fontOf(level), ui::Font::caption2().weight(ui::Weight::semibold));
    EXPECT_EQ(colorOf(level), ui::Color::white());
    const auto* chip = level.modifier<ui::mod::Background>();
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->content->node().shape.isCapsule());
    // The level sits on a capsule filled with the brand red that the empty state's glyph also
    // uses.
    EXPECT_EQ(chip->content->node().fill, ui::Color::rgb(0.72, 0.16, 0.12));
    EXPECT_EQ(drawn.images(), 0u);
}

TEST_F(DueCardWidgetViewTest, MediumShowsTheSampleWithTwoButtonsThatRateItWithoutOpeningTheApp) {
    auto drawn = draw(WidgetFamily::systemMedium, DueCardProvider::sample());
    EXPECT_EQ(drawn.texts(), (std::vector<std::string>{"まなぶ", "学ぶ", "học, học tập", "Quên", "Nhớ"}));
    EXPECT_EQ(fontOf(drawn.text("学ぶ")), ui::Font::system(30, ui::Weight::medium, ui::FontDesign::serif));
    EXPECT_EQ(drawn.text("学ぶ").modifier<ui::mod::LineLimit>()->lines, 1);
    EXPECT_EQ(drawn.text("学ぶ").modifier<ui::mod::MinimumScaleFactor>()->factor, 0.5);
    EXPECT_EQ(fontOf(drawn.text("học, học tập")).textStyle(), ui::TextStyle::subheadline);
    EXPECT_EQ(drawn.text("học, học tập").modifier<ui::mod::LineLimit>()->lines, 2);

    // Both taps run intents rather than opening URLs. The first button rates 1 and the second
    // rates 3, and both carry the shown card's key.
    drawn.ui->tap("Quên");
    drawn.ui->tap("Nhớ");
    ASSERT_EQ(taps.intents.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(taps.intents[i].name(), "RateCardIntent");
        EXPECT_EQ(std::get<std::string>(taps.intents[i].values().at("itemKey")), "vocab:0");
    }
    EXPECT_EQ(std::get<std::int64_t>(taps.intents[0].values().at("rating")), 1);
    EXPECT_EQ(std::get<std::int64_t>(taps.intents[1].values().at("rating")), 3);
    EXPECT_TRUE(taps.urls.empty());
    for (const char* button : {"Quên", "Nhớ"}) {
        // Climbs from the label text to its enclosing button, because the style modifier is set on
        // the button.
        const ui::Node* node = &drawn.text(button);
        while (node->kind != ui::Kind::button) node = node->parent;
        EXPECT_EQ(node->modifier<ui::mod::ButtonStyleMod>()->builtin, ui::BuiltinButtonStyle::bordered);
    }
}

// Ratings waiting for an account that is not signed in: the medium family says when they apply, with
// a card or without one; with none waiting it says nothing.
TEST_F(DueCardWidgetViewTest, MediumTellsOfRatingsThatWaitForTheirAccountsSignIn) {
    for (const std::optional<Card>& card : {std::optional<Card>(DueCardProvider::sample()), std::optional<Card>()}) {
        SCOPED_TRACE(card ? "with a card" : "without a card");
        const auto told = draw(WidgetFamily::systemMedium, card, 2).texts();
        // A held count of 2 adds heldText(2) to the drawn texts, and that text carries the count.
        EXPECT_NE(std::find(told.begin(), told.end(), DueCardWidgetView::heldText(2)), told.end());
        EXPECT_NE(DueCardWidgetView::heldText(2).find("2 lượt chấm"), std::string::npos);
        const auto quiet = draw(WidgetFamily::systemMedium, card, 0).texts();
        EXPECT_EQ(std::find(quiet.begin(), quiet.end(), DueCardWidgetView::heldText(0)), quiet.end());
        // The held text is the only difference, one text more, whether or not a card is shown.
        EXPECT_EQ(quiet.size() + 1, told.size());
    }
}

TEST_F(DueCardWidgetViewTest, EachFamilyWithACardWithoutOneAndKanaOnly) {
    const Card kanji = vt::widgetCard("vocab:1");
    const Card kana = vt::widgetCard("vocab:2", "ねこ", "ねこ");
    struct Case {
        WidgetFamily family;
        // Expected texts with a kanji card, with a card whose expression equals its reading, and
        // with no card. For the kana-only card, the small layout keeps a single-space text in the
        // reading slot, the medium layout drops the reading, and the circular layout shows only
        // the first character.
        std::vector<std::string> withCard, kanaOnly, empty;
    } cases[] = {
        {WidgetFamily::systemSmall, {"ねこ", "猫", "N4"}, {" ", "ねこ", "N4"}, {"道", "Không có thẻ đến hạn"}},
        {WidgetFamily::systemMedium,
         {"ねこ", "猫", "con mèo", "Quên", "Nhớ"},
         {"ねこ", "con mèo", "Quên", "Nhớ"},
         {"Không có thẻ đến hạn", "Mở app để tải deck"}},
        {WidgetFamily::accessoryCircular, {"猫"}, {"ね"}, {"道"}},
        {WidgetFamily::accessoryRectangular, {"猫 · ねこ", "con mèo"}, {"ねこ · ねこ", "con mèo"}, {"Không có thẻ đến hạn"}},
        {WidgetFamily::accessoryInline, {"猫 — con mèo"}, {"ねこ — con mèo"}, {"Không có thẻ đến hạn"}},
        // Families the widget does not offer are drawn small.
        {WidgetFamily::systemLarge, {"ねこ", "猫", "N4"}, {" ", "ねこ", "N4"}, {"道", "Không có thẻ đến hạn"}},
        {WidgetFamily::systemExtraLarge, {"ねこ", "猫", "N4"}, {" ", "ねこ", "N4"}, {"道", "Không có thẻ đến hạn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(widgets::familyName(c.family)));
        EXPECT_EQ(draw(c.family, kanji).texts(), c.withCard);
        EXPECT_EQ(draw(c.family, kana).texts(), c.kanaOnly);
        auto empty = draw(c.family, std::nullopt);
        EXPECT_EQ(empty.texts(), c.empty);
        // No family draws a button without a card, including the medium one.
        EXPECT_TRUE(empty.ui->findAll(ui::Kind::button).empty());
    }
}

TEST_F(DueCardWidgetViewTest, EveryLayoutOpensTheStudySectionWhenTapped) {
    for (auto family : kFamilies) {
        for (const auto& card : {std::optional(vt::widgetCard("vocab:1")), std::optional<Card>()}) {
            SCOPED_TRACE(std::string(widgets::familyName(family)) + (card ? " card" : " empty"));
            taps.urls.clear();
            auto drawn = draw(family, card);
            // Tapping the first text of every layout opens the study URL, with or without a card.
            ASSERT_TRUE(drawn.ui->tap(*drawn.ui->findAll(ui::Kind::text).front()));
            EXPECT_EQ(taps.urls, std::vector<std::string>{"velmarin://study"});
        }
    }
    // Intents stay empty because these taps never reach the medium family's rating buttons.
    EXPECT_TRUE(taps.intents.empty());
}

TEST_F(DueCardWidgetViewTest, EmptyStatesUseTheirStylesAndTheRedBrandGlyph) {
    auto small = draw(WidgetFamily::systemSmall, std::nullopt);
    // The empty glyph is 44-point serif with no weight set.
    EXPECT_EQ(fontOf(small.text("道")), ui::Font::system(44, std::nullopt, ui::FontDesign::serif));
    EXPECT_EQ(colorOf(small.text("道")), ui::Color::rgb(0.72, 0.16, 0.12));
    EXPECT_EQ(fontOf(small.text("Không có thẻ đến hạn")).textStyle(), ui::TextStyle::caption2);
    EXPECT_EQ(colorOf(small.text("Không có thẻ đến hạn")), ui::Color::secondary());

    auto medium = draw(WidgetFamily::systemMedium, std::nullopt);
    EXPECT_EQ(fontOf(medium.text("Không có thẻ đến hạn")).textStyle(), ui::TextStyle::subheadline);
    EXPECT_EQ(fontOf(medium.text("Mở app để tải deck")).textStyle(), ui::TextStyle::caption);

    auto rectangular = draw(WidgetFamily::accessoryRectangular, std::nullopt);
    EXPECT_EQ(fontOf(rectangular.text("Không có thẻ đến hạn")).textStyle(), ui::TextStyle::headline);
}

TEST_F(DueCardWidgetViewTest, CircularShowsTheWholeFirstGraphemeCluster) {
    struct Case {
        std::string expression, shown;
    } cases[] = {
        {"か\u3099っこう", "か\u3099"},                                      // kana with a combining voicing mark
        {"\U0001F469\u200D\U0001F469\u200D\U0001F467家族", "\U0001F469\u200D\U0001F469\u200D\U0001F467"},  // a family emoji
        {"学ぶ", "学"},
    };
    // The circular family takes the first grapheme cluster, not the first code point. A combining
    // voicing mark and a zero-width-joiner emoji sequence therefore stay whole.
    for (const auto& c : cases) {
        auto drawn = draw(WidgetFamily::accessoryCircular, vt::widgetCard("vocab:1", c.expression, "よみ"));
        EXPECT_EQ(drawn.texts(), std::vector<std::string>{c.shown});
        EXPECT_EQ(fontOf(drawn.text(c.shown)), ui::Font::system(22, ui::Weight::medium, ui::FontDesign::serif));
    }
}

TEST_F(DueCardWidgetViewTest, ACachedPictureIsOverlaidInSmallAndBesideTheTextInMedium) {
    const Card card = pictured("vocab:5");
    cachePicture(card, pngBytes());
    // cardImage must decode the cached file, or the checks below would test nothing.
    ASSERT_TRUE(DueCardWidgetView::cardImage(card));

    auto small = draw(WidgetFamily::systemSmall, card);
    ASSERT_EQ(small.images(), 1u);
    const auto& smallPicture = small.ui->find(ui::Kind::image);
    // The image node's detail is the cached file's path.
    EXPECT_EQ(smallPicture.detail, PassiveSnapshot::imageFileURL(card)->string());
    // Small draws a 34-point square with radius 8; medium (below) draws 72 points with radius 12.
    EXPECT_EQ(smallPicture.modifier<ui::mod::Frame>()->width, 34);
    EXPECT_EQ(smallPicture.modifier<ui::mod::ClipShape>()->shape.cornerRadius, 8);
    EXPECT_TRUE(smallPicture.modifier<ui::mod::ScaledToFill>()) << "it fills its square, cropped";
    // The overlay leaves the small family's texts unchanged.
    EXPECT_EQ(small.texts(), (std::vector<std::string>{"ねこ", "猫", "N4"}));

    auto medium = draw(WidgetFamily::systemMedium, card);
    ASSERT_EQ(medium.images(), 1u);
    EXPECT_EQ(medium.ui->find(ui::Kind::image).modifier<ui::mod::Frame>()->width, 72);
    EXPECT_EQ(medium.ui->find(ui::Kind::image).modifier<ui::mod::ClipShape>()->shape.cornerRadius, 12);
    EXPECT_TRUE(medium.ui->find(ui::Kind::image).modifier<ui::mod::ScaledToFill>());
}

TEST_F(DueCardWidgetViewTest, NoPictureWhenTheFileIsMissingCutShortOrNotAPicture) {
    const std::string png = pngBytes();
    struct Case {
        const char* what;
        std::optional<std::string> bytes;
    } cases[] = {
        {"missing", std::nullopt},
        {"cut short", png.substr(0, png.size() / 2)},
        {"not a picture", std::string("<html>404</html>")},
        {"empty", std::string()},
    };
    // Each case gets its own key from vocab:10 up, so none reads a picture another case cached.
    int n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Card card = pictured("vocab:" + std::to_string(n++));
        // The missing case writes nothing.
        if (c.bytes) cachePicture(card, *c.bytes);
        EXPECT_FALSE(DueCardWidgetView::cardImage(card));
        for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
            auto drawn = draw(family, card);
            EXPECT_EQ(drawn.images(), 0u);
            // Without a usable picture, the text layout still draws.
            EXPECT_TRUE(drawn.ui->hasText("猫"));
        }
    }
    // A card with no imagePath yields no image without touching the file system path lookup.
    EXPECT_FALSE(DueCardWidgetView::cardImage(vt::widgetCard("vocab:1")));  // no picture path at all
}

}  // namespace
