#include "api/WrongAnswerEntry.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

WrongAnswerEntry WrongAnswerEntry::fromJson(const Json& json, std::optional<platform::Fraction> dates) {
    requireObject(json);
    WrongAnswerEntry entry;
    entry.question = requireNested(json, "question", ExamQuestionDTO::fromJson);
    entry.picked = optionalInt64(json, "picked");
    entry.wrongCount = requireInt64(json, "wrongCount");
    if (!dates) {
        entry.lastWrongAt = requireIsoDate(json, "lastWrongAt");
    } else {
        std::string text = requireString(json, "lastWrongAt");
        auto parsed = platform::parseIso8601(text, *dates);
        if (!parsed) throw DecodeError("lastWrongAt", "invalid RFC3339 date: " + text);
        entry.lastWrongAt = *parsed;
    }
    return entry;
}

Json WrongAnswerEntry::toJson(platform::Fraction dates) const {
    Json json = {{"question", question.toJson()}};
    putOptional(json, "picked", picked);
    json["wrongCount"] = wrongCount;
    json["lastWrongAt"] = platform::formatIso8601(lastWrongAt, dates);
    return json;
}

}  // namespace velmarin
