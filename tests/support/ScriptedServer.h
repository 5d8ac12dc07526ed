#pragma once
// ScriptedServer: a loopback HTTP server whose answers the test writes, for the cases the local study
// server cannot be made to show on cue (a reply held back, a body that does not decode, a failing
// status). It records every request it receives, scripted or not.
// Thread safety: on() and requests() from any thread; handlers run on the server's threads.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace velmarin::testing {

class ScriptedServer {
public:
    struct Request {
        std::string method;
        std::string path;   // without the query
        std::string query;  // "user_id=a%40b.vn", as sent
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    using Handler = std::function<Reply(const Request&)>;

    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // The API base to give a client: http://127.0.0.1:<port>/api/v1
    std::string base() const;
    // Answers `method` requests for "/api/v1/<path>"; unscripted ones get 404. Handlers run on the
    // server's threads.
    void on(const std::string& method, const std::string& path, Handler handler);
    std::vector<Request> requests() const;

private:
    Reply answer(const Request& request);

    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    std::vector<Request> requests_;
};

}  // namespace velmarin::testing
