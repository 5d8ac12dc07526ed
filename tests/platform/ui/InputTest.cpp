// Input through the host: taps on disabled views and on views drawn fully transparent, keyboard
// shortcuts (one handler per key), focus-scoped key presses, long presses on the manual clock, drags,
// text and submit.
#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "ui/Inspector.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;
using namespace std::chrono_literals;

// Two buttons claim the key "1": the visible "first" button and a button drawn at opacity 0 and
// hidden from accessibility inside a background. The log shows which of them runs on each press:
// "first" while it is enabled, the transparent one once "first" is disabled.
TEST(HostKeys, ExactlyOneShortcutHandlerRunsPerKey) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        std::vector<std::string>* log{};
        bool firstDisabled = false;
        // The closures capture this copied pointer rather than this Root, so they reach the vector
        // without depending on the Root instance that built the tree.
        ui::View body() const {
            auto* out = log;
            return ui::VStack({
                ui::Button("first", [out] { out->push_back("first"); }).keyboardShortcut("1").disabled(firstDisabled),
                ui::Text("card").background(ui::Button("", [out] { out->push_back("hidden"); })
                                                .keyboardShortcut("1")
                                                .opacity(0)
                                                .accessibilityHidden(true)),
                ui::Button("shift", [out] { out->push_back("shift"); }).keyboardShortcut("2", {"shift"}),
            });
        }
    };
    // The log lives outside the scoped Inspector below, so its entries can still be checked after
    // that Inspector is gone.
    std::vector<std::string> log;
    {
        // The braces end this Inspector before the second one is built further down, so only one
        // tree holds shortcuts at a time.
        ui::Inspector ui{Root{.log = &log}};
        // Both presses of "1" land on "first"; the final log holds "first" twice and no "hidden",
        // so the transparent button behind it never runs while "first" is enabled.
        EXPECT_TRUE(ui.pressKey("1"));
        EXPECT_TRUE(ui.pressKey("1"));
        EXPECT_FALSE(ui.pressKey("2")) << "a shortcut with modifier keys needs them";
        // Exactly shift held: "2" reaches the shift button, the third and last entry of the log.
        EXPECT_TRUE(ui.pressKey("2", ui::KeyPhase::down, {"shift"}));
        EXPECT_FALSE(ui.pressKey("2", ui::KeyPhase::down, {"shift", "control"})) << "exactly those modifiers";
        EXPECT_FALSE(ui.pressKey("1", ui::KeyPhase::down, {"control"})) << "a held modifier runs no plain shortcut";
        EXPECT_FALSE(ui.pressKey("9"));
        EXPECT_FALSE(ui.pressKey("1", ui::KeyPhase::repeat)) << "shortcuts act on key-down only";
    }
    // Only the three accepted presses add entries; each press expected false leaves the log
    // unchanged.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "shift"}));
    log.clear();
    ui::Inspector ui{Root{.log = &log, .firstDisabled = true}};
    // The result is not checked; the log alone shows that the transparent, accessibility-hidden
    // button takes the key once "first" is disabled.
    ui.pressKey("1");
    EXPECT_EQ(log, (std::vector<std::string>{"hidden"})) << "a disabled button leaves the key to the next";
}

TEST(HostKeys, KeyPressesGoToTheFocusedViewFirstWithPhases) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        struct State { bool focused = false; std::vector<std::string> seen; };
        ui::View body(State& s) const {
            return ui::VStack({
                ui::Text("field")
                    .onKeyPress({"upArrow"}, {ui::KeyPhase::down, ui::KeyPhase::repeat},
                                [&s](const std::string& key, ui::KeyPhase phase) {
                                    // A repeat is marked with "+", so the expected log tells a
                                    // repeat from a key-down.
                                    s.seen.push_back(key + (phase == ui::KeyPhase::repeat ? "+" : ""));
                                    // Returning handled keeps the key from the "up" button's
                                    // shortcut, which is why "up button" is missing from the first
                                    // expected log.
                                    return ui::KeyPressResult::handled;
                                })
                    .focused(ui::bind(s.focused)),
                ui::Button("up", [&s] { s.seen.push_back("up button"); }).keyboardShortcut("upArrow"),
                ui::Button("down", [&s] { s.seen.push_back("down button"); }).keyboardShortcut("downArrow"),
            });
        }
    };
    ui::Inspector ui{Root{}};
    // The reference stays valid across the renders below; every check reads the state through it.
    auto& state = ui.state<Root::State>(ui.host().root());
    // Nothing is focused yet; the expectation below shows the field takes focus and logs
    // "upArrow".
    ui.pressKey("upArrow");
    EXPECT_TRUE(state.focused) << "with nothing focused, the first view that takes keys has the focus";
    // The handler listed both down and repeat, so this repeat is taken and logged as "upArrow+".
    ui.pressKey("upArrow", ui::KeyPhase::repeat);
    EXPECT_FALSE(ui.pressKey("upArrow", ui::KeyPhase::down, {"option"})) << "a modified key is a shortcut's or nobody's";
    // The field's handler covers only "upArrow", so "downArrow" falls through to the down button's
    // shortcut.
    ui.pressKey("downArrow");
    EXPECT_EQ(state.seen, (std::vector<std::string>{"upArrow", "upArrow+", "down button"}))
        << "a key the focused view leaves goes to the shortcut";
    // Focusing the "down" button moves focus off the field, so the field's handler no longer sees
    // keys.
    ui.focus(ui.findText("down"));
    ui.pressKey("upArrow");
    EXPECT_EQ(state.seen.back(), "up button") << "focus elsewhere: the field's handler is not around it";
}

TEST(HostGestures, LongPressWaitsItsMinimumDurationOnTheManualClock) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        struct State { int fired = 0; std::vector<bool> pressing; };
        ui::View body(State& s) const {
            return ui::Text("hold").onLongPressGesture(
                0.5, [&s] { ++s.fired; }, [&s](bool down) { s.pressing.push_back(down); });
        }
    };
    ui::Inspector ui{Root{}};
    auto& state = ui.state<Root::State>(ui.host().root());
    // Held 0.4 s, short of the 0.5 s minimum: the press still reports true then false, but nothing
    // fires.
    ui.longPress(ui.findText("hold"), 0.4);
    EXPECT_EQ(state.fired, 0) << "released before the minimum";
    // Held exactly 0.5 s fires, so a hold equal to the minimum duration is long enough.
    ui.longPress(ui.findText("hold"), 0.5);
    EXPECT_EQ(state.fired, 1);
    // Each hold adds a true at its start and a false at its release: two holds give four entries.
    EXPECT_EQ(state.pressing, (std::vector<bool>{true, false, true, false}));
}

TEST(HostGestures, APressThatTravelsBeyondItsMaximumDistanceEndsWithoutFiring) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        struct State { int fired = 0; std::vector<bool> pressing; int drags = 0; };
        ui::View body(State& s) const {
            return ui::Text("card")
                .onDrag(10, [&s](ui::DragValue) { ++s.drags; }, {})
                .onLongPressGesture(0.35, [&s] { ++s.fired; }, [&s](bool down) { s.pressing.push_back(down); }, 10);
        }
    };
    ui::Inspector ui{Root{}};
    auto& state = ui.state<Root::State>(ui.host().root());
    // A key, not a node: every event renders a new tree.
    const std::string card = ui.findText("card").key;
    // Within reach: the hold goes on and fires.
    ui.host().pressBegan(card);
    // The length is sqrt(6² + 8²) = 10, equal to the maximum distance, and the hold survives, so a
    // travel equal to the maximum stays within it.
    ui.host().drag(card, {6, 8}, false);  // exactly 10 points
    // 350 ms matches the 0.35 s minimum duration, so the hold has waited long enough to fire by
    // the release below.
    ui.advance(std::chrono::milliseconds(350));
    ui.host().pressEnded(card);
    EXPECT_EQ(state.fired, 1);
    EXPECT_EQ(state.pressing, (std::vector<bool>{true, false}));
    // A swipe: the press ends as the finger passes 10 points, once, and never fires; the drag goes on.
    ui.pressDown(ui.findText("card"));
    // 100 points is well past 10, so this one move both ends the press (its false) and starts the
    // drag.
    EXPECT_TRUE(ui.drag(ui.findText("card"), 0, 100));
    // A full second passes the 0.35 s minimum, yet nothing fires: the press already ended on the
    // move.
    ui.advance(std::chrono::seconds(1));
    ui.pressUp(ui.findText("card"));
    EXPECT_EQ(state.fired, 1);
    // The release adds no second false: the press ended once, on the move.
    EXPECT_EQ(state.pressing, (std::vector<bool>{true, false, true, false}));
    EXPECT_GT(state.drags, 0);
}

TEST(HostGestures, APressOnAViewThatGoesAwayEnds) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        struct State { int shown = 0; std::vector<bool> pressing; };
        ui::View body(State& s) const {
            // The card is replaced (a new identity) while the finger still rests on it.
            return ui::VStack({ui::Text("card " + std::to_string(s.shown))
                                   .onLongPressGesture(0.35, [] {}, [&s](bool down) { s.pressing.push_back(down); })
                                   .id("card-" + std::to_string(s.shown)),
                               ui::Button("next", [&s] { ++s.shown; })});
        }
    };
    ui::Inspector ui{Root{}};
    auto& state = ui.state<Root::State>(ui.host().root());
    // The key is taken before the tap, since the node that held it is replaced by the render that
    // follows.
    const std::string held = ui.findText("card 0").key;
    ui.host().pressBegan(held);
    // The tap increments "shown"; the render that follows replaces card 0, and its press reports
    // false.
    ui.host().tap(ui.findText("next").key);
    EXPECT_EQ(state.pressing, (std::vector<bool>{true, false})) << "the replaced card's press ended";
    ui.host().pressEnded(held);  // the release names a view that is gone
    // Still one pair: ending the press on a view that is gone adds nothing.
    EXPECT_EQ(state.pressing, (std::vector<bool>{true, false}));
}

TEST(HostGestures, DragBelowItsMinimumDistanceIsNoDrag) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        struct State { double x = 0; std::vector<std::pair<double, double>> ends; };
        ui::View body(State& s) const {
            return ui::Text("card").onDrag(
                10, [&s](ui::DragValue v) { s.x = v.translationX; },
                [&s](ui::DragValue v) { s.ends.emplace_back(v.translationX, v.translationY); });
        }
    };
    ui::Inspector ui{Root{}};
    auto& state = ui.state<Root::State>(ui.host().root());
    // (6, 5) travels sqrt(61) ≈ 7.8 points, below the minimum of 10: no drag, no end, false
    // returned.
    EXPECT_FALSE(ui.drag(ui.findText("card"), 6, 5));
    EXPECT_TRUE(state.ends.empty());
    // 120 by 40 is past the minimum: the change handler sets x to 120 and the end handler records
    // (120, 40) once.
    EXPECT_TRUE(ui.drag(ui.findText("card"), 120, 40));
    EXPECT_EQ(state.x, 120);
    EXPECT_EQ(state.ends, (std::vector<std::pair<double, double>>{{120, 40}}));
}

// Two faces stacked as a flashcard stacks them: the one at opacity 0 lies over the other and must let
// the pointer through, its content too, until it turns opaque; its keyboard shortcut works throughout.
TEST(HostGestures, AFullyTransparentViewTakesNoPointerUntilItShows) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        struct State { bool back = false; std::vector<std::string> log; };
        ui::View body(State& s) const {
            // note turns a label into a closure that logs it.
            auto note = [&s](std::string what) { return [&s, what] { s.log.push_back(what); }; };
            // Two opacity modifiers are stacked: the shown face gets 0.5 and 1, so a partly
            // transparent view still takes the pointer; the hidden face gets 1 and then 0.
            auto face = [&](const std::string& name, bool shown) {
                return ui::VStack({
                           ui::Button(name + " button", note(name + " button")).keyboardShortcut(name == "front" ? "f" : "b"),
                           ui::Text(name + " tap").onTapGesture(note(name + " tap")),
                           ui::Text(name + " drag").onDrag(1, [](ui::DragValue) {}, [note, name](ui::DragValue) { note(name + " drag")(); }),
                       })
                    .opacity(shown ? 0.5 : 1)
                    .opacity(shown ? 1 : 0);
            };
            return ui::ZStack({face("front", !s.back), face("back", s.back)});
        }
    };
    ui::Inspector ui{Root{}};
    auto& state = ui.state<Root::State>(ui.host().root());
    // Two passes: front shown, then back shown, so each face is checked both hidden and shown.
    for (const bool back : {false, true}) {
        state.back = back;
        // The state changed directly, not through an event, so the tree is rendered again before
        // any tap.
        ui.render();
        const std::string shown = back ? "back" : "front", hidden = back ? "front" : "back";
        // Cleared each pass so the expected log covers only this pass.
        state.log.clear();
        EXPECT_FALSE(ui.tap(hidden + " button")) << hidden;
        EXPECT_FALSE(ui.tap(hidden + " tap")) << hidden;
        EXPECT_FALSE(ui.drag(ui.findText(hidden + " drag"), 40, 0)) << hidden;
        // The hidden face's shortcut runs anyway; its button is the first entry of the log.
        EXPECT_TRUE(ui.pressKey(hidden == "front" ? "f" : "b")) << "a key is no hit test";
        EXPECT_TRUE(ui.tap(shown + " button")) << shown;
        EXPECT_TRUE(ui.tap(shown + " tap")) << shown;
        EXPECT_TRUE(ui.drag(ui.findText(shown + " drag"), 40, 0)) << shown;
        // The refused taps and drag on the hidden face add nothing; the order is key, button, tap,
        // drag.
        EXPECT_EQ(state.log, (std::vector<std::string>{hidden + " button", shown + " button", shown + " tap", shown + " drag"}));
    }
}

TEST(HostInput, TextFieldTogglePickerStepperAndSubmit) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        struct State { std::string query; bool on = false; int level = 5; double goal = 20; int submitted = 0; };
        ui::View body(State& s) const {
            using namespace ui;
            return Form({
                TextField("Tìm kiếm", bind(s.query)).onSubmit([&s] { ++s.submitted; }),
                Toggle("Bật", bind(s.on)),
                Picker<int>("Cấp độ", bind(s.level), {{5, "N5"}, {4, "N4"}}).pickerStyle(PickerStyle::segmented),
                Stepper("Mục tiêu", bind(s.goal), 10, 30, 10),
            });
        }
    };
    ui::Inspector ui{Root{}};
    auto& state = ui.state<Root::State>(ui.host().root());
    // The markup is stored exactly as typed, tags included.
    ui.type(ui.find(ui::Kind::textField), "<b>食べる</b>");
    ui.submit(ui.find(ui::Kind::textField));
    ui.tap(ui.find(ui::Kind::toggle));
    // Index 1 is the second option, {4, "N4"}, so level becomes 4.
    ui.select(ui.find(ui::Kind::picker), 1);
    // From 20 with a step of 10 the first step reaches 30; the second would reach 40, and the
    // stepper stops at its maximum of 30.
    ui.step(ui.find(ui::Kind::stepper), +1);
    ui.step(ui.find(ui::Kind::stepper), +1);
    EXPECT_EQ(state.query, "<b>食べる</b>");
    EXPECT_EQ(state.submitted, 1);
    EXPECT_TRUE(state.on);
    EXPECT_EQ(state.level, 4);
    EXPECT_EQ(state.goal, 30) << "the stepper stops at its maximum";
    EXPECT_EQ(ui.find(ui::Kind::picker).as<ui::PickerData>().selection.index(), 1u);
}
