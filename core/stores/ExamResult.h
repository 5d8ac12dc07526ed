#pragma once
// ExamResult: one finished mock exam. percent() is correct * 100 / total with the fraction dropped
// (2 of 3 is 66), 0 when total is not above 0.
// JSON (review coders): {"id", "level", "taskFilter" (left out when absent; missing or null reads as
// absent), "correct", "total", "seconds", "perTask" (task label -> "correct/total"), "finishedAt"
// (seconds since 1970, fraction kept)}. Every key but "taskFilter" is required; others are ignored.
// Thread safety: a plain value.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "runtime/Clock.h"

namespace velmarin {

struct ExamResult {
    std::string id;  // a UUID, upper-case text
    std::string level;
    std::optional<std::string> taskFilter;
    std::int64_t correct = 0;
    std::int64_t total = 0;
    std::int64_t seconds = 0;
    std::map<std::string, std::string> perTask;
    runtime::WallTime finishedAt;

    std::int64_t percent() const { return total <= 0 ? 0 : correct * 100 / total; }

    friend bool operator==(const ExamResult&, const ExamResult&) = default;
};

void to_json(nlohmann::ordered_json& json, const ExamResult& result);
void to_json(nlohmann::json& json, const ExamResult& result);
void from_json(const nlohmann::json& json, ExamResult& result);

}  // namespace velmarin
