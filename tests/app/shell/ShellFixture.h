#pragma once
// ShellFixture: the shell's screens in an inspector, with the AppModelFixture's model (on the local
// study server, in a temporary home, on a manual clock that starts at the real time) in their
// environment, and whatever services a test hands show(). Gate<Screen> shows the screen once the model
// is in the environment (the inspector renders before anything can be put there).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "AppModelFixture.h"
#include "ui/Inspector.h"
#include "ui/Views.h"

namespace velmarin::testing {

template <class Screen>
struct Gate {
    Screen screen{};
    ui::View body() const {
        if (!ui::environmentIf<AppModel>()) return ui::EmptyView();
        return ui::View(screen);
    }
};

// The learner's card of 先生 as the review cache holds it, last reviewed ten days before `now`: five
// reviews, an example, and the engine state given. A skim of the saved item must leave all of it.
inline Card reviewedTeacherCard(WallTime now, int fsrsState) {
    Card stored = makeCard("vocab:777", "先生", "giáo viên");
    stored.reading = "せんせい";
    stored.exampleJa = "先生は優しいです。";
    stored.memory = MemoryState::newState(now - std::chrono::hours(24 * 10));
    stored.memory.reps = 5;
    stored.memory.stability = 20;
    stored.memory.difficulty = 5;
    stored.memory.fsrsState = fsrsState;
    stored.memory.lastReview = now - std::chrono::hours(24 * 10);
    return stored;
}

class ShellFixture : public AppModelFixture {
protected:
    void SetUp() override {
        startServer();
        makeModel();
    }

    // Serves the loop (network replies arrive from the pool) until `done` holds.
    void serveUntil(const std::function<bool()>& done) { ASSERT_TRUE(runtime.runUntil(done)); }

    // The screen, with `services` put into its environment before the model that shows it (what
    // the screen reads on its first appearance must be there by then).
    template <class Screen, class... Services>
    std::unique_ptr<ui::Inspector> show(Screen screen = {}, std::shared_ptr<Services>... services) {
        auto inspector = std::make_unique<ui::Inspector>(Gate<Screen>{std::move(screen)});
        (inspector->put(std::move(services)), ...);
        inspector->put(model);
        return inspector;
    }

    // The screens' tests count the requests.
    std::size_t requestsTo(const std::string& path) const { return AppModelFixture::requestsTo(path).size(); }
};

}  // namespace velmarin::testing
