#pragma once
// The local study server in the test's process, for the tests that talk to one (their target links it).
// Every test starts it here: its data in a folder the test owns, on a free loopback port unless one is
// named (a restart on the same port), with the sample content unless another folder is named.
// startStudyServer gives the server alone, on the test's manual clock or with options adjusted first;
// LocalStudyServer owns a data folder, the server and a client pointed at it; StudyServerFixture is a
// test fixture around one that reads back the last request the server saw.
// Thread safety: start and stop on the test's thread; the server answers on its own threads.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "StudyServer.h"
#include "TempFolder.h"
#include "api/VelmarinAPI.h"
#include "runtime/Clock.h"

namespace velmarin::testing {

using AdjustServer = std::function<void(studyserver::ServerOptions&)>;

inline Expected<std::unique_ptr<studyserver::StudyServer>> startStudyServer(const std::filesystem::path& dataFolder,
                                                                            const AdjustServer& adjust = {}) {
    auto options = studyserver::ServerOptions::defaults();
    options.dataFolder = dataFolder;
    options.port = 0;
    if (adjust) adjust(options);
    return studyserver::StudyServer::start(options);
}

// On the test's manual clock: what the server stamps moves with the test's time.
inline Expected<std::unique_ptr<studyserver::StudyServer>> startStudyServer(
    const std::filesystem::path& dataFolder, runtime::ManualClock& clock,
    std::optional<std::filesystem::path> contentFolder = std::nullopt, int port = 0) {
    return startStudyServer(dataFolder, [&](studyserver::ServerOptions& options) {
        if (contentFolder) options.contentFolder = *contentFolder;
        options.port = port;
        options.now = [&clock] { return clock.wallNow(); };
    });
}

class LocalStudyServer {
public:
    explicit LocalStudyServer(const AdjustServer& adjust = {}) {
        auto started = startStudyServer(data_.path(), adjust);
        if (!started) throw std::runtime_error("the local study server did not start: " + started.error().message);
        server_ = std::move(*started);
        api_ = std::make_shared<VelmarinAPI>(server_->apiBase(), std::chrono::milliseconds(5000));
    }
    studyserver::StudyServer& server() const { return *server_; }
    std::shared_ptr<const VelmarinAPI> api() const { return api_; }

private:
    TempFolder data_;
    std::unique_ptr<studyserver::StudyServer> server_;
    std::shared_ptr<const VelmarinAPI> api_;
};

// Each test gets fresh accounts and progress.
class StudyServerFixture : public ::testing::Test {
protected:
    studyserver::SeenRequest seen() const { return local_.server().lastRequest(); }
    const VelmarinAPI& api() const { return *local_.api(); }
    studyserver::StudyServer& server() const { return local_.server(); }

    LocalStudyServer local_;
};

}  // namespace velmarin::testing
