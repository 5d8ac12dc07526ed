#pragma once
// HeldReplies: a scripted server whose replies the test releases: a request to a held path waits on
// the server until its path is released (or everything is, at the end), so a reply can be made to
// arrive after whatever the test does in between. Unscripted paths get 404.
// Thread safety: the handlers run on the server's threads; the rest from any thread.

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ScriptedServer.h"

namespace velmarin::testing {

class HeldReplies {
public:
    ~HeldReplies() { releaseAll(); }
    std::string base() const { return server_.base(); }
    std::vector<ScriptedServer::Request> requests() const { return server_.requests(); }
    void hold(const std::string& path, std::string body) {
        server_.on("GET", path, [this, path, body = std::move(body)](const ScriptedServer::Request&) {
            std::unique_lock lock(mutex_);
            ++arrived_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return all_ || released_.count(path) > 0; });
            ++answered_;
            changed_.notify_all();
            return ScriptedServer::Reply{200, body};
        });
    }
    // Answers the path with a server error: the screen's failed view and its retry.
    void fail(const std::string& path) {
        server_.on("GET", path, [](const ScriptedServer::Request&) { return ScriptedServer::Reply{500, "{}"}; });
    }
    void answer(const std::string& path, std::string body, const std::string& method = "GET") {
        server_.on(method, path, [body = std::move(body)](const ScriptedServer::Request&) { return ScriptedServer::Reply{200, body}; });
    }
    void rearm() {
        std::lock_guard lock(mutex_);
        released_.clear();
        arrived_ = answered_ = 0;
    }
    void release(const std::string& path) {
        std::lock_guard lock(mutex_);
        released_.insert(path);
        changed_.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        all_ = true;
        changed_.notify_all();
    }
    bool reached(int arrived, int answered) {
        std::lock_guard lock(mutex_);
        return arrived_ >= arrived && answered_ >= answered;
    }
    int answered() {
        std::lock_guard lock(mutex_);
        return answered_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> released_;
    bool all_ = false;
    int arrived_ = 0, answered_ = 0;
    ScriptedServer server_;  // last: its threads end before what they wait on
};

}  // namespace velmarin::testing
