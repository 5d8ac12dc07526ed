/*
 * Answers the search command from the search index file, read through StoreFileLoader. Each item
 * that matches the text is printed on one tab-separated line: identifier, title, description.
 * findSearchItem reuses the same read to tell whether an identifier is present.
 */
#include "shell/entry/SearchCommand.h"

#include <algorithm>
#include <ostream>

#include "stores/StoreFileLoader.h"
#include "system/Trimming.h"
#include "system/UnicodeText.h"
#include "system/search/FileSearchIndex.h"
#include "system/search/SearchText.h"

namespace velmarin {

namespace {

Expected<std::vector<platform::SearchableItem>> readIndex(const std::filesystem::path& indexFile, std::ostream& err) {
    std::vector<platform::SearchableItem> items;
    StoreFileLoader loader(indexFile, "search");
    // Items are replaced only when the document parses; a parse error goes back to the loader,
    // which picks the outcome.
    const auto outcome = loader.load([&](const nlohmann::json& document) -> Expected<void> {
        auto read = platform::searchItemsFromJson(document);
        if (!read) return tl::unexpected(read.error());
        items = std::move(*read);
        return {};
    });
    switch (outcome) {
        // A damaged file that was set aside or recovered gives an empty list and a warning, not an
        // error, so a search then reports no match.
        case StoreFileLoader::Outcome::setAside:
        case StoreFileLoader::Outcome::recovered:
            items.clear();
            err << "velmarin: chỉ mục tìm kiếm bị hỏng, đã để sang một bên; coi như chưa có mục nào\n";
            break;
        case StoreFileLoader::Outcome::unreadable:
            return fail("unreadable", "không đọc được " + indexFile.string());
        // A missing file leaves items empty; the other outcomes keep what the callback stored.
        case StoreFileLoader::Outcome::alreadyRead:
        case StoreFileLoader::Outcome::missing:
        case StoreFileLoader::Outcome::taken:
            break;
    }
    return items;
}

}  // namespace

int runSearch(const std::filesystem::path& indexFile, const std::string& text, std::ostream& out, std::ostream& err) {
    // Exit statuses: blank text 2, unreadable index 1, no match 1, any match 0.
    if (platform::isBlank(text)) {
        err << "velmarin: hãy cho biết cần tìm gì: velmarin search <nội dung>\n";
        return 2;
    }
    auto items = readIndex(indexFile, err);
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
        err << "velmarin: không tìm thấy mục nào khớp với \"" << platform::cutForMessage(text) << "\"\n";
        return 1;
    }
    return 0;
}

// A damaged or missing index gives false rather than an error; only an unreadable file fails.
Expected<bool> findSearchItem(const std::filesystem::path& indexFile, const std::string& identifier, std::ostream& err) {
    auto items = readIndex(indexFile, err);
    if (!items) return tl::unexpected(items.error());
    return std::any_of(items->begin(), items->end(),
                       [&](const platform::SearchableItem& item) { return item.uniqueIdentifier == identifier; });
}

}  // namespace velmarin
