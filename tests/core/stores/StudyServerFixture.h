#pragma once
// LocalStudyServer: the local study server started in-process on a free loopback port, with its data
// in a temporary folder, and a client pointed at it.

#include <memory>

#include "StudyServer.h"
#include "TempFolder.h"
#include "api/VelmarinAPI.h"

namespace velmarin::testing {

class LocalStudyServer {
public:
    LocalStudyServer() {
        auto options = studyserver::ServerOptions::defaults();
        options.dataFolder = data_.path();
        options.port = 0;
        auto started = studyserver::StudyServer::start(options);
        if (!started) throw std::runtime_error("the local study server did not start: " + started.error().message);
        server_ = std::move(*started);
        api_ = std::make_shared<VelmarinAPI>(server_->apiBase(), std::chrono::milliseconds(5000));
    }
    studyserver::StudyServer& server() { return *server_; }
    std::shared_ptr<const VelmarinAPI> api() const { return api_; }

private:
    TempFolder data_;
    std::unique_ptr<studyserver::StudyServer> server_;
    std::shared_ptr<const VelmarinAPI> api_;
};

}  // namespace velmarin::testing
