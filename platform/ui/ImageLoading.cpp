/*
 * Decodes picture files and byte buffers under fixed limits on file size and side length.
 * loadImageFile checks a file cheaply first (size, JPEG tables, header sides, PNG inflation), then
 * fully decodes it only to prove the file is readable, and keeps just its path and sides.
 * decodeImage runs the same checks on bytes but reports each refusal with a code and a reason. It
 * sends JPEGs to the JPEG decoder and decodes everything else with stb_image into four-channel
 * pixels turned upright.
 */
#include "ui/ImageLoading.h"

#include "ui/JpegDecoding.h"
#include "ui/PhotoMetadata.h"
#include "ui/PngInflation.h"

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

// Both entry points refuse a picture whose width or height exceeds this, before any pixel is
// decoded.
constexpr int kMaxSide = 8192;  // beyond any picture a card carries; keeps the decode's memory bounded

}  // namespace

std::optional<LoadedImage> loadImageFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // An empty file, a missing one, or one over the byte limit is refused before it is opened.
    if (error || size == 0 || size > kMaxPictureFileBytes) return std::nullopt;
    std::string bytes;
    {
        // The handle is closed when this block ends, so the file is shut before the slower checks
        // and the decode run.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
        if (!file) return std::nullopt;
        bytes.resize(size);
        // A short read, such as a file that shrank after its size was taken, gives no image.
        if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    // JPEG Huffman tables are checked before stb_image sees the bytes.
    if (!readPhotoMetadata({data, bytes.size()}).jpegTablesFit) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return std::nullopt;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    // An empty cancellation check means this check cannot be cancelled.
    if (!checkPngInflation({data, bytes.size()}, {})) return std::nullopt;
    // Asking for 0 channels keeps the file's own layout; the pixels only prove that the decode
    // succeeds and are freed on return.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 0),
                                                     &stbi_image_free);
    if (!pixels) return std::nullopt;
    // The result keeps the path and the sides that stb_image read.
    return LoadedImage{path, width, height};
}

// Checks run from cheapest to costliest, so a refused buffer fails before any decoding work is
// spent on it.
Expected<Rgba8Image> decodeImage(std::span<const std::uint8_t> bytes, int minimumWidth, const std::function<bool()>& cancelled) {
    if (bytes.empty()) return fail("empty", "no bytes");
    if (bytes.size() > kMaxPictureFileBytes) return fail("too-large", std::to_string(bytes.size()) + " bytes, above 32 MiB");
    const PhotoMetadata metadata = readPhotoMetadata(bytes);
    if (metadata.format == PhotoFormat::other) return fail("format", "not a PNG or JPEG picture");
    // Four components means CMYK, which is refused with its own code rather than decoded.
    if (metadata.jpegComponents == 4) return fail("cmyk", "a CMYK JPEG");
    if (!metadata.jpegTablesFit) return fail("decode", "a Huffman table of more than 256 codes");
    // JPEGs never reach stb_image here; the JPEG decoder gets the orientation, the minimum width,
    // the side limit and the cancellation check.
    if (metadata.format == PhotoFormat::jpeg)
        return decodeJpegPage(bytes, {metadata.orientation, minimumWidth, kMaxSide, cancelled});
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return fail("decode", std::string("unreadable header: ") + stbi_failure_reason());
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return fail("dimensions", std::to_string(width) + " × " + std::to_string(height) + ", a side above 8192");
    // A PNG whose compressed data would inflate past the bound, or whose check was cancelled,
    // passes that check's own error through unchanged.
    if (auto bounded = checkPngInflation(bytes, cancelled); !bounded) return tl::unexpected(bounded.error());
    // Requesting 4 channels makes every format come out as RGBA, whatever its stored layout.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                     &stbi_image_free);
    if (!pixels) return fail("decode", std::string("unreadable pixels: ") + stbi_failure_reason());

    // The EXIF orientation read from the metadata is applied here, so the caller always gets an
    // upright page.
    return uprightPage(pixels.get(), width, height, metadata.orientation);
}

}  // namespace velmarin::ui
