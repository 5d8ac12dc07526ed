#include "shell/entry/SearchCommand.h"

#include <algorithm>
#include <ostream>

#include "system/search/FileSearchIndex.h"
#include "system/search/SearchText.h"

namespace velmarin {

int runSearch(const std::filesystem::path& indexFile, const std::string& text, std::ostream& out, std::ostream& err) {
    if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        err << "velmarin: hãy cho biết cần tìm gì: velmarin search <nội dung>\n";
        return 2;
    }
    auto items = platform::readSearchIndex(indexFile);
    if (!items) {
        err << "velmarin: không đọc được chỉ mục tìm kiếm: " << items.error().message << "\n";
        return 1;
    }
    int found = 0;
    for (const auto& item : *items) {
        if (!platform::matchesSearch(item, text)) continue;
        out << item.uniqueIdentifier << '\t' << item.title << '\t' << item.contentDescription << '\n';
        ++found;
    }
    if (found == 0) {
        err << "velmarin: không tìm thấy mục nào khớp với \"" << text << "\"\n";
        return 1;
    }
    return 0;
}

Expected<bool> findSearchItem(const std::filesystem::path& indexFile, const std::string& identifier) {
    auto items = platform::readSearchIndex(indexFile);
    if (!items) return tl::unexpected(items.error());
    return std::any_of(items->begin(), items->end(),
                       [&](const platform::SearchableItem& item) { return item.uniqueIdentifier == identifier; });
}

}  // namespace velmarin
