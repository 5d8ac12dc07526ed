#pragma once
// KanjiStrokeStore: fetches, parses and remembers the stroke data of single characters from the
// stroke-data service, which serves two editions of the open data set: the Japanese one first
// (/npm/hanzi-writer-data-jp@0/<char>.json), then the Chinese one (/npm/hanzi-writer-data@2.0/…).
// A plain GET of each address in turn; only a status of exactly 200 with a document parse() accepts
// ends the search. Every answer, success or failure, is kept for the life of the store (no expiry, no
// retry): a character that failed once keeps failing until the process starts again. The program's
// store, on configuredOrigin(), is made by the composition root and read from the window's environment.
// Invariants: the cache is keyed by the character's canonical composition (NFC), so canonically
// equivalent spellings share one entry; the request itself carries the character as asked.
// Thread safety: any thread; strokes() blocks on the network, so callers run it off the main actor
// (runtime::onBackground). The cache is guarded by a mutex that is never held across a request: hits and
// other characters go on while one is fetched, and two overlapping misses of one character both fetch
// (the later answer stays).

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <tl/expected.hpp>

#include "writing/KanjiStrokeData.h"

namespace velmarin {

class KanjiStrokeStore {
public:
    // The built-in stroke-data service (a build setting, VELMARIN_STROKE_DATA_HOST).
    static const std::string& builtInOrigin();
    // The local study server's root when VELMARIN_SERVER_URL points the client there, else the built-in
    // service.
    static std::string configuredOrigin();

    // `origin`: scheme, host and port, without a trailing "/" (http://127.0.0.1:8085).
    explicit KanjiStrokeStore(std::string origin, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    KanjiStrokeStore(const KanjiStrokeStore&) = delete;
    KanjiStrokeStore& operator=(const KanjiStrokeStore&) = delete;

    // The strokes of `character` (the screen passes one kanji): from memory when asked before,
    // else fetched; blocking.
    tl::expected<KanjiStrokeData, KanjiStrokeError> strokes(std::string_view character);

    // Reads one stroke-data document; nullopt when it is rejected: not JSON, "strokes" missing, empty or
    // not an array of strings, or "medians" neither absent, null nor an array of arrays of arrays of
    // numbers. Points with fewer than two numbers are dropped; centre lines whose count differs from
    // the strokes' are all discarded. Pure; any thread.
    static std::optional<KanjiStrokeData> parse(std::string_view document);

private:
    std::optional<KanjiStrokeData> fetch(std::string_view character) const;

    // Constant after construction.
    const std::string origin_;
    const std::chrono::milliseconds timeout_;

    // Guarded by mutex_: nullopt is a remembered failure.
    std::mutex mutex_;
    std::unordered_map<std::string, std::optional<KanjiStrokeData>> cache_;
};

}  // namespace velmarin
