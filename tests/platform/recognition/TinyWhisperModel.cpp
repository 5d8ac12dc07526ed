#include "TinyWhisperModel.h"

#include <ggml.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace velmarin::testing {

namespace {

using platform::recognition::TensorSpec;
using platform::recognition::TensorStorage;
using platform::recognition::WhisperHeader;

// The ids the engine gives its special tokens in a multilingual vocabulary.
constexpr int kEndOfText = 50257;
constexpr int kSpokenToken = 1;  // the vocabulary written: " ", then `text`

template <class T>
void put(std::ofstream& out, const T& value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

std::vector<float> valuesOf(const TensorSpec& spec, const WhisperHeader& h, bool endless, std::mt19937& random) {
    std::int64_t count = 1;
    for (auto extent : spec.shape) count *= extent;
    std::vector<float> values(static_cast<std::size_t>(count));
    const bool norm = spec.name.find("ln") != std::string::npos;
    const bool weight = spec.name.ends_with(".weight");
    if (spec.name == "decoder.ln.weight") return std::vector<float>(values.size(), 0.0f);
    if (spec.name == "decoder.ln.bias") {
        values.assign(values.size(), 0.0f);
        values[0] = 1.0f;
        return values;
    }
    if (norm) return std::vector<float>(values.size(), weight ? 1.0f : 0.0f);
    std::uniform_real_distribution<float> spread(-0.1f, 0.1f);
    for (auto& value : values) value = spread(random);
    if (spec.name == "decoder.token_embedding.weight") {
        // Row t is token t; its first component is its logit against the constant vector.
        const auto state = static_cast<std::size_t>(h.textState);
        for (std::size_t t = 0; t < static_cast<std::size_t>(h.vocabulary); ++t) values[t * state] = 0.0f;
        values[kSpokenToken * state] = 30.0f;
        values[kEndOfText * state] = endless ? -30.0f : 60.0f;
    }
    return values;
}

void writeTensor(std::ofstream& out, const TensorSpec& spec, const WhisperHeader& h, bool endless, std::mt19937& random) {
    const bool half = h.ftype == 1 && spec.storage != TensorStorage::f32;
    put(out, static_cast<std::int32_t>(spec.shape.size()));
    put(out, static_cast<std::int32_t>(spec.name.size()));
    put(out, static_cast<std::int32_t>(half ? GGML_TYPE_F16 : GGML_TYPE_F32));
    for (auto extent : spec.shape) put(out, static_cast<std::int32_t>(extent));
    out.write(spec.name.data(), static_cast<std::streamsize>(spec.name.size()));
    const auto values = valuesOf(spec, h, endless, random);
    if (!half) {
        out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
        return;
    }
    std::vector<ggml_fp16_t> halves(values.size());
    ggml_fp32_to_fp16_row(values.data(), halves.data(), static_cast<std::int64_t>(values.size()));
    out.write(reinterpret_cast<const char*>(halves.data()), static_cast<std::streamsize>(halves.size() * sizeof(ggml_fp16_t)));
}

}  // namespace

WhisperHeader tinyWhisperHeader(const TinyWhisperOptions& options) {
    WhisperHeader h;
    const bool base = options.size == TinyWhisperOptions::Size::base;
    h.vocabulary = options.vocabulary;
    h.audioState = h.textState = base ? 512 : 16;
    h.audioHeads = h.textHeads = base ? 8 : 2;
    h.audioLayers = h.textLayers = base ? 6 : 1;
    h.ftype = options.halfFloats ? 1 : 0;
    h.textContext = options.textContext;
    return h;
}

void writeTinyWhisperModel(const std::filesystem::path& file, const TinyWhisperOptions& options) {
    const WhisperHeader h = tinyWhisperHeader(options);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::mt19937 random(options.seed);
    put(out, platform::recognition::kGgmlMagic);
    for (std::int32_t field : h.fields()) put(out, field);
    put(out, h.mels);
    put(out, platform::recognition::kFilterBins);
    std::uniform_real_distribution<float> filter(0.0f, 0.02f);
    for (int i = 0; i < h.mels * platform::recognition::kFilterBins; ++i) put(out, filter(random));
    const std::vector<std::string> vocabulary{" ", options.text};
    put(out, static_cast<std::int32_t>(vocabulary.size()));
    for (const auto& token : vocabulary) {
        put(out, static_cast<std::uint32_t>(token.size()));
        out.write(token.data(), static_cast<std::streamsize>(token.size()));
    }
    for (const auto& spec : platform::recognition::tensorsOf(h)) writeTensor(out, spec, h, options.endless, random);
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace velmarin::testing
