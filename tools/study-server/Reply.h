#pragma once
// Reply: what a handler of the local study server answers: a status and a JSON body. Failures carry
// {"detail": "<Vietnamese text>"}. A change the database could not store is a 5xx (507 when it had no
// room), never a 200 for what was not kept.
// Thread safety: a value.

#include <string>
#include <utility>
#include <vector>

#include "api/WireCoding.h"
#include "system/Error.h"
#include "system/Log.h"

namespace velmarin::studyserver {

struct Reply {
    int status = 200;
    Json body;
    std::vector<std::pair<std::string, std::string>> headers{};

    static Reply ok(Json body) { return {200, std::move(body), {}}; }
    static Reply failure(int status, const std::string& detail) { return {status, Json{{"detail", detail}}, {}}; }
    // A refusal the caller may try again after `seconds` (429 too many attempts, 503 busy).
    static Reply later(int status, const std::string& detail, long long seconds) {
        Reply reply = failure(status, detail);
        reply.headers.emplace_back("Retry-After", std::to_string(seconds));
        return reply;
    }
    static Reply storageFailure(const Error& error) {
        platform::Log::error("study-server", "not stored: " + error.message);
        if (error.code == "full") return failure(507, "Máy chủ hết chỗ lưu trữ, chưa lưu được dữ liệu");
        return failure(500, "Máy chủ chưa lưu được dữ liệu");
    }
};

}  // namespace velmarin::studyserver
