// A list built lazily: only the rows in view and a margin around them are built, resolved and written;
// the page's scroll position moves that window, rows keep their identities (and state) by id, and the
// page stands the rows not built as spacers.
#include <gtest/gtest.h>

#include <set>

#include "TestRuntime.h"
#include "ui/HtmlRenderer.h"
#include "ui/Inspector.h"
#include "ui/PageEvent.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;

namespace {
bool holds(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

// A row with view state of its own, so a test can see whether the row kept it.
struct Row {
    int number = 0;
    struct State { int taps = 0; };
    ui::View body(State& s) const {
        return ui::Button("hàng " + std::to_string(number) + " · " + std::to_string(s.taps), [&s] { ++s.taps; })
            .accessibilityIdentifier("row-" + std::to_string(number));
    }
};

struct Numbers {
    std::shared_ptr<std::vector<int>> items{};
    std::shared_ptr<std::set<int>> built{};  // every row the list asked for
    ui::View body() const {
        auto seen = built;
        return ui::List(*items, [](int n) { return "n" + std::to_string(n); },
                        [seen](int n) {
                            seen->insert(n);
                            return ui::View(Row{.number = n});
                        })
            .accessibilityIdentifier("numbers");
    }
};

std::vector<int> upTo(int count) {
    std::vector<int> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) items[static_cast<std::size_t>(i)] = i;
    return items;
}

// The rows the inspector finds, by number, first to last.
std::vector<int> shownRows(const ui::Inspector& ui) {
    std::vector<int> rows;
    for (const ui::Node* node : ui.findAll([](const ui::Node& n) {
             const auto* id = n.modifier<ui::mod::AccessibilityIdentifier>();
             return id && id->text.starts_with("row-");
         }))
        rows.push_back(std::stoi(node->modifier<ui::mod::AccessibilityIdentifier>()->text.substr(4)));
    return rows;
}

struct Fixture {
    velmarin::testing::TestRuntime rt;
    std::shared_ptr<std::vector<int>> items;
    std::shared_ptr<std::set<int>> built = std::make_shared<std::set<int>>();
    ui::Inspector ui;
    explicit Fixture(int count)
        : items(std::make_shared<std::vector<int>>(upTo(count))), ui(Numbers{.items = items, .built = built}) {}
    const ui::Node& list() const { return ui.findId("numbers"); }
};
}  // namespace

TEST(LazyList, BuildsOnlyTheRowsInViewAndItsMarginAsThePageScrolls) {
    constexpr std::size_t visible = ui::Host::kLazyVisibleRows, margin = ui::Host::kLazyMargin;
    struct Case { std::size_t count, first, visible, from, to; };  // rows [from, to) are built
    const Case cases[] = {
        {1000, 0, visible, 0, visible + 2 * margin},  // before the page has said anything
        {1000, 500, 8, 500 - margin, 500 + 8 + margin},
        {1000, 3, 8, 0, 8 + 2 * margin},           // near the top the window stays whole
        {1000, 995, 8, 1000 - 8 - 2 * margin, 1000},  // past the end it slides back over the last rows
        {1000, std::size_t(-1), std::size_t(-1), 0, 1000},  // a forged position builds no more than the list
        {12, 0, visible, 0, 12},
        {0, 0, visible, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " rows from " + std::to_string(c.first));
        Fixture f(static_cast<int>(c.count));
        if (c.first != 0 || c.visible != visible) f.ui.scrollList(f.list(), c.first, c.visible);
        std::vector<int> expected;
        for (std::size_t i = c.from; i < c.to; ++i) expected.push_back(static_cast<int>(i));
        EXPECT_EQ(shownRows(f.ui), expected);
        EXPECT_EQ(f.list().as<ui::ListData>().lazyFirst, c.from);
        f.built->clear();
        f.ui.host().render();
        EXPECT_EQ(f.built->size(), c.to - c.from) << "a render builds only the window";
    }
}

TEST(LazyList, RowsKeepTheirStateByIdWhileBuiltAndTapsReachThem) {
    Fixture f(1000);
    ASSERT_TRUE(f.ui.tapId("row-5"));
    EXPECT_TRUE(f.ui.hasText("hàng 5 · 1"));
    EXPECT_NE(f.ui.findId("row-5").key.find("/#n5"), std::string::npos) << "a row's identity is its id";
    EXPECT_FALSE(f.ui.scrollList(f.list(), 0)) << "the same window changes nothing";
    ASSERT_TRUE(f.ui.scrollList(f.list(), 10, 4));  // row 5 is still in the margin
    EXPECT_TRUE(f.ui.hasText("hàng 5 · 1"));
    // A row inserted above shifts every index; the tapped row's state follows its id.
    f.items->insert(f.items->begin(), -1);
    f.ui.host().render();
    EXPECT_TRUE(f.ui.hasText("hàng 5 · 1"));
    ASSERT_TRUE(f.ui.scrollList(f.list(), 600, 4));
    EXPECT_FALSE(f.ui.hasId("row-5"));
    ASSERT_TRUE(f.ui.tapId("row-600"));
    EXPECT_TRUE(f.ui.hasText("hàng 600 · 1"));
}

TEST(LazyList, ThePageStandsTheRowsNotBuiltAsSpacers) {
    static_assert(ui::Host::kLazyMargin == 6, "the numbers below follow a margin of 6");
    Fixture f(1000);
    f.ui.scrollList(f.list(), 100, 10);  // rows 94–115 built, 94 above and 884 below
    const std::string html = ui::HtmlRenderer().render(f.ui.host());
    EXPECT_TRUE(holds(html, "data-lazy=\"" + f.list().key + "\""));
    EXPECT_TRUE(holds(html, "data-first=\"94\" data-count=\"1000\" data-built=\"22\""));
    EXPECT_TRUE(holds(html, "<div class=\"lz-sp\" style=\"height:6016px\"></div>"));   // 94 × 64
    EXPECT_TRUE(holds(html, "<div class=\"lz-sp\" style=\"height:56576px\"></div>"));  // 884 × 64
    EXPECT_TRUE(holds(html, "hàng 94 ·"));
    EXPECT_TRUE(holds(html, "hàng 115 ·"));
    EXPECT_FALSE(holds(html, "hàng 93 ·"));
    EXPECT_FALSE(holds(html, "hàng 116 ·"));
}

TEST(LazyList, ThePagePostsItsScrollPosition) {
    auto scroll = ui::PageEvent::parse(R"({"type":"scroll","k":"0/1","index":480,"rows":12})");
    ASSERT_TRUE(scroll) << scroll.error();
    EXPECT_EQ(scroll->type, ui::PageEvent::Type::scroll);
    EXPECT_EQ(scroll->key, "0/1");
    EXPECT_EQ(scroll->index, 480u);
    EXPECT_EQ(scroll->rows, 12u);
    for (const char* bad : {R"({"type":"scroll","k":"0","index":-3,"rows":4})", R"({"type":"scroll","k":"0","index":2,"rows":"4"})",
                            R"({"type":"scroll","k":"0","index":2.5,"rows":4})"}) {
        EXPECT_FALSE(ui::PageEvent::parse(bad)) << bad;
    }
    // A scroll aimed at anything but a lazy list is ignored.
    Fixture f(40);
    EXPECT_FALSE(f.ui.host().scrollList(f.ui.findId("row-3").key, 10, 5));
    EXPECT_FALSE(f.ui.host().scrollList("no/such/key", 10, 5));
}
