// The list loading the reading, dialogue and listening lists share: the fallback to every level after
// an empty first reply and nowhere else, the items kept on a failure, what is shown, the calls made;
// replies applied in the order they arrive; a reply landing after its screen let go of the loader.
#include "reading/ListLoader.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>

#include "TestRuntime.h"

namespace velmarin::testing {
namespace {

using Loader = ListLoader<std::string>;
using Items = std::vector<std::string>;

// Replies handed out in the order the calls are made, each call's level recorded as it is made.
struct ScriptedCalls {
    std::deque<Loader::Reply> replies;
    std::vector<std::optional<std::string>> levels{};

    Loader::MakeCall make() {
        return [this](const std::optional<std::string>& level) {
            levels.push_back(level);
            Loader::Reply reply = replies.front();
            replies.pop_front();
            return Loader::Call([reply] { return reply; });
        };
    }
};

Loader::Reply items(Items list) { return list; }
Loader::Reply failure() { return tl::unexpected(APIError::transport("Could not connect")); }

TEST(ListLoader, FirstReplyAndFallback) {
    const std::optional<std::string> every;
    struct Case {
        const char* name;
        std::vector<Loader::Reply> replies;
        Loader::Shown shown;
        Items items;
        std::optional<std::string> error;
        std::vector<std::optional<std::string>> levels{};
    };
    const Case cases[] = {
        {"items", {items({"b"})}, Loader::Shown::items, {"b"}, std::nullopt, {"N3"}},
        {"error", {failure()}, Loader::Shown::error, {"old"}, "Lỗi kết nối: Could not connect", {"N3"}},
        {"empty, then items", {items({}), items({"c", "d"})}, Loader::Shown::items, {"c", "d"}, std::nullopt, {"N3", every}},
        {"empty, then empty", {items({}), items({})}, Loader::Shown::empty, {}, std::nullopt, {"N3", every}},
        {"empty, then error", {items({}), failure()}, Loader::Shown::error, {"old"}, "Lỗi kết nối: Could not connect", {"N3", every}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRuntime runtime;
        auto loader = std::make_shared<Loader>();
        EXPECT_EQ(loader->shown(), Loader::Shown::loading) << "the first display shows the progress";
        ScriptedCalls earlier{{items({"old"})}};
        runTask(runtime, Loader::run(loader, "N3", earlier.make()));
        ASSERT_EQ(loader->items(), Items{"old"});

        ScriptedCalls calls{{c.replies.begin(), c.replies.end()}};
        runTask(runtime, Loader::run(loader, "N3", calls.make()));
        EXPECT_EQ(loader->shown(), c.shown);
        EXPECT_EQ(loader->items(), c.items);
        EXPECT_EQ(loader->error(), c.error);
        EXPECT_EQ(calls.levels, c.levels);
        EXPECT_FALSE(loader->loading());
    }
}

TEST(ListLoader, ALoadClearsTheErrorAndKeepsTheItemsUntilItEnds) {
    TestRuntime runtime;
    auto loader = std::make_shared<Loader>();
    ScriptedCalls calls{{items({"a"}), failure()}};
    runTask(runtime, Loader::run(loader, "N5", calls.make()));
    runTask(runtime, Loader::run(loader, "N5", calls.make()));
    ASSERT_EQ(loader->shown(), Loader::Shown::error);

    std::promise<void> gate;
    auto held = gate.get_future().share();
    runtime::spawn(Loader::run(loader, "N5", [held](const std::optional<std::string>&) {
        return Loader::Call([held] { held.wait(); return items({"b"}); });
    }));
    runtime.runUntilIdle();
    EXPECT_EQ(loader->shown(), Loader::Shown::loading) << "loading wins over the error";
    EXPECT_FALSE(loader->error());
    EXPECT_EQ(loader->items(), Items{"a"}) << "a reload does not clear the items";
    gate.set_value();
    ASSERT_TRUE(runtime.runUntil([&] { return !loader->loading(); }));
    EXPECT_EQ(loader->items(), Items{"b"});
}

// Two loads in flight: neither waits for nor cancels the other; each writes when its reply arrives.
TEST(ListLoader, RepliesApplyInTheOrderTheyArrive) {
    TestRuntime runtime;
    auto loader = std::make_shared<Loader>();
    std::promise<void> firstGate, secondGate;
    auto gated = [](std::shared_future<void> gate, Items list) {
        return [gate, list](const std::optional<std::string>&) {
            return Loader::Call([gate, list] { gate.wait(); return items(list); });
        };
    };
    runtime::spawn(Loader::run(loader, "N5", gated(firstGate.get_future().share(), {"first"})));
    runtime::spawn(Loader::run(loader, "N5", gated(secondGate.get_future().share(), {"second"})));
    runtime.runUntilIdle();

    secondGate.set_value();  // the later load's reply arrives first
    ASSERT_TRUE(runtime.runUntil([&] { return !loader->items().empty(); }));
    EXPECT_EQ(loader->items(), Items{"second"});
    EXPECT_FALSE(loader->loading()) << "the first load to end turns the progress off";

    firstGate.set_value();
    ASSERT_TRUE(runtime.runUntil([&] { return loader->items() == Items{"first"}; })) << "the reply arriving last decides";
}

// The screen lets go of its loader while a reply is on its way: the load keeps the loader alive until
// the reply has been written into it, then lets it go.
TEST(ListLoader, AReplyAfterTheScreenIsGoneLandsInTheLoaderTheLoadKept) {
    TestRuntime runtime;
    auto loader = std::make_shared<Loader>();
    std::weak_ptr<Loader> watched = loader;
    std::promise<void> gate;
    auto held = gate.get_future().share();
    runtime::spawn(Loader::run(loader, "N5", [held](const std::optional<std::string>&) {
        return Loader::Call([held] { held.wait(); return items({"late"}); });
    }));
    runtime.runUntilIdle();
    loader.reset();  // the screen is gone
    EXPECT_FALSE(watched.expired());
    gate.set_value();
    ASSERT_TRUE(runtime.runUntil([&] { return watched.expired(); }));
}

TEST(GroupedByFirstAppearance, GroupsInTheOrderKeysFirstOccur) {
    struct Item { std::string key; int n; };
    const std::vector<Item> list{{"B", 1}, {"A", 2}, {"B", 3}, {"", 4}, {"A", 5}};
    const auto groups = groupedByFirstAppearance(list, [](const Item& i) -> const std::string& { return i.key; });
    ASSERT_EQ(groups.size(), 3u);
    std::vector<std::pair<std::string, std::vector<int>>> seen;
    for (const auto& [key, members] : groups) {
        std::vector<int> ns;
        for (const Item& i : members) ns.push_back(i.n);
        seen.emplace_back(key, ns);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::vector<int>>>{{"B", {1, 3}}, {"A", {2, 5}}, {"", {4}}}));
    EXPECT_TRUE(groupedByFirstAppearance(std::vector<Item>{}, [](const Item& i) -> const std::string& { return i.key; }).empty());
}

}  // namespace
}  // namespace velmarin::testing
