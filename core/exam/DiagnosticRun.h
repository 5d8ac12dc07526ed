#pragma once
// DiagnosticRun: one run through the root-bottleneck diagnostic: the items in the server's order, the
// item being asked, the pick made for it and the items answered wrongly, in the order answered.
// An option is right when its text equals the item's answer (two options with that text are both
// right; an answer matching no option makes every pick wrong). A pick is final; the next item clears
// it. The run is finished once every item of a non-empty list was passed.
// Items loaded again keep the run when the list is the same, and start it over when it differs, so a
// score never mixes two lists (nor falls below zero).
// Main actor only (a plain value).

#include <cstddef>
#include <optional>
#include <vector>

#include "api/ServiceDTOs.h"

namespace velmarin {

class DiagnosticRun {
public:
    void load(std::vector<RootBottleneckDTO> items);

    const std::vector<RootBottleneckDTO>& items() const { return items_; }
    std::size_t index() const { return index_; }
    std::optional<std::size_t> picked() const { return picked_; }
    const std::vector<RootBottleneckDTO>& wrong() const { return wrong_; }

    // The item being asked; none once finished or with no items.
    const RootBottleneckDTO* current() const;
    bool finished() const { return !items_.empty() && index_ >= items_.size(); }
    bool isLast() const { return index_ + 1 >= items_.size(); }
    // Items minus wrong ones.
    std::size_t score() const { return items_.size() - wrong_.size(); }

    static bool isRight(const RootBottleneckDTO& item, std::size_t option);

    // Ignored once picked, when finished, or for a position past the options.
    void pick(std::size_t option);
    // Only after a pick.
    void next();
    // From the first item again, with the same items.
    void restart();

private:
    std::vector<RootBottleneckDTO> items_;
    std::size_t index_ = 0;
    std::optional<std::size_t> picked_;
    std::vector<RootBottleneckDTO> wrong_;
};

}  // namespace velmarin
