// The local study server's routes that read a request body, as the HTTP path answers them
// (StudyServer::answerBody): the first byte chooses the route, the rest is the body. No body makes a
// handler throw or fail as the server's own fault (a 5xx), and every failure says why in "detail".
// One server over a fresh data folder serves the whole run, so bodies meet the accounts and progress
// that earlier ones left.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "Require.h"
#include "system/Log.h"
#include "StudyServer.h"

namespace studyserver = velmarin::studyserver;

namespace {

constexpr std::string_view kRoutes[] = {"auth/register", "auth/login", "auth/logout", "sync/push",
                                        "saved",         "wrongbook",  "annotate",    "ai/explain"};

std::filesystem::path& dataFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::unique_ptr<studyserver::StudyServer>& server() {
    static std::unique_ptr<studyserver::StudyServer> instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Damaged files and refused requests are logged by the thousand; the fuzzer's report is what counts.
    velmarin::platform::Log::setSink([](velmarin::platform::LogLevel, std::string_view, std::string_view) {});
    char folder[] = "/tmp/velmarin-fuzz-XXXXXX";
    require(mkdtemp(folder) != nullptr, "a temporary folder");
    dataFolder() = folder;
    std::atexit([] {
        server().reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataFolder(), ignored);
    });
    auto options = studyserver::ServerOptions::defaults();
    options.dataFolder = dataFolder();
    options.port = 0;
    options.passwordRounds = 1;  // hashing is not what is fuzzed
    options.keepRequests = false;
    options.now = [] { return velmarin::runtime::WallTime{std::chrono::seconds(1714557600)}; };
    auto started = studyserver::StudyServer::start(options);
    require(started.has_value(), "the study server starts");
    server() = std::move(*started);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view route = kRoutes[data[0] % std::size(kRoutes)];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const studyserver::Reply reply = server()->answerBody(route, body);  // a throw fails the target
    require(reply.status < 500, std::string(route) + " failed as the server's fault: " + reply.body.dump());
    if (reply.status >= 400) {
        auto detail = reply.body.find("detail");
        require(detail != reply.body.end() && detail->is_string(), "a failure says why in \"detail\"");
    }
    (void)reply.body.dump(-1, ' ', false, velmarin::Json::error_handler_t::replace);  // as the server sends it
    return 0;
}
