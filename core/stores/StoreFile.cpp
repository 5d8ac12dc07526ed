#include "stores/StoreFile.h"

#include <string>

#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin {

std::optional<SalvagedArray> salvageJsonArray(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at == text.size() || text[at] != '[') return std::nullopt;
    ++at;
    SalvagedArray salvaged;
    for (;;) {
        while (at < text.size() && (isBlank(text[at]) || text[at] == ',')) ++at;
        if (at == text.size() || text[at] == ']') break;
        // The element runs to the first comma or closing bracket outside strings and nesting.
        const std::size_t start = at;
        int depth = 0;
        bool inString = false;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (inString) {
                if (c == '\\') ++at;
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (at >= text.size()) {  // cut short: the last element is incomplete
            ++salvaged.lost;
            break;
        }
        if (at == start) {  // a closing brace outside any element: damage, stepped over
            ++salvaged.lost;
            ++at;
            continue;
        }
        auto element = nlohmann::json::parse(text.substr(start, at - start), nullptr, false);
        if (element.is_discarded()) ++salvaged.lost;
        else salvaged.elements.push_back(std::move(element));
    }
    return salvaged;
}

StoreFileRead readStoreFile(const std::filesystem::path& file, std::string_view category, Salvage salvage,
                            Damaged damaged) {
    auto leave = [&](std::string_view why) {
        platform::Log::error(category, file.string() + " is unusable (" + std::string(why) + "); left in place");
        return StoreFileRead{StoreFileRead::Status::unreadable, {}};
    };
    auto bytes = platform::readFile(file);
    if (!bytes) {
        if (bytes.error().code == "missing") return {StoreFileRead::Status::missing, {}};
        if (damaged == Damaged::leave) return leave(bytes.error().message);
        return {setStoreFileAside(file, category, bytes.error().message) ? StoreFileRead::Status::setAside
                                                                        : StoreFileRead::Status::unreadable,
                {}};
    }
    try {
        return {StoreFileRead::Status::parsed, nlohmann::json::parse(*bytes)};
    } catch (const nlohmann::json::exception& error) {  // a syntax error, or a number out of range (406)
        if (damaged == Damaged::leave) return leave(error.what());
        if (!setStoreFileAside(file, category, error.what())) return {StoreFileRead::Status::unreadable, {}};
        if (salvage == Salvage::arrayElements) {
            if (auto salvaged = salvageJsonArray(*bytes)) {
                platform::Log::error(category, "recovered " + std::to_string(salvaged->elements.size()) + " elements of " +
                                                   file.filename().string() + "; " + std::to_string(salvaged->lost) +
                                                   " could not be read and are lost");
                return {StoreFileRead::Status::recovered, std::move(salvaged->elements), salvaged->lost};
            }
        }
        return {StoreFileRead::Status::setAside, {}};
    }
}

bool setStoreFileAside(const std::filesystem::path& file, std::string_view category, std::string_view why) {
    auto aside = platform::moveAside(file);
    if (!aside) {
        platform::Log::error(category, file.string() + " is unusable (" + std::string(why) +
                                           ") and cannot be moved aside: " + aside.error().message);
        return false;
    }
    platform::Log::error(category, file.string() + " is unusable (" + std::string(why) + "); kept as " +
                                       aside->filename().string());
    return true;
}

bool writeStoreFile(const std::filesystem::path& file, std::string_view bytes, std::string_view category) {
    auto written = platform::writeFileAtomically(file, bytes);
    if (!written) platform::Log::error(category, "cannot write " + file.string() + ": " + written.error().message);
    return bool(written);
}

}  // namespace velmarin
