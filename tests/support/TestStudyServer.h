#pragma once
// The local study server in the test's process for the tests that talk to one (their target links it):
// its data in `dataFolder`, its clock the test's manual clock, on a free port unless one is named (a
// restart on the same port), with the sample content unless another folder is named.

#include <filesystem>
#include <memory>
#include <optional>

#include "StudyServer.h"
#include "runtime/Clock.h"

namespace velmarin::testing {

inline Expected<std::unique_ptr<studyserver::StudyServer>> startStudyServer(
    const std::filesystem::path& dataFolder, runtime::ManualClock& clock,
    std::optional<std::filesystem::path> contentFolder = std::nullopt, int port = 0) {
    auto options = studyserver::ServerOptions::defaults();
    if (contentFolder) options.contentFolder = *contentFolder;
    options.dataFolder = dataFolder;
    options.port = port;
    options.now = [&clock] { return clock.wallNow(); };
    return studyserver::StudyServer::start(options);
}

}  // namespace velmarin::testing
