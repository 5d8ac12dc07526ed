// Sheets, alerts, navigation pushes and tabs, driven through the inspector.
#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "ui/HtmlRenderer.h"
#include "ui/Inspector.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;

namespace {
struct SheetContent {
    // dismiss is read from the environment when the body is built, so the button closes whichever
    // presentation holds it; its escape shortcut competes with Root's "behind" button.
    ui::View body() const {
        auto dismiss = ui::environment().dismiss;
        return ui::VStack({ui::Text("Giải thích"), ui::Button("Đóng", dismiss).keyboardShortcut("escape")});
    }
};

// Three presentations hang on Root's state: a sheet shown by a flag at the medium detent, an alert
// with a cancel and a destructive button, and a sheet shown while item holds a value and built
// from it. log records which buttons ran.
struct Root {
    struct State {
        bool sheet = false;
        bool alert = false;
        std::optional<std::string> item;
        std::vector<std::string> log;
    };
    ui::View body(State& s) const {
        using namespace ui;
        return VStack({
                   Button("open", [&s] { s.sheet = true; }),
                   Button("ask", [&s] { s.alert = true; }),
                   Button("item", [&s] { s.item = "食"; }),
                   Button("behind", [&s] { s.log.push_back("behind"); }).keyboardShortcut("escape"),
               })
            .sheet(bind(s.sheet), SheetContent{}, {PresentationDetent::medium})
            .alert("Đăng xuất?", bind(s.alert),
                   {Button("Huỷ", [&s] { s.log.push_back("cancel"); }, ButtonRole::cancel),
                    Button("Đăng xuất", [&s] { s.log.push_back("out"); }, ButtonRole::destructive)},
                   "Bạn sẽ cần đăng nhập lại.")
            .sheet<std::string>(bind(s.item), [](const std::string& glyph) { return Text("Kanji " + glyph); });
    }
};
}  // namespace

TEST(HostPresentation, SheetByFlagDismissesThroughTheEnvironment) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Root{}};
    EXPECT_TRUE(ui.sheets().empty());
    ui.tap("open");
    ASSERT_EQ(ui.sheets().size(), 1u);
    EXPECT_EQ(ui.sheets()[0]->detents, std::vector{ui::PresentationDetent::medium});
    EXPECT_TRUE(ui.hasText("Giải thích"));
    ui.pressKey("escape");  // the sheet's own shortcut, not the one behind it
    EXPECT_TRUE(ui.sheets().empty());
    // An empty log shows the covered "behind" button did not run.
    EXPECT_TRUE(ui.state<Root::State>(ui.host().root()).log.empty());
}

TEST(HostPresentation, SheetByItemAndAlertButtonsDismiss) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Root{}};
    ui.tap("item");
    EXPECT_TRUE(ui.hasText("Kanji 食"));
    ui.tap("ask");
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0]->title, "Đăng xuất?");
    EXPECT_EQ(ui.alerts()[0]->message, "Bạn sẽ cần đăng nhập lại.");
    // findText reaches the alert's buttons, and a button's role can be read from its data.
    EXPECT_EQ(ui.findText("Đăng xuất").as<ui::ButtonData>().role, ui::ButtonRole::destructive);
    ui.tap("Đăng xuất");
    EXPECT_TRUE(ui.alerts().empty());
    // The destructive button runs its action and then closes the alert, leaving just "out".
    EXPECT_EQ(ui.state<Root::State>(ui.host().root()).log, std::vector<std::string>{"out"});
}

TEST(HostNavigation, LinksPushAndDismissPops) {
    velmarin::testing::TestRuntime rt;
    struct Detail {
        ui::View body() const {
            // Detail reads dismiss from its own environment, which for a pushed screen pops it.
            return ui::Button("Quay lại", ui::environment().dismiss).navigationTitle("Chi tiết");
        }
    };
    struct Nav {
        ui::View body() const {
            return ui::NavigationStack(
                ui::List({ui::NavigationLink(ui::Text("日"), Detail{})}).navigationTitle("Từ điển"));
        }
    };
    ui::Inspector ui{Nav{}};
    ui.tap("日");
    // hasText sees only the top screen, so the root's row is gone while Detail is pushed.
    EXPECT_FALSE(ui.hasText("日")) << "the root is covered by the pushed screen";
    ASSERT_TRUE(ui.hasText("Quay lại"));
    ui.tap("Quay lại");
    EXPECT_TRUE(ui.hasText("日"));
    EXPECT_FALSE(ui.hasText("Quay lại"));
}

TEST(HostNavigation, TabViewShowsTheSelectedTab) {
    velmarin::testing::TestRuntime rt;
    struct Tabs {
        struct State { std::string selection = "study"; };
        ui::View body(State& s) const {
            using namespace ui;
            // Tabs are chosen by their tag, and selection is bound to it, so the tab tagged
            // "study" shows first.
            return TabView<std::string>(bind(s.selection), {
                Text("Ôn tập screen").tabItem("Ôn tập", "rectangle.stack").tag(std::string("study")),
                Text("Cài đặt screen").tabItem("Cài đặt", "gearshape").tag(std::string("settings")),
            });
        }
    };
    ui::Inspector ui{Tabs{}};
    EXPECT_TRUE(ui.hasText("Ôn tập screen"));
    EXPECT_FALSE(ui.hasText("Cài đặt screen"));
    // select takes a position, not a tag: position 1 is the tab tagged "settings".
    ui.select(ui.find(ui::Kind::tabView), 1);
    EXPECT_TRUE(ui.hasText("Cài đặt screen"));
    EXPECT_FALSE(ui.hasText("Ôn tập screen"));
}

TEST(HostScroll, ProxyScrollsToAnExplicitId) {
    velmarin::testing::TestRuntime rt;
    struct Long {
        ui::View body() const {
            using namespace ui;
            // The proxy is copied into each button's action, so the actions keep it after the
            // reader's closure returns.
            return ScrollViewReader([](ScrollProxy proxy) {
                std::vector<int> rows{1, 2, 3};
                return ScrollView({
                    Button("cuối", [proxy] { proxy.scrollTo("row-3"); }),
                    Button("giữa", [proxy] { proxy.scrollTo("row-2", ui::Alignment::center()); }),
                    ForEach(rows, [](int i) { return "row-" + std::to_string(i); },
                            [](int i) { return Text("Dòng " + std::to_string(i)); }),
                });
            });
        }
    };
    ui::Inspector ui{Long{}};
    EXPECT_EQ(ui.host().scrollTarget(), "");
    ui.tap("cuối");
    EXPECT_EQ(ui.host().scrollTarget(), "row-3");
    // With no alignment given, scrollTo leaves the anchor empty.
    EXPECT_FALSE(ui.host().scrollAnchor().has_value());
    EXPECT_EQ(ui.findText("Dòng 3").modifier<ui::mod::Id>()->value, "row-3");

    // Centred, and again to the same row: the page is asked once for each, lined up by the middle.
    ui.tap("giữa");
    ui.tap("giữa");
    EXPECT_EQ(ui.host().scrollTarget(), "row-2");
    EXPECT_EQ(ui.host().scrollAnchor(), ui::Alignment::center());
    // One request for "cuối" and one for each tap on "giữa": three, even though the last two name
    // the same row.
    EXPECT_EQ(ui.host().scrollRequests(), 3u);
    const std::string page = ui::HtmlRenderer().render(ui.host());
    // The count goes onto the page as data-scroll-n, so a repeated target with a new number still
    // asks the page to scroll.
    EXPECT_NE(page.find(R"(data-scroll="row-2" data-scroll-n="3" data-scroll-block="center")"), std::string::npos);
}

TEST(HostImages, RemoteImageShowsItsLoadingPhase) {
    velmarin::testing::TestRuntime rt;
    struct Avatar {
        ui::View body() const {
            // The closure is asked again for each phase; before any phase is reported its default
            // branch draws a progress view.
            return ui::AsyncImage("https://example.invalid/a.png", [](ui::ImagePhase phase) {
                switch (phase) {
                    case ui::ImagePhase::success: return ui::ImageFile("https://example.invalid/a.png");
                    case ui::ImagePhase::failure: return ui::Image("exclamationmark.triangle");
                    default: return ui::ProgressView();
                }
            });
        }
    };
    ui::Inspector ui{Avatar{}};
    EXPECT_EQ(ui.findAll(ui::Kind::progress).size(), 1u);
    const std::string key = ui.find(ui::Kind::asyncImage).key;
    ui.host().imagePhase(key, ui::ImagePhase::failure);
    EXPECT_EQ(ui.find(ui::Kind::image).symbol, "exclamationmark.triangle");
    ui.host().imagePhase(key, ui::ImagePhase::success);
    EXPECT_EQ(ui.find(ui::Kind::image).as<ui::ImageData>().path, "https://example.invalid/a.png");
    // The same phase again (another picture loaded in its place) renders nothing.
    const auto renders = ui.host().renderCount();
    // imagePhase reports whether it rendered: the phase already shown gives false and leaves the
    // render count as it was.
    EXPECT_FALSE(ui.host().imagePhase(key, ui::ImagePhase::success));
    EXPECT_EQ(ui.host().renderCount(), renders);
}

TEST(HostNavigation, SplitViewShowsSidebarAndDetail) {
    velmarin::testing::TestRuntime rt;
    struct Split {
        struct State { std::string selected = "Ôn tập"; };
        ui::View body(State& s) const {
            using namespace ui;
            return NavigationSplitView(
                List({Button("Ôn tập", [&s] { s.selected = "Ôn tập"; }), Button("Từ điển", [&s] { s.selected = "Từ điển"; })})
                    .navigationTitle("Velmarin"),
                Text("Màn hình " + s.selected).id(s.selected));
        }
    };
    ui::Inspector ui{Split{}};
    EXPECT_TRUE(ui.hasText("Màn hình Ôn tập"));
    ui.tap("Từ điển");
    EXPECT_TRUE(ui.hasText("Màn hình Từ điển"));
    // The split view's two children are the sidebar list and the detail.
    EXPECT_EQ(ui.find(ui::Kind::splitView).children.size(), 2u);
}

TEST(HostNavigation, DestinationByItemPushesWhileSetAndBackClearsIt) {
    velmarin::testing::TestRuntime rt;
    // A pushed screen reads dismiss from its own environment, so it is a component of its own.
    struct WeakDeckStudy {
        // The deck arrives by value from the destination, and the label shows its size: two words
        // give "Xong 2".
        std::vector<std::string> deck{};
        ui::View body() const {
            return ui::Button("Xong " + std::to_string(deck.size()), ui::environment().dismiss).navigationTitle("Từ hay sai");
        }
    };
    struct Stats {
        struct State { std::optional<std::vector<std::string>> weakDeck; };
        ui::View body(State& s) const {
            using namespace ui;
            return NavigationStack(
                VStack({Button("Ôn từ hay sai", [&s] { s.weakDeck = std::vector<std::string>{"食べる", "飲む"}; })})
                    .navigationDestination<std::vector<std::string>>(bind(s.weakDeck), [](const std::vector<std::string>& deck) {
                        return View(WeakDeckStudy{.deck = deck});
                    }));
        }
    };
    ui::Inspector ui{Stats{}};
    auto& state = ui.state<Stats::State>(ui.host().root());
    ui.tap("Ôn từ hay sai");
    ASSERT_TRUE(ui.hasText("Xong 2"));
    EXPECT_FALSE(ui.hasText("Ôn từ hay sai")) << "the screen below is covered";
    ui.tap("Xong 2");  // dismiss from inside the destination
    // Dismissing from inside the pushed screen clears the bound optional and uncovers the button
    // below.
    EXPECT_FALSE(state.weakDeck.has_value());
    EXPECT_TRUE(ui.hasText("Ôn từ hay sai"));
    ui.tap("Ôn từ hay sai");
    // back takes the key of the stack to pop.
    ui.host().back(ui.find(ui::Kind::navigationStack).key);  // the page's back button
    EXPECT_FALSE(state.weakDeck.has_value());
}

namespace {
// A counter per tab, and a log of each tab's appearances and disappearances.
struct CounterScreen {
    // Each tab gets its own name, and its own State with it, so a count belongs to one tab.
    std::string name{};
    // All tabs share one log, so the test reads their appearances in a single order.
    std::shared_ptr<std::vector<std::string>> log{};
    struct State { int count = 0; };
    ui::View body(State& s) const {
        using namespace ui;
        // Copied into locals so the callbacks hold their own copies rather than a pointer to this
        // component.
        auto log = this->log;
        auto name = this->name;
        return Button(name + " " + std::to_string(s.count), [&s] { ++s.count; })
            .onAppear([log, name] { log->push_back("appear " + name); })
            .onDisappear([log, name] { log->push_back("disappear " + name); });
    }
};

// Builds count tabs tagged 0 to count - 1; with sidebar set it adds a list of rows that each set
// the selection, and with accessory set a text over the bar.
struct ManyTabs {
    int count = 6;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    bool sidebar = false;    // rows "Mục <i>" on regular width
    bool accessory = false;  // "Trạng thái" over the bar
    struct State { int selection = 0; };
    ui::View body(State& s) const {
        using namespace ui;
        std::vector<View> tabs, rows;
        for (int i = 0; i < count; ++i) {
            tabs.push_back(View(CounterScreen{.name = "tab" + std::to_string(i), .log = log})
                               .tabItem("Tab " + std::to_string(i), "star")
                               .tag(i));
            // i is captured by value so each row selects its own tab, not the last value of the
            // loop.
            rows.push_back(Button("Mục " + std::to_string(i), [&s, i] { s.selection = i; }));
        }
        View view = TabView<int>(bind(s.selection), std::move(tabs));
        if (sidebar) view.tabViewSidebar(List(std::move(rows)), 200, 230, 280);
        if (accessory) view.tabViewBottomAccessory(Text("Trạng thái"));
        return view;
    }
};
}  // namespace

TEST(HostNavigation, TabsKeepTheirStateAndAppearAgainWhenSelected) {
    velmarin::testing::TestRuntime rt;
    // Only three tabs, so every tab fits in the bar without the "more" list.
    ManyTabs tabs{.count = 3};
    ui::Inspector ui{tabs};
    // Two taps take tab0's count from 0 to 2; the later "tab0 2" shows the switch kept it.
    ui.tap("tab0 0");
    ui.tap("tab0 1");
    const auto& tabView = ui.find(ui::Kind::tabView);
    ui.select(tabView, 2);
    ui.tap("tab2 0");
    ui.select(ui.find(ui::Kind::tabView), 0);
    EXPECT_TRUE(ui.hasText("tab0 2")) << "the first tab's count survived the switch";
    ui.select(ui.find(ui::Kind::tabView), 2);
    EXPECT_TRUE(ui.hasText("tab2 1"));
    // Each switch logs the old tab's disappearance before the new tab's appearance, and a tab
    // chosen again appears again.
    EXPECT_EQ(*tabs.log, (std::vector<std::string>{"appear tab0", "disappear tab0", "appear tab2", "disappear tab2",
                                                   "appear tab0", "disappear tab0", "appear tab2"}));
}

// On regular width the same tabs stand beside a sidebar: a resize neither rebuilds nor hides the shown
// tab, and a tab chosen in the sidebar keeps its state as one chosen in the tab bar does.
TEST(HostNavigation, ASidebarOnRegularWidthDrawsTheSameTabs) {
    velmarin::testing::TestRuntime rt;
    ManyTabs tabs{.count = 3, .sidebar = true};
    ui::Inspector ui{tabs};
    // The host starts at compact width, where the sidebar is not drawn.
    EXPECT_FALSE(ui.hasText("Mục 2")) << "no sidebar on compact width";
    ui.tap("tab0 0");
    // Going to regular width logs no disappearance of tab0 and keeps its count at 1.
    ui.host().setSizeClass(ui::SizeClass::regular);
    EXPECT_TRUE(ui.hasText("tab0 1")) << "the shown tab kept its state through the resize";
    // A sidebar row selects like the tab bar: tab2 appears and its count starts at 0.
    ui.tap("Mục 2");
    ui.tap("tab2 0");
    ui.host().setSizeClass(ui::SizeClass::compact);
    EXPECT_FALSE(ui.hasText("Mục 2"));
    EXPECT_TRUE(ui.hasText("tab2 1"));
    ui.select(ui.find(ui::Kind::tabView), 0);
    EXPECT_TRUE(ui.hasText("tab0 1")) << "the tab left in the sidebar layout kept its count";
    // The two resizes added nothing to the log; only the selections did.
    EXPECT_EQ(*tabs.log, (std::vector<std::string>{"appear tab0", "disappear tab0", "appear tab2", "disappear tab2",
                                                   "appear tab0"}));
    const std::string html = ui::HtmlRenderer().render(ui.host());
    EXPECT_NE(html.find("role=\"tab\" aria-selected=\"true\""), std::string::npos);
    // With three tabs, position 3 is one past the last, which raises the "more" list.
    ui.select(ui.find(ui::Kind::tabView), 3);  // one past the last tab: the "more" list is up
    ui.host().setSizeClass(ui::SizeClass::regular);
    EXPECT_TRUE(ui.hasText("tab0 1")) << "the sidebar shows the selected tab, not the tab bar's list";
    ui.host().setSizeClass(ui::SizeClass::compact);
    // Going to compact and back before rendering checks the wide layout is drawn again after a
    // trip through the narrow one.
    ui.host().setSizeClass(ui::SizeClass::regular);
    const std::string wide = ui::HtmlRenderer().render(ui.host());
    EXPECT_EQ(wide.find("class=\"tabbar"), std::string::npos) << "the sidebar stands in place of the tab bar";
    EXPECT_NE(wide.find("<aside"), std::string::npos);
}

// Pages that each choose their layout get both: the sidebar, the selected tab, the bar with its line
// and "Thêm". The "more" list a narrow page opens leaves the selected tab drawn (and appeared) for a
// wide page beside it.
TEST(HostNavigation, WhereEachPageChoosesItsLayoutBothAreDrawn) {
    velmarin::testing::TestRuntime rt;
    // The default six tabs, more than the bar holds, with both sidebar and accessory.
    ManyTabs tabs{.sidebar = true, .accessory = true};
    ui::Inspector ui{tabs};
    ui.host().setSizeClass(ui::SizeClass::regular);
    EXPECT_FALSE(ui.hasText("Trạng thái")) << "a sidebar alone draws no line of the bar";
    // No size class plus layoutPerPage leaves the choice to each page, so the next render draws
    // both layouts.
    ui.host().setSizeClass(std::nullopt);
    ui.host().values().layoutPerPage = true;
    ui.render();
    EXPECT_TRUE(ui.hasText("Mục 2") && ui.hasText("Trạng thái") && ui.hasText("tab0 0"));
    auto bar = [&ui] {
        const std::string html = ui::HtmlRenderer().render(ui.host());
        const auto at = html.find("<nav class=\"tabbar");
        return at == std::string::npos ? std::string() : html.substr(at);
    };
    std::string html = ui::HtmlRenderer().render(ui.host());
    EXPECT_NE(html.find("\"tabs both"), std::string::npos);
    // In the combined page the sidebar comes before the accessory line.
    EXPECT_LT(html.find("<aside"), html.find("class=\"tab-acc"));
    EXPECT_NE(bar().find(ui::kMoreTabTitle), std::string::npos) << "the bar has four tabs and Thêm, for a narrow page";
    ui.tap("tab0 0");
    // Six tabs, so position 6 opens the "more" list while tab0 stays drawn for a wide page.
    ui.select(ui.find(ui::Kind::tabView), 6);
    EXPECT_TRUE(ui.find(ui::Kind::tabView).as<ui::TabViewData>().moreListShown);
    EXPECT_TRUE(ui.hasText("tab0 1")) << "the selected tab stays for a wide page";
    html = ui::HtmlRenderer().render(ui.host());
    EXPECT_LT(html.find("class=\"more v\""), html.find("tab0 1")) << "the list first: a narrow page shows it alone";
    ui.tap("Mục 5");
    EXPECT_FALSE(ui.find(ui::Kind::tabView).as<ui::TabViewData>().moreListShown) << "a section chosen in the sidebar closes the list";
    EXPECT_TRUE(ui.hasText("tab5 0"));
    // Opening the list logged no disappearance; only the sidebar's choice of tab5 moved from tab0.
    EXPECT_EQ(*tabs.log, (std::vector<std::string>{"appear tab0", "disappear tab0", "appear tab5"}));
}

TEST(HostNavigation, TheMoreListSelectsAnOverflowTabAndAnOutsideSelectionClosesIt) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{ManyTabs{}};
    // Equal to the six tabs of a default ManyTabs.
    const std::size_t more = 6;  // one past the last tab
    ui.select(ui.find(ui::Kind::tabView), more);
    EXPECT_TRUE(ui.find(ui::Kind::tabView).as<ui::TabViewData>().moreListShown);
    EXPECT_FALSE(ui.hasText("tab0 0")) << "the list covers the selected tab";
    // Choosing an overflow tab closes the list and shows that tab.
    ui.select(ui.find(ui::Kind::tabView), 5);
    EXPECT_FALSE(ui.find(ui::Kind::tabView).as<ui::TabViewData>().moreListShown);
    ui.tap("tab5 0");
    ui.select(ui.find(ui::Kind::tabView), more);
    // Setting the selection straight into state bypasses select, yet on the next render the list
    // closes all the same.
    ui.state<ManyTabs::State>(ui.host().root()).selection = 0;  // a deep link, say
    ui.render();
    EXPECT_FALSE(ui.find(ui::Kind::tabView).as<ui::TabViewData>().moreListShown);
    ui.select(ui.find(ui::Kind::tabView), 5);
    EXPECT_TRUE(ui.hasText("tab5 1")) << "an overflow tab keeps its state too";
}

TEST(HostPresentation, EscapeAndTheBackdropCloseASheetUnlessItSaysOtherwise) {
    velmarin::testing::TestRuntime rt;
    struct Sheets {
        struct State {
            bool plain = false, locked = false, alert = false;
            int dismissed = 0;
            std::vector<std::string> log;
        };
        ui::View body(State& s) const {
            using namespace ui;
            return VStack({Text("Gốc")})
                .sheet(bind(s.plain), Text("Thường"), {}, [&s] { ++s.dismissed; })
                .sheet(bind(s.locked), Text("Đang ghi").interactiveDismissDisabled())
                .alert("Bỏ thay đổi?", bind(s.alert),
                       {Button("Huỷ", [&s] { s.log.push_back("cancel"); }, ButtonRole::cancel),
                        Button("Bỏ", [&s] { s.log.push_back("discard"); }, ButtonRole::destructive)});
        }
    };
    ui::Inspector ui{Sheets{}};
    auto& s = ui.state<Sheets::State>(ui.host().root());
    s.plain = true;
    ui.render();
    // pressKey and tapBackdrop report whether they closed something; here Escape closes the plain
    // sheet and runs its dismiss handler.
    EXPECT_TRUE(ui.pressKey("escape"));
    EXPECT_FALSE(s.plain);
    EXPECT_EQ(s.dismissed, 1) << "closing runs the sheet's dismiss handler";
    s.plain = true;
    ui.render();
    EXPECT_TRUE(ui.tapBackdrop());
    EXPECT_FALSE(s.plain);

    s.locked = true;
    ui.render();
    // A sheet marked interactiveDismissDisabled refuses both, and both return false.
    EXPECT_FALSE(ui.pressKey("escape"));
    EXPECT_FALSE(ui.tapBackdrop());
    EXPECT_TRUE(s.locked) << "interactive dismissal is off";

    // locked is cleared first, so only the alert is up when Escape is pressed.
    s.locked = false;
    s.alert = true;
    ui.render();
    EXPECT_TRUE(ui.pressKey("escape"));
    EXPECT_FALSE(s.alert);
    EXPECT_EQ(s.log, std::vector<std::string>{"cancel"}) << "Escape or the backdrop answer an alert with its cancel button";
}

TEST(HostLifecycle, UserActivitiesAreRecordedWhileShownAndActive) {
    velmarin::testing::TestRuntime rt;
    struct Reviewing {
        struct State { bool active = true; std::string card = "vocab:食べる"; bool covered = false; };
        ui::View body(State& s) const {
            using namespace ui;
            return NavigationStack(Text("Thẻ")
                                       .userActivity("app.velmarin.study", s.active,
                                                     [&s](UserActivity& activity) {
                                                         activity.title = "Ôn tập · JLPT N5";
                                                         activity.userInfo["itemKey"] = s.card;
                                                         // userInfo holds a variant: the index reads back as
                                                         // int64, the card key as a string.
                                                         activity.userInfo["index"] = std::int64_t{3};
                                                         activity.isEligibleForHandoff = true;
                                                     })
                                       .navigationDestination(bind(s.covered), Text("Trên cùng")));
        }
    };
    ui::Inspector ui{Reviewing{}};
    auto& s = ui.state<Reviewing::State>(ui.host().root());
    ASSERT_EQ(ui.userActivities().size(), 1u);
    const auto& record = ui.userActivities()[0];
    EXPECT_EQ(record.type, "app.velmarin.study");
    EXPECT_EQ(record.activity.title, "Ôn tập · JLPT N5");
    EXPECT_EQ(std::get<std::string>(record.activity.userInfo.at("itemKey")), "vocab:食べる");
    EXPECT_EQ(std::get<std::int64_t>(record.activity.userInfo.at("index")), 3);
    EXPECT_TRUE(record.activity.isEligibleForHandoff);
    s.card = "";
    ui.render();
    EXPECT_EQ(std::get<std::string>(ui.userActivities()[0].activity.userInfo.at("itemKey")), "") << "refreshed every render";
    // Pushing the destination covers the screen, which empties the record list.
    s.covered = true;
    ui.render();
    EXPECT_TRUE(ui.userActivities().empty()) << "a covered screen advertises nothing";
    s.covered = false;
    // Uncovered again but inactive, the screen still records nothing.
    s.active = false;
    ui.render();
    EXPECT_TRUE(ui.userActivities().empty());
}

// The page keeps a scroll position by the scroll view's identity: a tab chosen again and a list popped
// back to keep theirs, while another tab's screen and a detail pushed anew have names of their own.
TEST(HostScroll, EachScreenNamesItsScrollViewsApart) {
    velmarin::testing::TestRuntime rt;
    struct Detail {
        ui::View body() const {
            return ui::ScrollView({ui::Button("Quay lại", ui::environment().dismiss)}).navigationTitle("Chi tiết");
        }
    };
    struct Section {
        std::string name;
        ui::View body() const {
            return ui::NavigationStack(
                ui::ScrollView({ui::NavigationLink(ui::Text("mở " + name), Detail{})}).navigationTitle(name));
        }
    };
    struct Tabs {
        struct State { int selection = 0; };
        ui::View body(State& s) const {
            using namespace ui;
            return TabView<int>(bind(s.selection), {View(Section{"Tiến độ"}).tabItem("Tiến độ", "chart.bar").tag(0),
                                                    View(Section{"Lộ trình"}).tabItem("Lộ trình", "map").tag(1)});
        }
    };
    ui::Inspector ui{Tabs{}};
    // Expects exactly one scroll view on screen, and returns an empty identity when there is none
    // so the comparisons fail rather than read an absent element.
    auto shownScroll = [&] {
        const auto scrolls = ui.findAll(ui::Kind::scroll);
        EXPECT_EQ(scrolls.size(), 1u);
        return scrolls.empty() ? std::string() : ui.host().scrollIdentity(*scrolls.front());
    };
    const std::string progress = shownScroll();
    ui.select(ui.find(ui::Kind::tabView), 1);
    const std::string roadmap = shownScroll();
    // The two tabs' screens name their scroll views apart.
    EXPECT_NE(roadmap, progress);
    ui.select(ui.find(ui::Kind::tabView), 0);
    EXPECT_EQ(shownScroll(), progress) << "a tab chosen again is the same screen";

    ui.tap("mở Tiến độ");
    const std::string detail = shownScroll();
    // The pushed detail's scroll view has a name of its own, apart from the list under it.
    EXPECT_NE(detail, progress);
    ui.tap("Quay lại");
    EXPECT_EQ(shownScroll(), progress) << "the list popped back to is the same screen";
    ui.tap("mở Tiến độ");
    // Each push builds a new detail, so its name differs from the first one's.
    EXPECT_NE(shownScroll(), detail) << "a detail pushed again is made anew";
}
