#include "stores/StoreFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/AtomicFile.h"
#include "system/Log.h"
#include "system/OwnFiles.h"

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
                // Elements wholly past the cut leave no trace in the file: the count written with it names them.
                const std::size_t seen = salvaged->elements.size() + salvaged->lost;
                if (const auto counted = readElementCount(file); counted && *counted > seen)
                    salvaged->lost += *counted - seen;
                platform::Log::error(category, "recovered " + std::to_string(salvaged->elements.size()) + " elements of " +
                                                   file.filename().string() + "; " + std::to_string(salvaged->lost) +
                                                   " could not be read and are lost");
                return {StoreFileRead::Status::recovered, std::move(salvaged->elements), salvaged->lost};
            }
        }
        return {StoreFileRead::Status::setAside, {}};
    }
}

namespace {
std::filesystem::path countFile(const std::filesystem::path& file) { return file.string() + ".count"; }
constexpr std::size_t kCountWidth = 20;  // every count fits: one write of one size replaces the last
}  // namespace

void writeElementCount(const std::filesystem::path& file, std::size_t count, std::string_view category) {
    char text[kCountWidth + 2];
    std::snprintf(text, sizeof text, "%0*zu\n", int(kCountWidth), count);
    // In our own folder, never through a link planted in its place.
    auto fd = platform::openOwnFile(countFile(file), O_WRONLY | O_CREAT | O_CLOEXEC);
    if (!fd) {
        platform::Log::error(category, "element count of " + file.filename().string() + " not written: " + fd.error().message);
        return;
    }
    if (::pwrite(fd->get(), text, kCountWidth + 1, 0) != ssize_t(kCountWidth + 1) || ::fsync(fd->get()) != 0)
        platform::Log::error(category, "element count of " + file.filename().string() + " not written: " + std::strerror(errno));
}

std::optional<std::size_t> readElementCount(const std::filesystem::path& file) {
    auto text = platform::readFile(countFile(file));
    if (!text || text->size() != kCountWidth + 1 || text->back() != '\n') return std::nullopt;
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + kCountWidth, count);
    if (error != std::errc() || end != text->data() + kCountWidth) return std::nullopt;
    return count;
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
