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
// dimensions of whisper's base model, about 150 MB in 16-bit floats, for measuring real costs).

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
    bool halfFloats = true;           // ftype 1 (16-bit weights) or 0
    std::uint32_t seed = 7;
    bool endless = false;
    // The longest text context: the engine decodes at most about half of it in one go, so an endless
    // model with a short one reaches its end (and its retries) in a few steps.
    std::int32_t textContext = platform::recognition::kTextContext;
};

platform::recognition::WhisperHeader tinyWhisperHeader(const TinyWhisperOptions& options);
void writeTinyWhisperModel(const std::filesystem::path& file, const TinyWhisperOptions& options = {});

}  // namespace velmarin::testing
