#pragma once
// TinyWhisperModel: writes a whisper model in ggml's file format with random weights, for tests and
// measurements where no real model can be had. Its decoder is rigged so that, whatever it hears, it
// says `text` once and stops: the last layer norm gives a constant vector, and against it the
// token embedding ranks the end-of-text token first and `text`'s token second (the engine bars
// ending on the first token). Everything before that is random and computed in full, so loading,
// feeding audio and the engine's work are real; what it hears is not.
// With `endless` it says `text` over and over and never ends: the engine decodes to its longest and
// then tries again at each of its higher temperatures, many short steps.
// Sizes: `tiny` (state 16, one layer: a few megabytes, decoded in milliseconds) or `base` (the
// dimensions of whisper's base model, about 150 MB in 16-bit floats, for measuring real costs); `state`
// widens the tiny one (quantised weights need rows of whole blocks: 32 values, 256 for the k-quants).
// `ftype` is the header's weight type, written as whisper's converter (0: every tensor in 32-bit floats;
// 1: 16-bit weights and convolutions) and its quantiser (the weights quantised, the convolutions
// 16-bit) write it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "recognition/WhisperModelLayout.h"

namespace velmarin::testing {

struct TinyWhisperOptions {
    enum class Size { tiny, base };
    Size size = Size::tiny;
    std::string text = "せんせい";
    std::int32_t vocabulary = 51865;  // 51864 makes an English-only model
    std::int32_t ftype = 1;           // a ggml_ftype: 0 all 32-bit, 1 16-bit weights, 2… quantised
    std::int32_t state = 0;           // the tiny model's width (0: 16)
    std::uint32_t seed = 7;
    bool endless = false;
    // The longest text context: the engine decodes at most about half of it in one go, so an endless
    // model with a short one reaches its end (and its retries) in a few steps.
    std::int32_t textContext = platform::recognition::kTextContext;
};

platform::recognition::WhisperHeader tinyWhisperHeader(const TinyWhisperOptions& options);
void writeTinyWhisperModel(const std::filesystem::path& file, const TinyWhisperOptions& options = {});

}  // namespace velmarin::testing
