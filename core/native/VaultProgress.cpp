/*
 * Decodes the core's progress answer into VaultProgress: the counts, two [key, count] lists turned
 * into maps by pairs(), the forecast array, and the weak rows, each decoded through
 * VaultItemState's from_json. Everything is built in a local value and assigned to progress only
 * at the end.
 */
#include "native/VaultProgress.h"

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"

namespace velmarin {

namespace {

// An array of [key, count] pairs; a key given twice fails the decode rather than hiding a count.
template <class Key>
std::map<Key, std::int64_t> pairs(const nlohmann::json& json, const char* name) {
    const nlohmann::json& list = json_fields::require(json, name);
    if (!list.is_array()) throw JsonDecodingError(std::string("\"") + name + "\": expected an array");
    std::map<Key, std::int64_t> counts;
    for (const nlohmann::json& pair : list) {
        // The count must be a JSON integer, so [1, 2.0] fails; the key is converted by get<Key>()
        // in the next step.
        if (!pair.is_array() || pair.size() != 2 || !pair[1].is_number_integer())
            throw JsonDecodingError(std::string("\"") + name + "\": expected [key, count] pairs");
        // emplace reports false for a key already present, so [[2, 3], [2, 5]] fails instead of
        // keeping 3.
        if (!counts.emplace(pair[0].get<Key>(), pair[1].get<std::int64_t>()).second)
            throw JsonDecodingError(std::string("\"") + name + "\": a key given twice");
    }
    return counts;
}

}  // namespace

void from_json(const nlohmann::json& json, VaultProgress& progress) {
    using namespace json_fields;
    VaultProgress read;
    read.total = requireInt64(json, "total");
    read.learned = requireInt64(json, "learned");
    read.dueNow = requireInt64(json, "due_now");
    read.byState = pairs<std::int64_t>(json, "by_state");
    read.learnedByLevel = pairs<std::string>(json, "learned_by_level");
    const nlohmann::json& forecast = require(json, "due_forecast");
    if (!forecast.is_array()) throw JsonDecodingError("\"due_forecast\": expected an array");
    // Order is kept, so each position stays the day the core gave it.
    for (const nlohmann::json& count : forecast) {
        if (!count.is_number_integer()) throw JsonDecodingError("\"due_forecast\": expected integers");
        read.dueForecast.push_back(count.get<std::int64_t>());
    }
    const nlohmann::json& weak = require(json, "weak_items");
    if (!weak.is_array()) throw JsonDecodingError("\"weak_items\": expected an array");
    for (const nlohmann::json& item : weak) read.weakItems.push_back(item.get<VaultItemState>());
    progress = std::move(read);
}

}  // namespace velmarin
