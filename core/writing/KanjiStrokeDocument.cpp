// KanjiStrokeStore::parse: the reading of one stroke-data document, apart from the network code so
// that it stands alone (the fuzz target links only this).

#include <nlohmann/json.hpp>

#include "system/BoundedJson.h"
#include "writing/KanjiStrokeStore.h"

namespace velmarin {

namespace {

using nlohmann::json;

// "medians" as a whole: nullopt for a value of the wrong shape (which rejects the document).
std::optional<std::vector<StrokePolyline>> readMedians(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<StrokePolyline> medians;
    medians.reserve(value.size());
    for (const json& line : value) {
        if (!line.is_array()) return std::nullopt;
        StrokePolyline points;
        points.reserve(line.size());
        for (const json& point : line) {
            if (!point.is_array()) return std::nullopt;
            for (const json& number : point)
                if (!number.is_number()) return std::nullopt;
            // Numbers after the second are ignored; a point with fewer than two is dropped.
            if (point.size() < 2) continue;
            points.push_back({point[0].get<double>(), KanjiStrokeData::flip(point[1].get<double>())});
        }
        medians.push_back(std::move(points));
    }
    return medians;
}

}  // namespace

std::optional<KanjiStrokeData> KanjiStrokeStore::parse(std::string_view document) {
    auto parsed = platform::parseBounded<json>(document);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const json& root = *parsed;

    auto strokesAt = root.find("strokes");
    if (strokesAt == root.end() || !strokesAt->is_array() || strokesAt->empty()) return std::nullopt;
    std::vector<std::string> strokeDs;
    strokeDs.reserve(strokesAt->size());
    for (const json& stroke : *strokesAt) {
        if (!stroke.is_string()) return std::nullopt;
        strokeDs.push_back(stroke.get<std::string>());
    }

    std::vector<StrokePolyline> medians;
    auto mediansAt = root.find("medians");
    if (mediansAt != root.end() && !mediansAt->is_null()) {
        auto read = readMedians(*mediansAt);
        if (!read) return std::nullopt;
        medians = std::move(*read);
    }
    // Centre lines that do not pair with the strokes one to one cannot be judged against them.
    if (medians.size() != strokeDs.size()) medians.clear();
    return KanjiStrokeData(std::move(strokeDs), std::move(medians));
}

}  // namespace velmarin
