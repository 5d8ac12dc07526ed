/*
 * Writes the rigged model in the order the ggml whisper loader reads it: magic, header fields, the
 * mel filter bank, a two-token vocabulary, then every tensor that tensorsOf lists for the header.
 * One mt19937 seeded from the options feeds first the filters and then the weights, so the same
 * options always give the same bytes. For each tensor, valuesOf chooses the values, storedType the
 * stored type, and writeTensor the record's bytes.
 */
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
// Index 1 because the vocabulary is written as " " first, then `text`.
constexpr int kSpokenToken = 1;  // the vocabulary written: " ", then `text`

// Copies the value's raw bytes in the host's byte order.
template <class T>
void put(std::ofstream& out, const T& value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// The element count is the product of the shape's extents; one generator is shared, so the order
// of calls decides every random value.
std::vector<float> valuesOf(const TensorSpec& spec, const WhisperHeader& h, bool endless, std::mt19937& random) {
    std::int64_t count = 1;
    for (auto extent : spec.shape) count *= extent;
    std::vector<float> values(static_cast<std::size_t>(count));
    // Any name containing "ln" counts as a layer norm: weights 1 and biases 0, so the norm
    // normalises without scaling or shifting.
    const bool norm = spec.name.find("ln") != std::string::npos;
    const bool weight = spec.name.ends_with(".weight");
    // The final norm gets weight 0 and a bias of 1 in its first component only, so it outputs (1,
    // 0, 0, …) whatever comes in, and each token's logit is then the first component of its
    // embedding row.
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
        // Row t starts at t * textState; this needs h.vocabulary above kEndOfText. Every logit is
        // zeroed, then the spoken token gets 30 and end-of-text 60 (ranked first) or, when
        // endless, -30 (ranked below every other).
        for (std::size_t t = 0; t < static_cast<std::size_t>(h.vocabulary); ++t) values[t * state] = 0.0f;
        values[kSpokenToken * state] = 30.0f;
        values[kEndOfText * state] = endless ? -30.0f : 60.0f;
    }
    return values;
}

// The type a tensor is written in: as whisper's converter and quantiser write them.
ggml_type storedType(const TensorSpec& spec, const WhisperHeader& h) {
    // Whole-model 32-bit files and tensors specified as f32 stay 32-bit, convolutions are 16-bit,
    // and every other tensor takes the type of the header's ftype.
    if (h.ftype == GGML_FTYPE_ALL_F32 || spec.storage == TensorStorage::f32) return GGML_TYPE_F32;
    if (spec.storage == TensorStorage::convolution) return GGML_TYPE_F16;
    return ggml_ftype_to_ggml_type(static_cast<ggml_ftype>(h.ftype));
}

void writeTensor(std::ofstream& out, const TensorSpec& spec, const WhisperHeader& h, bool endless, std::mt19937& random) {
    const ggml_type type = storedType(spec, h);
    // Each record is the dimension count, the name length, the type, each extent, the name, then
    // the data.
    put(out, static_cast<std::int32_t>(spec.shape.size()));
    put(out, static_cast<std::int32_t>(spec.name.size()));
    put(out, static_cast<std::int32_t>(type));
    for (auto extent : spec.shape) put(out, static_cast<std::int32_t>(extent));
    out.write(spec.name.data(), static_cast<std::streamsize>(spec.name.size()));
    const auto values = valuesOf(spec, h, endless, random);
    if (type == GGML_TYPE_F32) {
        out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
        return;
    }
    // A row is shape[0] values and the rest of the shape counts rows; shape[0] must be a whole
    // number of the type's blocks for ggml_row_size and the quantiser.
    const std::int64_t row = spec.shape[0], rows = static_cast<std::int64_t>(values.size()) / row;
    std::vector<char> bytes(ggml_row_size(type, row) * static_cast<std::size_t>(rows));
    // Quantises all rows from row 0 with no importance matrix.
    ggml_quantize_chunk(type, values.data(), bytes.data(), 0, rows, row, nullptr);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

WhisperHeader tinyWhisperHeader(const TinyWhisperOptions& options) {
    WhisperHeader h;
    const bool base = options.size == TinyWhisperOptions::Size::base;
    h.vocabulary = options.vocabulary;
    // Base is fixed at state 512, 8 heads and 6 layers; tiny takes options.state, or 16 when that
    // is 0 or less, with 2 heads and 1 layer. The audio and text sides always match.
    h.audioState = h.textState = base ? 512 : options.state > 0 ? options.state : 16;
    h.audioHeads = h.textHeads = base ? 8 : 2;
    h.audioLayers = h.textLayers = base ? 6 : 1;
    h.ftype = options.ftype;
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
    // The filter bank is mels * kFilterBins floats drawn from [0, 0.02).
    for (int i = 0; i < h.mels * platform::recognition::kFilterBins; ++i) put(out, filter(random));
    const std::vector<std::string> vocabulary{" ", options.text};
    // Vocabulary: a count, then each token as a 32-bit length and its bytes, with no terminator.
    put(out, static_cast<std::int32_t>(vocabulary.size()));
    for (const auto& token : vocabulary) {
        put(out, static_cast<std::uint32_t>(token.size()));
        out.write(token.data(), static_cast<std::streamsize>(token.size()));
    }
    for (const auto& spec : platform::recognition::tensorsOf(h)) writeTensor(out, spec, h, options.endless, random);
    // Flushing reports any write that failed along the way as one error.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace velmarin::testing
