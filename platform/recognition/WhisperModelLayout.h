#pragma once
// WhisperModelLayout: what a whisper model file in ggml's format holds, as the engine reads it: the
// magic, eleven 32-bit header numbers, the mel filters, the vocabulary, then one record per tensor
// (dimensions, name, type, data) until the end of the file. tensorsOf() lists the tensors a header
// implies, with the shapes and storage types the engine gives them; the file check and the tests'
// model maker read and write by it.
// Thread safety: values and pure functions.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmarin::platform::recognition {

inline constexpr std::uint32_t kGgmlMagic = 0x67676d6c;
// Every whisper model has these: 30 s of audio in 1500 encoder frames, 448 text positions, filters over
// 201 frequency bins, and a vocabulary of 51864 tokens (English only) or 51865/51866 (multilingual).
inline constexpr std::int32_t kAudioContext = 1500;
inline constexpr std::int32_t kTextContext = 448;
inline constexpr std::int32_t kFilterBins = 201;
inline constexpr std::int32_t kEnglishVocabulary = 51864;

struct WhisperHeader {
    std::int32_t vocabulary = 51865;
    std::int32_t audioContext = kAudioContext;
    std::int32_t audioState = 0;
    std::int32_t audioHeads = 0;
    std::int32_t audioLayers = 0;
    std::int32_t textContext = kTextContext;
    std::int32_t textState = 0;
    std::int32_t textHeads = 0;
    std::int32_t textLayers = 0;
    std::int32_t mels = 80;
    std::int32_t ftype = 1;  // 0: 32-bit floats, 1: 16-bit floats, others quantised (plus 1000 × version)

    std::array<std::int32_t, 11> fields() const {
        return {vocabulary, audioContext, audioState, audioHeads, audioLayers, textContext, textState, textHeads, textLayers, mels, ftype};
    }
};

// How a tensor is stored: always 32-bit floats, the model's weight type, or the convolutions' type
// (32-bit floats in a 32-bit model, else 16-bit).
enum class TensorStorage { f32, weight, convolution };

struct TensorSpec {
    std::string name;
    std::vector<std::int64_t> shape;  // ggml's order: the fastest-varying dimension first
    TensorStorage storage = TensorStorage::f32;
};

std::vector<TensorSpec> tensorsOf(const WhisperHeader& header);

}  // namespace velmarin::platform::recognition
