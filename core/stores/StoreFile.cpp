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

namespace {
std::filesystem::path countFile(const std::filesystem::path& file) { return file.string() + ".count"; }
constexpr std::size_t kCountWidth = 20;  // every count fits: one write of one size replaces the last
}  // namespace

std::optional<SalvagedArray> salvageJsonArray(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at == text.size() || text[at] != '[') return std::nullopt;
    ++at;
    SalvagedArray salvaged;
    for (;;) {
        while (at < text.size() && (isBlank(text[at]) || text[at] == ',')) ++at;
        if (at == text.size()) break;
        if (text[at] == ']') {
            salvaged.closed = true;
            break;
        }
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
        if (at >= text.size()) {
            // Cut right after an object or array that closed is cut after a whole element; anything
            // else running to the end (a number or text may read whole yet be cut) is incomplete.
            std::size_t end = text.size();
            while (end > start && isBlank(text[end - 1])) --end;
            const bool closedContainer = depth == 0 && !inString && (text[start] == '{' || text[start] == '[') &&
                                         (text[end - 1] == '}' || text[end - 1] == ']');
            auto element = closedContainer ? nlohmann::json::parse(text.substr(start, end - start), nullptr, false)
                                           : nlohmann::json(nlohmann::json::value_t::discarded);
            if (element.is_discarded()) ++salvaged.lost;
            else salvaged.elements.push_back(std::move(element));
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
        const auto aside = setStoreFileAside(file, category, error.what());
        if (!aside) return {StoreFileRead::Status::unreadable, {}};
        if (salvage != Salvage::arrayElements) return {StoreFileRead::Status::setAside, {}};
        auto salvaged = salvageJsonArray(*bytes);
        if (!salvaged) {
            // No array left to read: what it held is lost, as many as its count says when that is believable.
            const auto counted = believedElementCount(*aside, bytes->size(), 0);  // the count went with it
            platform::Log::error(category, file.filename().string() + " holds no array; " +
                                               (counted ? std::to_string(*counted) : std::string("an unknown number of")) +
                                               " elements are lost");
            return {StoreFileRead::Status::setAside, {}, counted};
        }
        // Elements wholly past a cut leave no trace in the file: only the count written with it names
        // them. Without a count to believe, a file cut short lost an unknown number; a closed array lost
        // only the elements that do not parse.
        const std::size_t seen = salvaged->elements.size() + salvaged->lost;
        std::optional<std::size_t> lost = salvaged->lost;
        if (const auto counted = believedElementCount(*aside, bytes->size(), seen)) *lost += *counted - seen;
        else if (!salvaged->closed) lost.reset();
        platform::Log::error(category, "recovered " + std::to_string(salvaged->elements.size()) + " elements of " +
                                           file.filename().string() + "; " +
                                           (lost ? std::to_string(*lost) : std::string("an unknown number")) +
                                           " could not be read and are lost");
        return {StoreFileRead::Status::recovered, std::move(salvaged->elements), lost};
    }
}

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

std::optional<std::size_t> believedElementCount(const std::filesystem::path& file, std::uintmax_t bytes,
                                                std::size_t seen) {
    const auto counted = readElementCount(file);
    if (!counted || *counted < seen) return std::nullopt;
    constexpr std::uintmax_t kFewestBytesPerElement = 2;  // "0,"
    if (*counted > bytes / kFewestBytesPerElement) return std::nullopt;
    return counted;
}

void removeElementCount(const std::filesystem::path& file, std::string_view category) {
    std::error_code error;
    std::filesystem::remove(countFile(file), error);
    if (error) platform::Log::error(category, "element count of " + file.filename().string() + " not deleted: " + error.message());
}

std::optional<std::filesystem::path> setStoreFileAside(const std::filesystem::path& file, std::string_view category,
                                                       std::string_view why) {
    auto aside = platform::moveAside(file);
    if (!aside) {
        platform::Log::error(category, file.string() + " is unusable (" + std::string(why) +
                                           ") and cannot be moved aside: " + aside.error().message);
        return std::nullopt;
    }
    platform::Log::error(category, file.string() + " is unusable (" + std::string(why) + "); kept as " +
                                       aside->filename().string());
    // The count goes with its file: left behind, it would count the next file written under that name.
    std::error_code error;
    std::filesystem::rename(countFile(file), countFile(*aside), error);
    if (error && error != std::errc::no_such_file_or_directory) {
        platform::Log::error(category, "element count of " + file.filename().string() + " not moved aside: " + error.message());
        removeElementCount(file, category);
    }
    return *aside;
}

bool writeStoreFile(const std::filesystem::path& file, std::string_view bytes, std::string_view category) {
    auto written = platform::writeFileAtomically(file, bytes);
    if (!written) platform::Log::error(category, "cannot write " + file.string() + ": " + written.error().message);
    return bool(written);
}

}  // namespace velmarin
