#pragma once
// StudyServerFixture: a local study server on a free loopback port with its data in a temporary
// folder, and a client pointed at it; each test gets fresh accounts and progress.

#include <gtest/gtest.h>

#include <memory>

#include "StudyServer.h"
#include "TempFolder.h"
#include "api/VelmarinAPI.h"

namespace velmarin::testing {

class StudyServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto options = studyserver::ServerOptions::defaults();
        options.port = 0;
        options.dataFolder = data_.path() / "server";
        auto started = studyserver::StudyServer::start(options);
        ASSERT_TRUE(started) << started.error().message;
        server_ = std::move(*started);
        api_ = std::make_unique<VelmarinAPI>(server_->apiBase());
    }

    studyserver::SeenRequest seen() const { return server_->lastRequest(); }
    const VelmarinAPI& api() const { return *api_; }

    TempFolder data_;
    std::unique_ptr<studyserver::StudyServer> server_;
    std::unique_ptr<VelmarinAPI> api_;
};

inline Json bodyOf(const studyserver::SeenRequest& request) { return Json::parse(request.body); }

// The keys of a JSON object body, sorted (the order of a written body carries no meaning).
inline std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace velmarin::testing
