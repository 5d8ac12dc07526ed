#include "system/imaging/ImageLoading.h"

#include "runtime/ProgramEnding.h"
#include "system/imaging/DecodeBudget.h"
#include "system/imaging/JpegDecoding.h"
#include "system/imaging/PhotoMetadata.h"
#include "system/imaging/PngInflation.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>


namespace velmarin::ui {
namespace {

// Who reads the pixels: stb_image whole, for a card's picture (PNG, JPEG, GIF, BMP); for a photo of a
// page, stb_image for a PNG and the JPEG decoder, which measures its reduced size itself, for a JPEG.
enum class Reader { cardPicture, photo };

// What every decode checks first, whichever decoder reads the pixels: the file's size and kind, its
// segments (JPEG tables and scans), the header's sides and decoded size against the budget, then that
// a PNG's image data is whole and inflates to no more than its header says. The photo's metadata, for
// the decoder.
Expected<PhotoMetadata> admit(std::span<const std::uint8_t> bytes, Reader reader, const std::function<bool()>& cancelled) {
    if (bytes.empty()) return fail("empty", "no bytes");
    if (bytes.size() > kMaxPictureFileBytes) return fail("too-large", std::to_string(bytes.size()) + " bytes, above 32 MiB");
    const PhotoMetadata metadata = readPhotoMetadata(bytes);
    if (reader == Reader::photo) {
        if (metadata.format == PhotoFormat::other) return fail("format", "not a PNG or JPEG picture");
        if (metadata.jpegComponents == 4) return fail("cmyk", "a CMYK JPEG");
    }
    if (!metadata.jpegTablesFit) return fail("decode", "a Huffman table of more than 256 codes");
    if (metadata.jpegScans > kMaxJpegScans) return fail("decode", "more than " + std::to_string(kMaxJpegScans) + " scans");
    if (metadata.format == PhotoFormat::jpeg && reader == Reader::photo) return metadata;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return fail("decode", std::string("unreadable header: ") + stbi_failure_reason());
    const int sampleBytes = stbi_is_16_bit_from_memory(data, length) ? 2 : 1;
    if (auto budget = withinDecodeBudget(static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0)),
                                         channels * sampleBytes);
        !budget)
        return tl::unexpected(budget.error());
    if (auto whole = checkPngInflation(bytes, cancelled); !whole) return tl::unexpected(whole.error());
    return metadata;
}

}  // namespace

std::optional<LoadedImage> loadImageFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxPictureFileBytes) return std::nullopt;
    std::string bytes;
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
        if (!file) return std::nullopt;
        bytes.resize(size);
        if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    if (!admit({data, bytes.size()}, Reader::cardPicture, {})) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, static_cast<int>(bytes.size()), &width, &height, &channels, 0), &stbi_image_free);
    if (!pixels) return std::nullopt;
    return LoadedImage{path, width, height};
}

Expected<Rgba8Image> decodeImage(std::span<const std::uint8_t> bytes, int minimumWidth, const std::function<bool()>& cancelled) {
    // A decode also stops when the program ends: no one waits for its page any more, and the exit would
    // wait for it.
    const std::function<bool()> stop = [&cancelled] { return runtime::programEnding().isCancelled() || (cancelled && cancelled()); };
    auto admitted = admit(bytes, Reader::photo, stop);
    if (!admitted) return tl::unexpected(admitted.error());
    const PhotoMetadata& metadata = *admitted;
    if (metadata.format == PhotoFormat::jpeg) return decodeJpegPage(bytes, {metadata.orientation, minimumWidth, stop});
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width, &height, &channels, 4),
        &stbi_image_free);
    if (!pixels) return fail("decode", std::string("unreadable pixels: ") + stbi_failure_reason());
    if (stop()) return fail("cancelled", "the decode was cancelled");
    return uprightPage(pixels.get(), width, height, metadata.orientation);
}

}  // namespace velmarin::ui
