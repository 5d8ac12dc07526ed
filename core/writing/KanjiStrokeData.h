#pragma once
// KanjiStrokeData: the strokes of one kanji as the stroke-data service describes them: each stroke's
// outline (SVG path data, in the data set's y-up coordinates, as given) and each stroke's centre line
// (already mirrored into the y-down space by y' = 900 - y), in writing order.
// Invariants: strokeCount() == strokeDs().size() > 0; medians() is empty or holds exactly one polyline
// per stroke. Built only by KanjiStrokeStore (from a document it accepted); a plain value afterwards.
// Thread safety: a value; share copies freely.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Style.h"

namespace velmarin {

// A point of the stroke coordinate space: a square of 1024 units, x to the right, y downwards.
using StrokePoint = ui::Point;
using StrokePolyline = std::vector<StrokePoint>;

class KanjiStrokeData {
public:
    // The data set draws in a 1024-unit square with y up; 900 - y puts outlines and centre lines into
    // one y-down space (the mirror value is 900, not 1024).
    static constexpr double kMirrorY = 900;
    static double flip(double y) { return kMirrorY - y; }

    const std::vector<std::string>& strokeDs() const { return strokeDs_; }
    const std::vector<StrokePolyline>& medians() const { return medians_; }
    std::int64_t strokeCount() const { return static_cast<std::int64_t>(strokeDs_.size()); }

    friend bool operator==(const KanjiStrokeData&, const KanjiStrokeData&) = default;

private:
    friend class KanjiStrokeStore;
    KanjiStrokeData(std::vector<std::string> strokeDs, std::vector<StrokePolyline> medians)
        : strokeDs_(std::move(strokeDs)), medians_(std::move(medians)) {}

    std::vector<std::string> strokeDs_;
    std::vector<StrokePolyline> medians_;
};

// The one failure the store reports: the character's strokes cannot be had (offline, in neither
// edition, a document it rejects).
enum class KanjiStrokeError { notFound };

}  // namespace velmarin
