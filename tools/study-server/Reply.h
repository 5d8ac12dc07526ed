#pragma once
// Reply: what a handler of the local study server answers: a status and a JSON body. Failures carry
// {"detail": "<Vietnamese text>"}.
// Thread safety: a value.

#include <string>

#include "api/WireCoding.h"

namespace velmarin::studyserver {

struct Reply {
    int status = 200;
    Json body;

    static Reply ok(Json body) { return {200, std::move(body)}; }
    static Reply failure(int status, const std::string& detail) { return {status, Json{{"detail", detail}}}; }
};

}  // namespace velmarin::studyserver
