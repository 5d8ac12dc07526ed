// Located drags and geometry readers: every location of a stroke reaches the view in order (a tap is a
// stroke of one), a stroke is capped, and a geometry reader builds its content for the size the page
// measured. Both as the page sends them, through the host's events and the page's markup.
#include <gtest/gtest.h>

#include "PageStyles.h"
#include "TestRuntime.h"
#include "ui/HtmlRenderer.h"
#include "ui/Inspector.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;

namespace {

// Each handler records into its own vector, so both the order and the count of calls can be
// compared.
struct Stroke {
    std::vector<ui::Point> locations;
    std::vector<ui::Point> translations;
    std::vector<ui::Point> ends;
};

struct Pad {
    // Left empty by default, which gives the page no data-ink attribute.
    std::optional<ui::DragInk> ink;
    struct State { Stroke stroke; };
    ui::View body(State& s) const {
        return ui::Text("pad").onLocatedDrag(
            [&s](ui::DragValue v) {
                // Location and translation are appended together, so both vectors always have the
                // same length.
                s.stroke.locations.push_back({v.locationX, v.locationY});
                s.stroke.translations.push_back({v.translationX, v.translationY});
            },
            [&s](ui::DragValue v) { s.stroke.ends.push_back({v.locationX, v.locationY}); }, ink);
    }
};

// The opening tag of the element that carries `attribute`.
std::string elementWith(const std::string& html, const std::string& attribute) {
    // The search is for the attribute text; the tag is then found around it. An empty string means
    // the attribute is absent.
    const std::size_t at = html.find(attribute);
    if (at == std::string::npos) return {};
    // Backs up to the '<' opening that element; the substring stops before the next '>', which is
    // left out.
    const std::size_t open = html.rfind('<', at);
    return html.substr(open, html.find('>', at) - open);
}

}  // namespace

TEST(LocatedDrag, EveryLocationInOrderATapIsOneAndTheRestComesInBatches) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Pad{}};
    Stroke& stroke = ui.state<Pad::State>(ui.host().root()).stroke;
    // Translations are measured from the first point (10, 20): (12, 21) gives (2, 1), and (-5,
    // 300) gives (-15, 280).
    ASSERT_TRUE(ui.dragThrough(ui.findText("pad"), {{10, 20}, {12, 21}, {-5, 300}}));
    EXPECT_EQ(stroke.locations, (std::vector<ui::Point>{{10, 20}, {12, 21}, {-5, 300}})) << "outside the view too";
    EXPECT_EQ(stroke.translations, (std::vector<ui::Point>{{0, 0}, {2, 1}, {-15, 280}}));
    EXPECT_EQ(stroke.ends, (std::vector<ui::Point>{{-5, 300}}));

    // Assigning through the reference clears the same state object that the view keeps writing
    // into.
    stroke = {};
    // A single point: one change call at that point and an end at the same point.
    ASSERT_TRUE(ui.dragThrough(ui.findText("pad"), {{40, 41}}));
    EXPECT_EQ(stroke.locations, (std::vector<ui::Point>{{40, 41}})) << "a tap without movement";
    EXPECT_EQ(stroke.ends, (std::vector<ui::Point>{{40, 41}}));

    // Batches, as the page sends them while a post is in flight; the release may carry the last ones.
    stroke = {};
    const std::string pad = ui.findText("pad").key;
    // The first batch carries the start flag and the last carries the end flag; five points over
    // three batches give five locations and one end, at (5, 5).
    EXPECT_TRUE(ui.host().dragLocations(pad, {{1, 1}, {2, 2}}, true, false));
    EXPECT_TRUE(ui.host().dragLocations(pad, {{3, 3}, {4, 4}}, false, false));
    EXPECT_TRUE(ui.host().dragLocations(pad, {{5, 5}}, false, true));
    EXPECT_EQ(stroke.locations.size(), 5u);
    EXPECT_EQ(stroke.ends, (std::vector<ui::Point>{{5, 5}}));

    // Locations of no stroke under way (its start was never seen) are refused.
    stroke = {};
    // The previous stroke ended, and this batch has no start flag, so it is refused and nothing is
    // recorded.
    EXPECT_FALSE(ui.host().dragLocations(pad, {{7, 7}}, false, true));
    EXPECT_TRUE(stroke.locations.empty() && stroke.ends.empty());
}

TEST(LocatedDrag, AStrokeTakesAtMostItsCapAndStillEnds) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Pad{}};
    Stroke& stroke = ui.state<Pad::State>(ui.host().root()).stroke;
    const std::string pad = ui.findText("pad").key;
    // Eleven batches of 500 give 5,500 points before the release; exactly kMaxDragLocations of
    // them are expected to be taken.
    std::vector<ui::Point> batch(500, ui::Point{1, 1});
    EXPECT_TRUE(ui.host().dragLocations(pad, batch, true, false));
    // The results of these middle batches are not checked; only the count below is.
    for (int i = 0; i < 10; ++i) ui.host().dragLocations(pad, batch, false, false);
    // The release still returns true, but its (9, 9) is not taken: the end reports (1, 1), the
    // last location accepted.
    EXPECT_TRUE(ui.host().dragLocations(pad, {{9, 9}}, false, true));
    EXPECT_EQ(stroke.locations.size(), ui::Host::kMaxDragLocations);
    EXPECT_EQ(stroke.ends, (std::vector<ui::Point>{{1, 1}})) << "the release tells the last location taken";
    // The next stroke starts afresh.
    stroke = {};
    // A new stroke is not held back by the previous one's cap.
    EXPECT_TRUE(ui.dragThrough(ui.findText("pad"), {{3, 4}, {5, 6}}));
    EXPECT_EQ(stroke.locations.size(), 2u);
}

TEST(GeometryReader, BuildsItsContentForTheMeasuredSize) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        ui::View body() const {
            return ui::VStack({ui::GeometryReader([](ui::Size size) {
                // Width and height are cut to whole numbers, so a size of 358 by 20 reads "offered
                // 358×20".
                return ui::Text("offered " + std::to_string(static_cast<int>(size.width)) + "×" +
                                std::to_string(static_cast<int>(size.height)));
            })});
        }
    };
    ui::Inspector ui{Root{}};
    EXPECT_TRUE(ui.hasText("offered 0×0")) << "before the page measured it";
    const ui::Node& reader = ui.find(ui::Kind::geometryReader);
    // True because the size changed and the content was built again for it.
    EXPECT_TRUE(ui.offerSize(reader, {358, 20}));
    EXPECT_TRUE(ui.hasText("offered 358×20"));
    EXPECT_FALSE(ui.offerSize(ui.find(ui::Kind::geometryReader), {358, 20})) << "the same size changes nothing";
    EXPECT_FALSE(ui.offerSize(ui.findText("offered 358×20"), {1, 1})) << "only a reader takes a size";

    // The page carries the size the content was built for, so the client reports only a different one.
    const std::string html = ui::HtmlRenderer([](const std::string&) { return std::string(); }).render(ui.host());
    // data-geo carries the width and the height, separated by a space.
    EXPECT_NE(html.find("data-geo=\"358 20\""), std::string::npos) << html;
}

// Two pages at two widths show one window: each sees the content built for its own size, whichever
// reported last; a page that goes away takes its size with it.
TEST(GeometryReader, EachPageSeesTheContentBuiltForItsOwnSize) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        ui::View body() const {
            return ui::VStack({ui::GeometryReader([](ui::Size size) {
                return ui::Text("w" + std::to_string(static_cast<int>(size.width))).id("label");
            })});
        }
    };
    ui::Inspector ui{Root{}};
    const std::string reader = ui.find(ui::Kind::geometryReader).key;
    // Each variant is formatted as "width:" followed by its pages, each with a comma, then a
    // space, e.g. "1000:wide, 358:narrow, ".
    auto variants = [&] {
        std::string shown;
        for (const ui::GeometryVariant& v : ui.host().geometryVariants(reader)) {
            shown += std::to_string(static_cast<int>(v.size.width)) + ":";
            for (const std::string& page : v.pages) shown += page + ",";
            shown += " ";
        }
        return shown;
    };
    auto page = [&] { return ui::HtmlRenderer([](const std::string&) { return std::string(); }).render(ui.host()); };

    // Before any report there is one variant of width 0 with no pages.
    EXPECT_EQ(variants(), "0: ");
    // The third argument names the page reporting the size.
    EXPECT_TRUE(ui.offerSize(ui.find(ui::Kind::geometryReader), {1000, 0}, "wide"));
    EXPECT_TRUE(ui.offerSize(ui.find(ui::Kind::geometryReader), {358, 0}, "narrow"));
    EXPECT_EQ(variants(), "1000:wide, 358:narrow, ") << "the narrow page reporting last does not decide for the wide one";
    EXPECT_TRUE(ui.hasText("w1000"));
    EXPECT_TRUE(ui.hasText("w358"));
    const std::string html = page();
    const auto wide = html.find(R"(data-geo="1000 0" data-pages="wide">)");
    const auto narrow = html.find(R"(data-geo="358 0" data-pages="narrow">)");
    ASSERT_NE(wide, std::string::npos) << html;
    ASSERT_NE(narrow, std::string::npos) << html;
    // The wide variant's marker comes first, and its "w1000" is found before the narrow marker, so
    // each variant holds its own content.
    EXPECT_LT(html.find(">w1000<", wide), narrow) << "each variant holds the content built for its size";
    EXPECT_NE(html.find(">w358<", narrow), std::string::npos);

    // A third page with the same width joins the 358 variant instead of adding one; the same
    // report again returns false.
    EXPECT_TRUE(ui.offerSize(ui.find(ui::Kind::geometryReader), {358, 0}, "third"));
    EXPECT_EQ(variants(), "1000:wide, 358:narrow,third, ") << "pages of one size share its content";
    EXPECT_FALSE(ui.offerSize(ui.find(ui::Kind::geometryReader), {358, 0}, "third"));
    // Resizing "wide" to 700 replaces its variant in place, still first.
    EXPECT_TRUE(ui.offerSize(ui.find(ui::Kind::geometryReader), {700, 0}, "wide"));
    EXPECT_EQ(variants(), "700:wide, 358:narrow,third, ") << "a page that resizes keeps its place";

    // Closing "wide" drops its variant, leaving the reader a single child.
    ui.host().pageClosed("wide");
    EXPECT_EQ(variants(), "358:narrow,third, ");
    EXPECT_FALSE(ui.hasText("w700"));
    EXPECT_EQ(ui.find(ui::Kind::geometryReader).children.size(), 1u);

    // Widths 1 to kMaxGeometryPages are each distinct, so each page adds a variant and the older
    // ones are dropped; the last expectation, "p7", holds only when kMaxGeometryPages is 8.
    for (int i = 0; i < static_cast<int>(ui::Host::kMaxGeometryPages); ++i)
        ui.offerSize(ui.find(ui::Kind::geometryReader), {static_cast<double>(i + 1), 0}, "p" + std::to_string(i));
    const auto kept = ui.host().geometryVariants(reader);
    ASSERT_EQ(kept.size(), ui::Host::kMaxGeometryPages) << "the pages that reported first are forgotten first";
    EXPECT_EQ(kept.front().pages, std::vector<std::string>{"p0"});
    EXPECT_EQ(kept.back().pages, std::vector<std::string>{"p7"});
}

TEST(LocatedDrag, ThePageMarksTheViewAndKeepsTheFinger) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Pad{}};
    // The styles go through withInlineStyles first, since touch-action:none is looked for inside
    // the element's own tag.
    const std::string html =
        velmarin::testing::withInlineStyles(ui::HtmlRenderer([](const std::string&) { return std::string(); }).render(ui.host()));
    const std::string element = elementWith(html, "data-ldrag");
    ASSERT_FALSE(element.empty()) << html;
    EXPECT_NE(element.find("data-k=\"" + ui.findText("pad").key + "\""), std::string::npos) << element;
    EXPECT_NE(element.find("touch-action:none"), std::string::npos) << element;
    EXPECT_EQ(element.find("data-ink"), std::string::npos) << "no ink unless the view asks: " << element;
}

TEST(LocatedDrag, TheInkTheViewAsksForIsTheStyleOfItsOwnStroke) {
    velmarin::testing::TestRuntime rt;
    const ui::StrokeStyle style{.lineWidth = 10, .lineCap = ui::LineCap::round, .lineJoin = ui::LineJoin::round, .dash = {4, 2}};
    // The color's channels map to 0.8·255 = 204, 0.2·255 = 51 and 0.1·255 = 25.5, which rounds to
    // 26.
    ui::Inspector ui{Pad{.ink = ui::DragInk{ui::Color::rgb(0.8, 0.2, 0.1), style}}};
    const std::string html = ui::HtmlRenderer([](const std::string&) { return std::string(); }).render(ui.host());
    const std::string element = elementWith(html, "data-ldrag");
    const std::size_t at = element.find("data-ink=\"");
    ASSERT_NE(at, std::string::npos) << element;
    // The offset of 10 skips the ten characters of data-ink=" to reach the value.
    const std::string ink = element.substr(at + 10, element.find('"', at + 10) - at - 10);
    // A dash of {4, 2} reads "4 2", and a line width of 10 reads 10px.
    for (const char* part : {"fill:none;", "stroke:rgba(204,51,26,1)", "stroke-width:10px;", "stroke-linecap:round;",
                             "stroke-linejoin:round;", "stroke-dasharray:4 2"}) {
        EXPECT_NE(ink.find(part), std::string::npos) << part << " in " << ink;
    }
}
