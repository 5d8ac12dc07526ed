#include "writing/KanjiStrokeStore.h"

#include <cstdlib>

#include "api/ApiUrl.h"
#include "api/VelmarinAPI.h"
#include "system/Log.h"
#include "system/Normalization.h"
#include "system/TextEscaping.h"
#include "system/Utf8.h"

#ifndef VELMARIN_STROKE_DATA_HOST
#define VELMARIN_STROKE_DATA_HOST "cdn.jsdelivr.net"
#endif

namespace velmarin {

namespace {

// The Japanese edition first: it has the kanji only Japanese uses and Japanese stroke forms.
constexpr std::string_view kEditions[] = {"/npm/hanzi-writer-data-jp@0/", "/npm/hanzi-writer-data@2.0/"};

// A document is a few kilobytes (the largest about 9 KB); anything far larger is not one.
constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

}  // namespace

const std::string& KanjiStrokeStore::builtInOrigin() {
    static const std::string origin = std::string("https://") + VELMARIN_STROKE_DATA_HOST;
    return origin;
}

std::string KanjiStrokeStore::configuredOrigin() {
    const char* server = std::getenv("VELMARIN_SERVER_URL");
    if (server && *server)
        if (auto root = serverRootOf(server)) return *root;
    return builtInOrigin();
}

KanjiStrokeStore::KanjiStrokeStore(std::string origin, std::chrono::milliseconds timeout)
    : origin_(std::move(origin)), timeout_(timeout) {}

tl::expected<KanjiStrokeData, KanjiStrokeError> KanjiStrokeStore::strokes(std::string_view character) {
    // Text that is not UTF-8 has no canonical form; its bytes are a key no valid text can equal.
    std::string key = platform::nfc(character).value_or(std::string(character));
    {
        std::lock_guard lock(mutex_);
        if (auto found = cache_.find(key); found != cache_.end()) {
            if (!found->second) return tl::unexpected(KanjiStrokeError::notFound);
            return *found->second;
        }
    }
    std::optional<KanjiStrokeData> fetched = fetch(character);
    {
        std::lock_guard lock(mutex_);
        cache_.insert_or_assign(std::move(key), fetched);
    }
    if (!fetched) return tl::unexpected(KanjiStrokeError::notFound);
    return std::move(*fetched);
}

std::optional<KanjiStrokeData> KanjiStrokeStore::fetch(std::string_view character) const {
    if (!platform::isValidUtf8(character)) return std::nullopt;  // cannot be percent-encoded as a character
    const std::string encoded = platform::percentEncode(character);
    for (std::string_view edition : kEditions) {
        const std::string address = origin_ + std::string(edition) + encoded + ".json";
        auto answer = VelmarinAPI::download(address, DownloadLimits{kMaxDocumentBytes, timeout_});
        if (!answer) {
            platform::Log::debug("writing", "stroke data " + address + ": " + answer.error().message());
            continue;
        }
        if (answer->status != 200) {  // 201, 204 or 304 carry no document either
            platform::Log::debug("writing", "stroke data " + address + ": status " + std::to_string(answer->status));
            continue;
        }
        if (auto data = parse(answer->body)) return data;
        platform::Log::debug("writing", "stroke data " + address + ": not a stroke document");
    }
    return std::nullopt;
}

}  // namespace velmarin
