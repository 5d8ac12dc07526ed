/*
 * Steps through diagnostic items; because a pick blocks further picks until next() moves on, each
 * wrong item is recorded once.
 */
#include "exam/DiagnosticRun.h"

namespace velmarin {

void DiagnosticRun::load(std::vector<RootBottleneckDTO> items) {
    // An identical list keeps the index, pick and wrong items; a different one restarts.
    if (items == items_) return;
    items_ = std::move(items);
    restart();
}

// An index past the end, or an empty list, gives null.
const RootBottleneckDTO* DiagnosticRun::current() const { return index_ < items_.size() ? &items_[index_] : nullptr; }

bool DiagnosticRun::isRight(const RootBottleneckDTO& item, std::size_t option) {
    return option < item.options.size() && item.options[option] == item.answer;
}

void DiagnosticRun::pick(std::size_t option) {
    const RootBottleneckDTO* item = current();
    if (!item || picked_ || option >= item->options.size()) return;
    picked_ = option;
    if (!isRight(*item, option)) wrong_.push_back(*item);
}

void DiagnosticRun::next() {
    if (!picked_ || !current()) return;
    ++index_;
    picked_.reset();
}

void DiagnosticRun::restart() {
    index_ = 0;
    picked_.reset();
    wrong_.clear();
}

}  // namespace velmarin
