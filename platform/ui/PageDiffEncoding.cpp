/*
 * Writes the diff's operations as JSON text. appendJsonString escapes strings through
 * nlohmann::json. startOperation opens each operation with its path between two control-byte
 * markers rather than brackets. sharedPrefixes then runs once over the finished text and turns
 * every marked path into a JSON array, shortened against the path before it. Paths can be written
 * while the operations are being built, and compressed only once their final order is fixed.
 */
#include "ui/PageDiffEncoding.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ui/PageDiff.h"

namespace velmarin::ui {

void appendJsonString(std::string& out, std::string_view text) {
    // The JSON library escapes. A byte that is not UTF-8 is written as U+FFFD, as the page's decoder
    // would read it anyway.
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace pagediff {

namespace {

// JSON strings always escape control characters, so an unescaped 0x01 or 0x02 in the text can only
// have come from startOperation.
constexpr char kPathStart = '\x01';
constexpr char kPathEnd = '\x02';

}  // namespace

void startOperation(std::string& out, const std::vector<std::uint32_t>& path, std::string_view code) {
    // Every operation begins with a comma, so the caller drops the first byte of the joined text.
    out += ",[";
    out += kPathStart;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(path[i]);
    }
    out += kPathEnd;
    out += ",\"";
    out += code;
    out += '"';
}

std::string sharedPrefixes(std::string_view marked) {
    std::string out;
    out.reserve(marked.size());
    std::vector<std::string_view> previous;
    std::vector<std::string_view> path;
    std::size_t at = 0;
    while (at < marked.size()) {
        // Text between markers is copied as it stands; once no marker is left, the loop stops and
        // the tail is appended after it.
        const std::size_t start = marked.find(kPathStart, at);
        if (start == std::string_view::npos) break;
        const std::size_t end = marked.find(kPathEnd, start);
        out.append(marked.substr(at, start - at));
        path.clear();
        for (std::size_t i = start + 1; i < end;) {
            const std::size_t comma = std::min(marked.find(',', i), end);
            path.push_back(marked.substr(i, comma - i));
            i = comma + 1;
        }
        std::size_t shared = 0;
        while (shared < path.size() && shared < previous.size() && path[shared] == previous[shared]) ++shared;
        out += '[';
        std::size_t from = 0;
        // A single shared index is written out, since [-1,…] would save nothing.
        if (shared >= 2) {
            out += '-' + std::to_string(shared);
            from = shared;
        }
        for (std::size_t i = from; i < path.size(); ++i) {
            if (i > 0) out += ',';
            out.append(path[i]);
        }
        out += ']';
        // The views point into `marked`, which outlives the loop.
        previous.swap(path);
        at = end + 1;
    }
    out.append(marked.substr(at));
    return out;
}

}  // namespace pagediff

}  // namespace velmarin::ui
