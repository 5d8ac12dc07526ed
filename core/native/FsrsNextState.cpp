/*
 * Writes and reads FsrsNextState as the four-key JSON object its header lists.
 */
#include "native/FsrsNextState.h"

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"

namespace velmarin {

void to_json(nlohmann::json& json, const FsrsNextState& state) {
    json = {{"stability", state.stability},
            {"difficulty", state.difficulty},
            {"interval_days", state.intervalDays},
            {"fsrs_state", state.fsrsState}};
}

void from_json(const nlohmann::json& json, FsrsNextState& state) {
    using namespace json_fields;
    // The values are read into a local and assigned only at the end, so if any read throws,
    // `state` is left untouched.
    FsrsNextState read;
    read.stability = requireDouble(json, "stability");
    read.difficulty = requireDouble(json, "difficulty");
    read.intervalDays = requireInt64(json, "interval_days");
    read.fsrsState = requireInt64(json, "fsrs_state");
    state = read;
}

}  // namespace velmarin
