#include "recognition/WhisperModelFile.h"

#include <ggml.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

namespace velmarin::platform::recognition {

namespace {

constexpr std::uint32_t kMaxTokenBytes = 1024;
constexpr std::int32_t kMaxState = 8192;
constexpr std::int32_t kMaxLayers = 64;
constexpr std::int32_t kMaxNameBytes = 256;

using Refused = tl::unexpected<ModelRefusal>;

Refused damaged(std::string detail) { return Refused(ModelRefusal{ModelProblem::damaged, std::move(detail)}); }

// Sequential reads that remember whether the file ran out.
class Reader {
public:
    explicit Reader(const std::filesystem::path& file) : in_(file, std::ios::binary) {}
    bool opened() const { return static_cast<bool>(in_); }
    bool read(void* into, std::size_t bytes) {
        in_.read(static_cast<char*>(into), static_cast<std::streamsize>(bytes));
        return in_.gcount() == static_cast<std::streamsize>(bytes);
    }
    template <class T>
    bool read(T& value) { return read(&value, sizeof value); }
    bool skip(std::uint64_t bytes) {
        const auto at = in_.tellg();
        if (at < 0 || bytes > size_ || static_cast<std::uint64_t>(at) + bytes > size_) return false;
        in_.seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
        return static_cast<bool>(in_);
    }
    bool atEnd() { return in_.peek() == std::char_traits<char>::eof(); }
    void measure(std::uint64_t size) { size_ = size; }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

std::string sizeName(std::int32_t layers) {
    static const std::map<std::int32_t, std::string> names{{4, "tiny"}, {6, "base"}, {12, "small"}, {24, "medium"}, {32, "large"}};
    const auto found = names.find(layers);
    return found == names.end() ? "custom" : found->second;
}

std::optional<std::string> headerProblem(const WhisperHeader& h) {
    if (h.audioContext != kAudioContext || h.textContext != kTextContext) return "context lengths are not whisper's";
    if (h.audioState != h.textState || h.audioState <= 0 || h.audioState > kMaxState) return "state widths are not usable";
    for (std::int32_t heads : {h.audioHeads, h.textHeads})
        if (heads <= 0 || h.audioState % heads != 0) return "head counts do not divide the state width";
    for (std::int32_t layers : {h.audioLayers, h.textLayers})
        if (layers <= 0 || layers > kMaxLayers) return "layer counts are not usable";
    if (h.mels != 80 && h.mels != 128) return "the mel band count is neither 80 nor 128";
    if (h.vocabulary < kEnglishVocabulary || h.vocabulary > kEnglishVocabulary + 2) return "the vocabulary is not whisper's";
    return std::nullopt;
}

// The weight type of a model's ftype, among those whisper's converter and quantiser write; the engine
// stops the program on one it does not know.
std::optional<ggml_type> weightTypeOf(std::int32_t ftype) {
    static const std::map<std::int32_t, ggml_type> types{
        {GGML_FTYPE_ALL_F32, GGML_TYPE_F32},     {GGML_FTYPE_MOSTLY_F16, GGML_TYPE_F16},   {GGML_FTYPE_MOSTLY_Q4_0, GGML_TYPE_Q4_0},
        {GGML_FTYPE_MOSTLY_Q4_1, GGML_TYPE_Q4_1}, {GGML_FTYPE_MOSTLY_Q5_0, GGML_TYPE_Q5_0}, {GGML_FTYPE_MOSTLY_Q5_1, GGML_TYPE_Q5_1},
        {GGML_FTYPE_MOSTLY_Q8_0, GGML_TYPE_Q8_0}, {GGML_FTYPE_MOSTLY_Q2_K, GGML_TYPE_Q2_K}, {GGML_FTYPE_MOSTLY_Q3_K, GGML_TYPE_Q3_K},
        {GGML_FTYPE_MOSTLY_Q4_K, GGML_TYPE_Q4_K}, {GGML_FTYPE_MOSTLY_Q5_K, GGML_TYPE_Q5_K}, {GGML_FTYPE_MOSTLY_Q6_K, GGML_TYPE_Q6_K}};
    if (ftype < 0) return std::nullopt;
    const auto found = types.find(ftype % GGML_QNT_VERSION_FACTOR);
    if (found == types.end()) return std::nullopt;
    return found->second;
}

// The type the engine's loader gives a tensor, by its storage and the model's weight type.
ggml_type typeOf(TensorStorage storage, ggml_type weights) {
    switch (storage) {
        case TensorStorage::weight: return weights;
        case TensorStorage::convolution: return weights == GGML_TYPE_F32 ? GGML_TYPE_F32 : GGML_TYPE_F16;
        case TensorStorage::f32: break;
    }
    return GGML_TYPE_F32;
}

// Whether the engine's operations run on a tensor of that storage kept in `type`. The loader takes a
// model of 32-bit weights and keeps its convolutions' kernels in 32 bits, but the encoder's
// convolution (im2col) computes on 16-bit kernels only and stops the program at the first take.
bool runs(TensorStorage storage, ggml_type type) {
    return storage != TensorStorage::convolution || type == GGML_TYPE_F16;
}

// The bytes a tensor of `shape` takes in type `type`, or none when rows do not fill whole blocks.
std::optional<std::uint64_t> bytesOf(const std::vector<std::int64_t>& shape, ggml_type type) {
    const auto block = static_cast<std::int64_t>(ggml_blck_size(type));
    if (block <= 0 || shape[0] % block != 0) return std::nullopt;
    std::uint64_t bytes = static_cast<std::uint64_t>(shape[0] / block) * ggml_type_size(type);
    for (std::size_t i = 1; i < shape.size(); ++i) bytes *= static_cast<std::uint64_t>(shape[i]);
    return bytes;
}

tl::expected<void, ModelRefusal> checkFiltersAndVocabulary(Reader& in, const WhisperHeader& h) {
    std::int32_t mels = 0, bins = 0;
    if (!in.read(mels) || !in.read(bins)) return damaged("the file ends in the mel filters");
    if (mels != h.mels || bins != kFilterBins) return damaged("the mel filters do not fit the header");
    if (!in.skip(static_cast<std::uint64_t>(mels) * bins * sizeof(float))) return damaged("the file ends in the mel filters");
    std::int32_t tokens = 0;
    if (!in.read(tokens) || tokens < 0 || tokens > h.vocabulary) return damaged("the vocabulary's size is wrong");
    bool space = false;
    std::string token;
    for (std::int32_t i = 0; i < tokens; ++i) {
        std::uint32_t length = 0;
        if (!in.read(length) || length > kMaxTokenBytes) return damaged("a token of the vocabulary is cut or too long");
        token.resize(length);
        if (length && !in.read(token.data(), length)) return damaged("the file ends in the vocabulary");
        space = space || token == " ";
    }
    // The decoder looks the space token up by its text.
    if (!space) return damaged("the vocabulary has no space token");
    return {};
}

tl::expected<void, ModelRefusal> checkTensors(Reader& in, const WhisperHeader& h, ggml_type weights) {
    std::map<std::string, TensorSpec> expected;
    for (auto& spec : tensorsOf(h)) expected.emplace(spec.name, std::move(spec));
    while (!in.atEnd()) {
        std::int32_t dims = 0, nameLength = 0, stored = 0;
        if (!in.read(dims) || !in.read(nameLength) || !in.read(stored)) return damaged("the file ends in a tensor's header");
        if (dims < 1 || dims > 3 || nameLength < 1 || nameLength > kMaxNameBytes || stored < 0 || stored >= GGML_TYPE_COUNT)
            return damaged("a tensor's header is not valid");
        std::vector<std::int64_t> shape(static_cast<std::size_t>(dims));
        for (auto& extent : shape) {
            std::int32_t value = 0;
            if (!in.read(value)) return damaged("the file ends in a tensor's header");
            extent = value;
        }
        std::string name(static_cast<std::size_t>(nameLength), '\0');
        if (!in.read(name.data(), name.size())) return damaged("the file ends in a tensor's name");
        const auto spec = expected.find(name);
        if (spec == expected.end()) return damaged("unexpected or repeated tensor " + name);
        auto want = spec->second.shape;
        while (shape.size() < want.size()) shape.push_back(1);
        while (want.size() < shape.size()) want.push_back(1);
        if (shape != want) return damaged("tensor " + name + " has the wrong shape");
        // The engine reads a tensor's bytes as its own type, whatever type the file names: a tensor
        // written in another one would be read as garbage.
        const ggml_type type = typeOf(spec->second.storage, weights);
        const auto bytes = bytesOf(spec->second.shape, type);
        if (!bytes || static_cast<ggml_type>(stored) != type) return damaged("tensor " + name + " is stored in the wrong type");
        if (!in.skip(*bytes)) return damaged("the file ends in tensor " + name);
        expected.erase(spec);
    }
    if (!expected.empty()) return damaged("tensor " + expected.begin()->first + " is missing");
    return {};
}

}  // namespace

tl::expected<ModelSummary, ModelRefusal> checkWhisperModel(const std::filesystem::path& file) {
    static_assert(std::endian::native == std::endian::little, "model files are little-endian");
    std::error_code error;
    // Anything but a regular file is refused before it is opened: opening a FIFO waits for a writer
    // that may never come, and a device has no size to check.
    if (!std::filesystem::is_regular_file(file, error))
        return Refused(ModelRefusal{ModelProblem::unreadable, file.string() + " is not a regular file"});
    const auto size = std::filesystem::file_size(file, error);
    Reader in(file);
    if (error || !in.opened()) return Refused(ModelRefusal{ModelProblem::unreadable, "cannot read " + file.string()});
    in.measure(size);
    std::uint32_t magic = 0;
    if (!in.read(magic) || magic != kGgmlMagic) return damaged("not a ggml model file");
    std::array<std::int32_t, 11> fields{};
    if (!in.read(fields.data(), sizeof fields)) return damaged("the file ends in its header");
    WhisperHeader h{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7], fields[8], fields[9], fields[10]};
    if (auto problem = headerProblem(h)) return damaged(*problem);
    if (h.vocabulary == kEnglishVocabulary) return Refused(ModelRefusal{ModelProblem::englishOnly, "an English-only model"});
    const auto weights = weightTypeOf(h.ftype);
    if (!weights) return damaged("unknown weight type " + std::to_string(h.ftype));
    for (TensorStorage storage : {TensorStorage::f32, TensorStorage::weight, TensorStorage::convolution})
        if (!runs(storage, typeOf(storage, *weights)))
            return damaged(std::string(ggml_type_name(typeOf(storage, *weights))) + " weights, which the engine cannot compute with");
    if (auto filters = checkFiltersAndVocabulary(in, h); !filters) return tl::unexpected(filters.error());
    if (auto tensors = checkTensors(in, h, *weights); !tensors) return tl::unexpected(tensors.error());
    return ModelSummary{h, sizeName(h.audioLayers)};
}

}  // namespace velmarin::platform::recognition
