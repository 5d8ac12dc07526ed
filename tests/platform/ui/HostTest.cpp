// The host's lifecycle: state by identity, appear/disappear, tasks, onChange, re-render after turns.
#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "runtime/MainActor.h"
#include "ui/Inspector.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;
using namespace std::chrono_literals;

namespace {

// The host keeps this State between renders; the title shows the tap count, so tests tap by name
// and count, "main 0" and then "main 1".
struct Counter {
    std::string name{};
    struct State { int taps = 0; };
    ui::View body(State& s) const {
        // Captures the host-held state by reference, so a tap changes it before the next render
        // reads it.
        return ui::Button(name + " " + std::to_string(s.taps), [&s] { ++s.taps; });
    }
};

// toggle removes and restores the counter, bump changes state the counter never reads, and swap
// reorders the keyed list.
struct Screen {
    struct State {
        bool showCounter = true;
        int unrelated = 0;
        std::vector<std::string> order{"a", "b"};
    };
    ui::View body(State& s) const {
        using namespace ui;
        return VStack({
            Button("toggle", [&s] { s.showCounter = !s.showCounter; }),
            Button("bump", [&s] { ++s.unrelated; }),
            Button("swap", [&s] { std::swap(s.order[0], s.order[1]); }),
            Text("unrelated " + std::to_string(s.unrelated)),
            When(s.showCounter, Counter{.name = "main"}),
            ForEach(s.order, [](const std::string& id) { return id; },
                    [](const std::string& id) { return View(Counter{.name = id}); }),
        });
    }
};

}  // namespace

TEST(HostState, SurvivesRerenderAndDropsOnDisappear) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Screen{}};
    ui.tap("main 0");
    ui.tap("main 1");
    ui.tap("bump");
    EXPECT_TRUE(ui.hasText("unrelated 1"));
    EXPECT_TRUE(ui.hasText("main 2")) << "a re-render keeps the counter's state";

    ui.tap("toggle");
    // Hiding the counter removes it, and with it the count of 2.
    EXPECT_FALSE(ui.hasText("main 2"));
    ui.tap("toggle");
    EXPECT_TRUE(ui.hasText("main 0")) << "state dropped at disappearance starts afresh";
}

TEST(HostState, ExplicitIdsCarryStateAcrossReordering) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{Screen{}};
    ui.tap("b 0");
    ui.tap("swap");
    auto buttons = ui.findAll(ui::Kind::button);
    std::vector<std::string> titles;
    for (const auto* b : buttons) titles.push_back(ui.texts(*b).front());
    // The tap makes "b 1"; after the swap b stands first and keeps its count while a stays at 0.
    EXPECT_EQ(titles, (std::vector<std::string>{"toggle", "bump", "swap", "main 0", "b 1", "a 0"}));
}

namespace {
struct Lifecycle {
    std::vector<std::string>* log{};
    bool shown = true;
    ui::View body() const {
        // The closures capture a copy of the pointer, not this, so they don't depend on this
        // Lifecycle value living on.
        auto* out = log;
        return ui::When(shown, ui::Text("child")
                                   .onAppear([out] { out->push_back("appear"); })
                                   .onDisappear([out] { out->push_back("disappear"); }));
    }
};

struct Sleeper {
    int* finished{};
    int* cancelled{};
    ui::View body() const {
        auto* done = finished;
        auto* stopped = cancelled;
        // After a 2 s sleep on the runtime clock, the task reads the token and bumps either the
        // finished or the cancelled counter.
        return ui::Text("sleeper").task([done, stopped](velmarin::runtime::CancellationToken token)
                                            -> velmarin::runtime::Task<void> {
            co_await velmarin::runtime::sleepFor(2s);
            if (token.isCancelled()) {
                ++*stopped;
                co_return;
            }
            ++*done;
        });
    }
};

// hide removes the Sleeper, which ends its task while the host stays open.
struct Holder {
    struct State { bool show = true; };
    int* finished{};
    int* cancelled{};
    ui::View body(State& s) const {
        return ui::VStack({ui::Button("hide", [&s] { s.show = false; }),
                           ui::When(s.show, Sleeper{.finished = finished, .cancelled = cancelled})});
    }
};
}  // namespace

TEST(HostLifecycle, AppearOnceAndDisappearWhenRemoved) {
    velmarin::testing::TestRuntime rt;
    std::vector<std::string> log;
    auto model = std::make_shared<bool>(true);
    struct Root {
        std::vector<std::string>* log{};
        std::shared_ptr<bool> shown{};
        ui::View body() const { return Lifecycle{.log = log, .shown = *shown}; }
    };
    ui::Inspector ui{Root{.log = &log, .shown = model}};
    ui.render();
    // A second render with the same model must not log another appear.
    ui.render();
    EXPECT_EQ(log, (std::vector<std::string>{"appear"}));
    *model = false;
    ui.render();
    EXPECT_EQ(log, (std::vector<std::string>{"appear", "disappear"}));
}

// A disappear handler's change shows in the same render, as an appear handler's does, and a task whose
// id it changes starts again: a list asks again when the screen pushed from it is left.
TEST(HostLifecycle, ADisappearHandlersChangeShowsInTheSameRender) {
    velmarin::testing::TestRuntime rt;
    struct Parent {
        struct State {
            bool pushed = true;
            int returns = 0;
            int loads = 0;
        };
        ui::View body(State& s) const {
            using namespace ui;
            return VStack({Button("leave", [&s] { s.pushed = false; }),
                           Text("returns " + std::to_string(s.returns)),
                           When(s.pushed, Text("pushed").onDisappear([&s] { ++s.returns; }))})
                .task([&s](velmarin::runtime::CancellationToken) -> velmarin::runtime::Task<void> {
                    ++s.loads;
                    co_return;
                }, AnyValue::of(s.returns));
        }
    };
    ui::Inspector ui{Parent{}};
    // The task first runs on a later turn, so the runtime must go idle before loads reads 1.
    rt.runUntilIdle();
    const auto& s = ui.state<Parent::State>(ui.find(ui::Kind::component));
    EXPECT_EQ(s.loads, 1);
    ui.tap("leave");
    // The disappear handler ran inside the tap's render, and that same render already shows its
    // change.
    EXPECT_TRUE(ui.hasText("returns 1"));
    rt.runUntilIdle();
    EXPECT_EQ(s.loads, 2) << "the task whose id the handler changed starts again";
    // A render with returns unchanged keeps the id, so the task does not start a third time.
    ui.render();
    rt.runUntilIdle();
    EXPECT_EQ(s.loads, 2) << "once";
}

TEST(HostLifecycle, TaskRunsOnTheMainActorClockAndIsCancelledOnDisappear) {
    velmarin::testing::TestRuntime rt;
    int finished = 0, cancelled = 0;
    {
        ui::Inspector ui{Holder{.finished = &finished, .cancelled = &cancelled}};
        // Advancing by the full 2 s sleep lets the first task finish.
        ui.advance(2s);
        EXPECT_EQ(finished, 1);
    }
    {
        ui::Inspector ui{Holder{.finished = &finished, .cancelled = &cancelled}};
        ui.advance(1s);
        ui.tap("hide");
        // The view is hidden 1 s into the sleep; the further 2 s let the sleep end, and the token
        // then reads cancelled.
        ui.advance(2s);
        EXPECT_EQ(finished, 1) << "the second task must not finish after its view went away";
        EXPECT_EQ(cancelled, 1);
    }
}

// A task begins on the turn after its view appeared: a host closed before then has cancelled it, and
// its body (which may read the view's state before any await) never begins.
TEST(HostLifecycle, ATaskWhoseHostClosedBeforeItsFirstTurnNeverBegins) {
    velmarin::testing::TestRuntime rt;
    auto began = std::make_shared<int>(0);
    struct Starter {
        std::shared_ptr<int> began{};
        ui::View body() const {
            return ui::Text("starter").task([count = began](velmarin::runtime::CancellationToken) -> velmarin::runtime::Task<void> {
                ++*count;
                co_return;
            });
        }
    };
    {
        ui::Inspector ui{Starter{.began = began}};
        // The host closes before any turn runs, so its task is cancelled before its body starts
        // and began stays 0.
        ui.render();
    }
    rt.runUntilIdle();
    EXPECT_EQ(*began, 0);
    {
        ui::Inspector ui{Starter{.began = began}};
        ui.render();
        // Here the turn runs while the host is open, so the body runs once.
        rt.runUntilIdle();
    }
    EXPECT_EQ(*began, 1);
}

TEST(HostLifecycle, OnChangeSkipsTheInitialValueUnlessAsked) {
    velmarin::testing::TestRuntime rt;
    auto value = std::make_shared<int>(1);
    std::vector<std::pair<int, int>> plain, initial;
    struct Root {
        std::shared_ptr<int> value{};
        std::vector<std::pair<int, int>>* plain{};
        std::vector<std::pair<int, int>>* initial{};
        ui::View body() const {
            auto* p = plain;
            auto* i = initial;
            return ui::Text("x")
                .onChange<int>(*value, [p](const int& a, const int& b) { p->emplace_back(a, b); })
                .onChange<int>(*value, [i](const int& a, const int& b) { i->emplace_back(a, b); }, true);
        }
    };
    ui::Inspector ui{Root{.value = value, .plain = &plain, .initial = &initial}};
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(initial, (std::vector<std::pair<int, int>>{{1, 1}}));
    *value = 5;
    ui.render();
    // The second render sees 5 again, so no further pair is recorded.
    ui.render();
    EXPECT_EQ(plain, (std::vector<std::pair<int, int>>{{1, 5}}));
    EXPECT_EQ(initial.back(), std::make_pair(1, 5));
}

TEST(HostLifecycle, RerendersAfterEveryMainActorTurn) {
    velmarin::testing::TestRuntime rt;
    auto model = std::make_shared<std::string>("before");
    struct Root {
        std::shared_ptr<std::string> text{};
        ui::View body() const { return ui::Text(*text); }
    };
    ui::Inspector ui{Root{.text = model}};
    auto timer = velmarin::runtime::MainActor::after(3s, [model] { *model = "after"; });
    // Two seconds in, the 3 s timer has not fired, so the text is unchanged.
    rt.advance(2s);
    EXPECT_TRUE(ui.hasText("before"));
    rt.advance(1s);  // the timer's turn ends, the host renders without being asked
    EXPECT_TRUE(ui.hasText("after"));
}

TEST(HostEnvironment, TypedObjectsAndValuesReachTheBody) {
    velmarin::testing::TestRuntime rt;
    struct Model { std::string level = "N3"; };
    struct Root {
        ui::View body() const {
            const auto& env = ui::environment();
            return ui::Text(ui::environment<Model>().level + (env.reduceMotion ? " still" : " moving"));
        }
    };
    ui::Host host{Root{}};
    // The Model is registered by its type before the render, so environment<Model>() in the body
    // finds it.
    host.put(std::make_shared<Model>());
    host.render();
    EXPECT_EQ(host.root().children[0].node().text, "N3 moving");
    // setReduceMotion re-renders on its own: the next check reads the new text without a render
    // call.
    host.setReduceMotion(true);
    EXPECT_EQ(host.root().children[0].node().text, "N3 still");
}

TEST(HostEffects, HapticsAndAnimationsRecordOnChangeNotOnAppearance) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        struct State { int tick = 0; };
        ui::View body(State& s) const {
            return ui::Button("press", [&s] { ++s.tick; })
                .sensoryFeedback(ui::Feedback::impact(ui::Feedback::ImpactWeight::light), s.tick)
                .animation(ui::Animation::easeInOut(0.25), s.tick);
        }
    };
    ui::Inspector ui{Root{}};
    // Both effects are keyed on tick, so the first render records nothing; each tap changes tick
    // and records one haptic and one transaction.
    EXPECT_TRUE(ui.haptics().empty());
    ui.tap("press");
    ui.tap("press");
    ASSERT_EQ(ui.haptics().size(), 2u);
    EXPECT_EQ(ui.haptics()[0].feedback, ui::Feedback::impact(ui::Feedback::ImpactWeight::light));
    ASSERT_EQ(ui.transactions().size(), 2u);
    EXPECT_EQ(ui.transactions()[0].animation, ui::Animation::easeInOut(0.25));

    // withAnimation records a transaction of its own even with an empty body.
    ui::withAnimation(ui::Animation::spring(0.42, 0.78), [] {});
    EXPECT_EQ(ui.transactions().back().source, ui::TransactionRecord::Source::withAnimation);
    EXPECT_EQ(ui.transactions().back().animation, ui::Animation::spring(0.42, 0.78));
}

// What a view gives way to on a key is drawn ahead, not shown: its buttons take neither taps nor keys,
// its appear handlers wait, and tests find only the view the learner sees.
TEST(HostUpcoming, TheNextViewIsDrawnAheadButNotLive) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        std::vector<std::string>* log{};
        ui::View body() const {
            using namespace ui;
            std::vector<std::string>* out = log;
            View next = VStack({
                Text("next").accessibilityIdentifier("next-text"),
                Button("speak", [out] { out->push_back("tapped"); }).keyboardShortcut("s"),
            }).onAppear([out] { out->push_back("appeared"); }).id("b");
            return Text("now").id("a").accessibilityIdentifier("now").upcoming(std::move(next), {"1"});
        }
    };
    std::vector<std::string> log;
    ui::Inspector ui{Root{.log = &log}};
    ui.render();
    // The upcoming view is reached only through the shown view's modifier, because the finders
    // search only the live tree.
    const auto* upcoming = ui.findId("now").modifier<ui::mod::Upcoming>();
    ASSERT_NE(upcoming, nullptr);
    ASSERT_TRUE(upcoming->content->node().upcoming);
    const ui::Node& speak = upcoming->content->node().children.at(1).node();
    EXPECT_FALSE(ui.tap(speak));
    EXPECT_FALSE(ui.pressKey("s"));
    EXPECT_FALSE(ui.hasId("next-text"));
    EXPECT_FALSE(ui.hasText("speak"));
    // log.front() is streamed only when the check fails, and then it names the first unexpected
    // entry.
    EXPECT_TRUE(log.empty()) << log.front();
}
