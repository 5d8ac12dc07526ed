#pragma once
// ShellFixture: the shell's screens in an inspector, with an AppModel in their environment that talks
// to the local study server on a free loopback port; a temporary home (app folder, vault, defaults
// file) and a manual clock that starts at the real time. Gate<Screen> shows the screen once the
// model is in the environment (the inspector renders before anything can be put there).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "StudyServer.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "TestStudyServer.h"
#include "app/AppModel.h"
#include "stores/SavedItemsStore.h"
#include "stores/WrongAnswerBook.h"
#include "system/DefaultsStore.h"
#include "ui/Inspector.h"
#include "ui/Views.h"

namespace velmarin::testing {

template <class Screen>
struct Gate {
    Screen screen{};
    ui::View body() const {
        ui::Host* host = ui::detail::renderingHost();
        if (!host || !host->object(typeid(AppModel))) return ui::EmptyView();
        return ui::View(screen);
    }
};

// The learner's card of 先生 as the review cache holds it, last reviewed ten days before `now`: five
// reviews, an example, and the engine state given. A skim of the saved item must leave all of it.
inline Card reviewedTeacherCard(WallTime now, int fsrsState) {
    Card stored;
    stored.itemKey = "vocab:777";
    stored.expression = "先生";
    stored.reading = "せんせい";
    stored.meaning = "giáo viên";
    stored.exampleJa = "先生は優しいです。";
    stored.level = "N5";
    stored.memory = MemoryState::newState(now - std::chrono::hours(24 * 10));
    stored.memory.reps = 5;
    stored.memory.stability = 20;
    stored.memory.difficulty = 5;
    stored.memory.fsrsState = fsrsState;
    stored.memory.lastReview = now - std::chrono::hours(24 * 10);
    return stored;
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = startStudyServer(serverData.path(), runtime.clock());
        ASSERT_TRUE(started) << started.error().message;
        server = std::move(*started);
        model = AppModel::create(std::make_shared<VelmarinAPI>(server->apiBase(), std::chrono::milliseconds(5000)),
                                 defaults, standardDefaults);
        settle();
    }
    void TearDown() override {
        if (model) settle();
        model.reset();
        runtime.runUntilIdle();
    }

    // Serves the loop until every task the model started has ended.
    void settle() {
        ASSERT_TRUE(runtime.runUntil([&] {
            return model->activeTasks() == 0 && !model->savedItems().isSyncing() && !model->wrongBook().isSyncing();
        }));
    }
    // Serves the loop (network replies arrive from the pool) until `done` holds.
    void serveUntil(const std::function<bool()>& done) { ASSERT_TRUE(runtime.runUntil(done)); }

    template <class Screen>
    std::unique_ptr<ui::Inspector> show(Screen screen = {}) {
        auto inspector = std::make_unique<ui::Inspector>(Gate<Screen>{std::move(screen)});
        inspector->put(model);
        return inspector;
    }

    // An account on the server (registered without the model, which stays signed out).
    void createAccount(const std::string& email, const std::string& password) {
        auto user = model->api()->registerAccount(email, password, "Người học", "N5");
        ASSERT_TRUE(user) << user.error().errorDescription();
    }

    std::size_t requestsTo(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : server->seenRequests())
            if (request.path == "/api/v1/" + path) ++count;
        return count;
    }

    HomeOverride home;
    TestRuntime runtime{std::chrono::system_clock::now()};
    TempFolder serverData;
    std::shared_ptr<platform::DefaultsStore> defaults = platform::DefaultsStore::inMemory();
    std::shared_ptr<platform::DefaultsStore> standardDefaults = platform::DefaultsStore::inMemory();
    std::unique_ptr<studyserver::StudyServer> server;
    std::shared_ptr<AppModel> model;
};

}  // namespace velmarin::testing
