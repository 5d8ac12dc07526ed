#include "appmodel/DamageNotices.h"

#include <utility>

namespace velmarin {

void DamageNotices::add(Notice notice, std::string account, std::string line) {
    lines_.push_back({notice, std::move(account), std::move(line)});
}

void DamageNotices::setAudience(std::optional<std::string> account) { audience_ = std::move(account); }

std::optional<std::string> DamageNotices::text(Notice notice) const {
    std::optional<std::string> text;
    for (const Line& line : lines_) {
        if (line.notice != notice || !toldNow(line)) continue;
        text = text ? *text + "\n" + line.text : line.text;
    }
    return text;
}

void DamageNotices::read(Notice notice) {
    std::erase_if(lines_, [&](const Line& line) { return line.notice == notice && toldNow(line); });
}

}  // namespace velmarin
