// Sheets, alerts, navigation pushes and tabs, driven through the inspector.
#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "ui/Inspector.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;

namespace {
struct SheetContent {
    ui::View body() const {
        auto dismiss = ui::environment().dismiss;
        return ui::VStack({ui::Text("Giải thích"), ui::Button("Đóng", dismiss).keyboardShortcut("escape")});
    }
};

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
    EXPECT_EQ(ui.findText("Đăng xuất").role, ui::ButtonRole::destructive);
    ui.tap("Đăng xuất");
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_EQ(ui.state<Root::State>(ui.host().root()).log, std::vector<std::string>{"out"});
}

TEST(HostNavigation, LinksPushAndDismissPops) {
    velmarin::testing::TestRuntime rt;
    struct Detail {
        ui::View body() const {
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
            return TabView<std::string>(bind(s.selection), {
                Text("Ôn tập screen").tabItem("Ôn tập", "rectangle.stack").tag(std::string("study")),
                Text("Cài đặt screen").tabItem("Cài đặt", "gearshape").tag(std::string("settings")),
            });
        }
    };
    ui::Inspector ui{Tabs{}};
    EXPECT_TRUE(ui.hasText("Ôn tập screen"));
    EXPECT_FALSE(ui.hasText("Cài đặt screen"));
    ui.select(ui.find(ui::Kind::tabView), 1);
    EXPECT_TRUE(ui.hasText("Cài đặt screen"));
    EXPECT_FALSE(ui.hasText("Ôn tập screen"));
}
