/*
 * Builds a fresh card memory due at a given moment or now, and writes and reads a MemoryState as a
 * JSON object. Its dates go through encodeDate and decodeDate under the thread's strategy. One
 * template writer serves both JSON types, and reading is strict through json_fields.
 */
#include "models/MemoryState.h"

#include "models/JsonCoder.h"
#include "models/CurrentTime.h"

namespace velmarin {

MemoryState MemoryState::newState(WallTime now) {
    MemoryState memory;
    memory.due = now;
    return memory;
}

MemoryState MemoryState::newState() {
    return newState(currentWallTime());
}

namespace {
template <class Json>
void write(Json& json, const MemoryState& memory) {
    // Resets to an empty object first, so keys left in a reused value never linger.
    json = Json::object();
    json["stability"] = memory.stability;
    json["difficulty"] = memory.difficulty;
    json["reps"] = memory.reps;
    json["lapses"] = memory.lapses;
    json["fsrsState"] = memory.fsrsState;
    json["due"] = Json(encodeDate(memory.due));
    if (memory.lastReview) json["lastReview"] = Json(encodeDate(*memory.lastReview));
}
}  // namespace

void to_json(nlohmann::json& json, const MemoryState& memory) { write(json, memory); }
void to_json(nlohmann::ordered_json& json, const MemoryState& memory) { write(json, memory); }

void from_json(const nlohmann::json& json, MemoryState& memory) {
    using namespace json_fields;
    MemoryState read;
    read.stability = requireDouble(json, "stability");
    read.difficulty = requireDouble(json, "difficulty");
    read.reps = requireInt64(json, "reps");
    read.lapses = requireInt64(json, "lapses");
    read.fsrsState = requireInt64(json, "fsrsState");
    read.due = requireDate(json, "due");
    read.lastReview = optionalDate(json, "lastReview");
    // Fields are read into a local and assigned only at the end, so a throw part-way through
    // leaves the caller's memory untouched.
    memory = read;
}

}  // namespace velmarin
