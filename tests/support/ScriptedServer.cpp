/*
 * Runs an httplib server on a loopback port whose routes catch every GET and POST. Each request is
 * recorded and sent to the handler the test registered for its method and path. The constructor
 * returns only once the server is listening, and the destructor stops it and joins its thread.
 */
#include "ScriptedServer.h"

#include <httplib.h>

namespace velmarin::testing {

ScriptedServer::ScriptedServer() : server_(std::make_unique<httplib::Server>()) {
    auto serve = [this](const httplib::Request& in, httplib::Response& out) {
        std::string query;
        // The query is rebuilt from the parsed parameters, in the order `in.params` holds them.
        for (const auto& [key, value] : in.params) {
            if (!query.empty()) query += "&";
            query += key + "=" + value;
        }
        Reply reply = answer({in.method, in.path, query, in.body});
        out.status = reply.status;
        out.set_content(reply.body, reply.contentType);
    };
    // The ".*" patterns route every path to `answer`, so unscripted requests are recorded too.
    server_->Get(".*", serve);
    server_->Post(".*", serve);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that is already listening: one stopped before would serve forever.
    while (!server_->is_running()) std::this_thread::yield();
}

ScriptedServer::~ScriptedServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string ScriptedServer::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/v1"; }

void ScriptedServer::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[method + " /api/v1/" + path] = std::move(handler);
}

std::vector<ScriptedServer::Request> ScriptedServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

ScriptedServer::Reply ScriptedServer::answer(const Request& request) {
    Handler handler;
    {
        // The handler is copied under the lock and run outside it. A handler may therefore call
        // on() or requests() without deadlocking.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        auto found = handlers_.find(request.method + " " + request.path);
        // The request is already recorded before this 404.
        if (found == handlers_.end()) return {404, R"({"error":"not scripted"})"};
        handler = found->second;
    }
    return handler(request);
}

}  // namespace velmarin::testing
