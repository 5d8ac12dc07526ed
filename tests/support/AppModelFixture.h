#pragma once
// AppModelFixture: an AppModel in a temporary home (app folder, vault, app-group folder), on a manual
// clock that starts at the real time (the vault stamps new rows with the real time), with in-memory
// settings, talking to a local study server on a free loopback port. The server can be stopped and
// started again on the same port with the same data, to show the model offline and back.
// The fixtures of the shell's screens and of passive learning build on it (ShellFixture, PassiveFixture):
// one set-up of server and model, one settle, one tear-down.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cards.h"
#include "StudyServer.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "TestStudyServer.h"
#include "appmodel/AppModel.h"
#include "stores/SavedItemsStore.h"
#include "stores/WrongAnswerBook.h"
#include "system/DefaultsStore.h"

namespace velmarin::testing {

class AppModelFixture : public ::testing::Test {
protected:
    void TearDown() override {
        if (model) settle();
        model.reset();
        runtime.runUntilIdle();
    }

    // Starts the study server (again on the same port after stopServer, with the same data).
    void startServer(std::optional<std::filesystem::path> contentFolder = std::nullopt) {
        auto started = startStudyServer(serverData.path(), runtime.clock(), contentFolder, port);
        ASSERT_TRUE(started) << started.error().message;
        server = std::move(*started);
        port = server->port();
    }
    void stopServer() {
        server->stop();
        server->waitUntilStopped();
        server.reset();
    }
    std::string apiBase() const { return "http://127.0.0.1:" + std::to_string(port) + "/api/v1"; }

    void makeModel() {
        model = AppModel::create(std::make_shared<VelmarinAPI>(apiBase(), std::chrono::milliseconds(5000)),
                                 defaults, standardDefaults);
        settle();
    }
    // Serves the loop until every task the model started has ended, the synced stores' loops included.
    void settle() {
        ASSERT_TRUE(runtime.runUntil([&] { return settled(); }));
    }
    virtual bool settled() const {
        return model->activeTasks() == 0 && !model->savedItems().isSyncing() && !model->wrongBook().isSyncing();
    }

    // An account on the server (registered without the model, which stays signed out).
    void createAccount(const std::string& email, const std::string& password) {
        auto user = model->api()->registerAccount(email, password, "Người học", "N5");
        ASSERT_TRUE(user) << user.error().errorDescription();
    }
    // A new account, signed in through the model, the whole operation awaited.
    void signIn(const std::string& email = "hoa@velmarin.app", const std::string& password = "matkhau") {
        createAccount(email, password);
        runTask(runtime, model->login(email, password));
        settle();
    }

    // Every log that reached the server for `email`, across all exchanges, by item key.
    std::vector<std::string> logsSentFor(const std::string& email) const {
        std::vector<std::string> keys;
        for (const auto& push : requestsTo("sync/push")) {
            const auto body = nlohmann::json::parse(push.body);
            if (body["user_id"] != email) continue;
            for (const auto& log : body["new_logs"]) keys.push_back(log["item_key"]);
        }
        return keys;
    }

    std::vector<studyserver::SeenRequest> requestsTo(const std::string& path) const {
        std::vector<studyserver::SeenRequest> found;
        for (auto& request : server->seenRequests())
            if (request.path == "/api/v1/" + path) found.push_back(request);
        return found;
    }

    HomeOverride home;
    TestRuntime runtime{std::chrono::system_clock::now()};
    TempFolder serverData;
    std::shared_ptr<platform::DefaultsStore> defaults = platform::DefaultsStore::inMemory();
    std::shared_ptr<platform::DefaultsStore> standardDefaults = platform::DefaultsStore::inMemory();
    std::unique_ptr<studyserver::StudyServer> server;
    int port = 0;
    std::shared_ptr<AppModel> model;
};

}  // namespace velmarin::testing
