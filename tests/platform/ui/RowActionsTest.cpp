// What rows and scroll views offer besides taps: swipe actions with a full swipe, context menus, share
// links, dragged text, pull to refresh and the growing text field; driven through the inspector, read
// from the page, and posted as the page posts them.
#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "ui/HtmlRenderer.h"
#include "ui/Inspector.h"
#include "ui/PageEvent.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;
namespace runtime = velmarin::runtime;

namespace {
// True when the needle occurs anywhere, so the page checks below test presence, not position or
// count.
bool mentions(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

// The screen under test: each row can be dragged, swiped from its trailing edge and long-pressed
// for a menu, and fullSwipe decides whether a full swipe runs the first action, the destructive
// Xóa.
struct Rows {
    bool fullSwipe = true;
    struct State {
        // Two rows to begin with; the tests find each by "row-" followed by its text.
        std::vector<std::string> rows{"水", "火"};
        std::vector<std::string> log;
        std::string draft;
        int refreshes = 0;
        bool noteShown = false;
    };
    ui::View body(State& s) const {
        using namespace ui;
        std::vector<View> rows;
        // Each action captures row by value, because erasing that string from s.rows would leave a
        // captured reference pointing at a removed element.
        for (const std::string& row : s.rows) {
            // The drag text holds quotes and a <b> tag so the page test can check that both come
            // out escaped.
            rows.push_back(Text(row)
                               .accessibilityIdentifier("row-" + row)
                               .draggable(row + " — \"<b>\"")
                               .swipeActions(HorizontalEdge::trailing, fullSwipe,
                                             {Button("Xóa", [&s, row] { std::erase(s.rows, row); }, ButtonRole::destructive),
                                              Button("Ghim", [&s, row] { s.log.push_back("pin " + row); })})
                               .contextMenu({ShareLink("chia sẻ " + row, Label("Chia sẻ", "square.and.arrow.up")),
                                             Button("Ghi chú", [&s] { s.noteShown = true; })})
                               .id(row));
        }
        // The refresh sleeps one second before counting, so refreshes stays 0 until the test clock
        // moves on by that second.
        return ScrollView({VStack(std::move(rows))})
            .refreshable([&s]() -> runtime::Task<void> {
                co_await runtime::sleepFor(std::chrono::seconds(1));
                ++s.refreshes;
            })
            .alert("Ghi chú", bind(s.noteShown), {TextField("Viết…", bind(s.draft), Axes::vertical), Button("Lưu", [] {})});
    }
};

// Reads the State held for the root view, so each check sees what the actions did to it.
Rows::State& state(ui::Inspector& ui) { return ui.state<Rows::State>(ui.host().root()); }
}  // namespace

TEST(RowActions, AFullSwipeRunsTheFirstActionAndARevealedOneByTap) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Rows{}};
    // A partial swipe returns false and leaves both rows in place.
    EXPECT_FALSE(ui.swipe(ui.findId("row-水"), false)) << "a partial swipe only reveals";
    EXPECT_EQ(state(ui).rows.size(), 2u);
    // A full swipe runs Xóa on 水, which leaves only 火.
    EXPECT_TRUE(ui.swipe(ui.findId("row-水"), true));
    EXPECT_EQ(state(ui).rows, std::vector<std::string>{"火"});
    // Index 1 is Ghim, the second swipe action, reached by tapping the revealed button.
    ASSERT_TRUE(ui.tap(*ui.swipeActions(ui.findId("row-火")).at(1)));
    EXPECT_EQ(state(ui).log, std::vector<std::string>{"pin 火"});
    EXPECT_FALSE(ui.hasText("Xóa")) << "the actions wait behind the row, not among its views";
}

TEST(RowActions, WithoutFullSwipeASwipeRunsNothing) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Rows{.fullSwipe = false}};
    EXPECT_FALSE(ui.swipe(ui.findId("row-水"), true));
    EXPECT_EQ(state(ui).rows.size(), 2u);
}

TEST(RowActions, AContextMenuShowsItsItemsAndClosesAfterOne) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Rows{}};
    EXPECT_TRUE(ui.contextMenus().empty());
    ASSERT_TRUE(ui.openContextMenu(ui.findId("row-火")));
    ASSERT_EQ(ui.contextMenus().size(), 1u);
    EXPECT_TRUE(ui.alerts().empty()) << "a menu is not an alert";
    // The menu lists the share link's label text, not the string it shares.
    EXPECT_EQ(ui.texts(ui.contextMenus()[0]->content.node()), (std::vector<std::string>{"Chia sẻ", "Ghi chú"}));
    ui.tap("Chia sẻ");
    EXPECT_TRUE(ui.contextMenus().empty());
    // The share link records its item, "chia sẻ 火", through the inspector.
    EXPECT_EQ(ui.shares(), std::vector<std::string>{"chia sẻ 火"});

    // Escape closes it without running anything; a row that goes away takes its menu along.
    ui.openContextMenu(ui.findId("row-水"));
    ui.pressKey("escape");
    EXPECT_TRUE(ui.contextMenus().empty());
    ui.openContextMenu(ui.findId("row-水"));
    // With 水 gone from the state, the next render drops the menu that was open on it.
    state(ui).rows = {"火"};
    ui.render();
    EXPECT_TRUE(ui.contextMenus().empty());
    state(ui).rows = {"水", "火"};
    ui.render();
    EXPECT_TRUE(ui.contextMenus().empty()) << "not opened again when the row comes back";
    EXPECT_FALSE(ui.openContextMenu(ui.find(ui::Kind::scroll))) << "no menu around the scroll view";
}

TEST(RowActions, APullRunsTheRefreshOnceUntilItReturns) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Rows{}};
    // The scroll view's key is taken first so its refresh state can be checked after each pull.
    const std::string scroll = ui.find(ui::Kind::scroll).key;
    ASSERT_TRUE(ui.pullToRefresh(ui.findId("row-水")));
    EXPECT_TRUE(ui.host().isRefreshing(scroll));
    // A second pull while the first refresh is still asleep is refused, even from another row.
    EXPECT_FALSE(ui.pullToRefresh(ui.findId("row-火"))) << "already refreshing";
    // The refresh task is still sleeping after the ready work runs, so the spinner stays on the
    // page.
    ui.runUntilIdle();
    EXPECT_NE(ui::HtmlRenderer().render(ui.host()).find("class=\"ptr\""), std::string::npos) << "the spinner shows";
    // One second wakes the task: refreshes becomes 1, the refresh state ends and the spinner goes.
    ui.advance(std::chrono::seconds(1));
    EXPECT_EQ(state(ui).refreshes, 1);
    EXPECT_FALSE(ui.host().isRefreshing(scroll));
    EXPECT_EQ(ui::HtmlRenderer().render(ui.host()).find("class=\"ptr\""), std::string::npos);
    EXPECT_TRUE(ui.pullToRefresh(ui.findId("row-水")));
    ui.advance(std::chrono::seconds(1));  // a second pull runs once more, to its end
    EXPECT_EQ(state(ui).refreshes, 2);
}

// Sharing records one share and Ghi chú shows the alert, so the page also carries data-shares and
// the vertical text field.
TEST(RowActions, ThePageCarriesEveryPieceEscaped) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Rows{}};
    ui.openContextMenu(ui.findId("row-水"));
    ui.tap("Chia sẻ");
    ui.openContextMenu(ui.findId("row-水"));
    ui.tap("Ghi chú");
    const std::string html = ui::HtmlRenderer().render(ui.host());
    EXPECT_TRUE(mentions(html, "data-swipe=\"trailing full\""));
    EXPECT_TRUE(mentions(html, "class=\"swipe-acts h end\""));
    EXPECT_TRUE(mentions(html, "data-menu"));
    // The drag text keeps its dash but writes its quotes and angle brackets as entities.
    EXPECT_TRUE(mentions(html, "draggable=\"true\" data-drag-text=\"水 — &quot;&lt;b&gt;&quot;\""));
    EXPECT_TRUE(mentions(html, "data-refresh"));
    EXPECT_TRUE(mentions(html, "data-shares=\"1\" data-share=\"chia sẻ 水\""));
    EXPECT_TRUE(mentions(html, "<textarea")) << "the note field grows";
    EXPECT_FALSE(mentions(html, "<b>"));
}

TEST(RowActions, ThePagePostsSwipesMenusAndPulls) {
    // For swipes, flag carries the "full" field; menus and refreshes leave it false.
    struct Case { const char* body; ui::PageEvent::Type type; bool flag; };
    const Case cases[] = {{R"({"type":"swipe","k":"0/1","full":true})", ui::PageEvent::Type::swipe, true},
                          {R"({"type":"swipe","k":"0/1"})", ui::PageEvent::Type::swipe, false},
                          {R"({"type":"menu","k":"0/1"})", ui::PageEvent::Type::menu, false},
                          {R"({"type":"refresh","k":"0"})", ui::PageEvent::Type::refresh, false}};
    for (const Case& c : cases) {
        auto event = ui::PageEvent::parse(c.body);
        ASSERT_TRUE(event) << c.body << ": " << event.error();
        EXPECT_EQ(event->type, c.type);
        EXPECT_EQ(event->flag, c.flag);
    }
    // A "full" that is a string rather than a boolean makes the whole event fail to parse.
    EXPECT_FALSE(ui::PageEvent::parse(R"({"type":"swipe","k":"0","full":"yes"})"));
}
