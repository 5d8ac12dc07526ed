#include "passive/SnapshotPictures.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "system/TextEscaping.h"

namespace velmarin {

namespace {

// The longest file name Linux file systems take.
constexpr std::size_t kNameMax = 255;

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// In the key: what a path cannot hold, the escape mark, and "-" and "." (a ":" is written "-", and no
// key reads as "." or ".."). In the extension: what a path cannot hold and the escape mark.
bool escapedInKey(unsigned char byte) {
    return byte == '/' || byte == '\\' || byte == '%' || byte == '-' || byte == '.' || isControl(byte);
}
bool escapedInExtension(unsigned char byte) { return byte == '\\' || byte == '%' || isControl(byte); }

std::string_view extensionOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : last.substr(dot + 1);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string lowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace

std::optional<std::string> pictureFileName(std::string_view itemKey, const std::optional<std::string>& imagePath) {
    if (itemKey.empty() || !imagePath || imagePath->empty()) return std::nullopt;
    // No escape writes a ":", so every one left stands for one of the key's.
    std::string name = platform::percentEncodeWhere(itemKey, escapedInKey);
    std::replace(name.begin(), name.end(), ':', '-');
    if (const std::string_view extension = extensionOf(*imagePath); !extension.empty())
        name += '.' + platform::percentEncodeWhere(extension, escapedInExtension);
    if (name.size() > kNameMax) return std::nullopt;
    return name;
}

bool looksLikePicture(std::string_view contentType, std::string_view body) {
    if (body.empty()) return false;
    if (startsWith(lowercased(contentType), "image/")) return true;
    static constexpr std::array<std::string_view, 6> kSignatures = {
        std::string_view("\x89PNG\r\n\x1A\n", 8), "\xFF\xD8\xFF", "GIF87a", "GIF89a",
        std::string_view("II*\0", 4), std::string_view("MM\0*", 4),
    };
    for (std::string_view signature : kSignatures)
        if (startsWith(body, signature)) return true;
    if (body.size() < 12) return false;
    if (startsWith(body, "RIFF") && body.substr(8, 4) == "WEBP") return true;
    // ISO media files: a box "ftyp" at offset 4 with a picture brand.
    if (body.substr(4, 4) == "ftyp") {
        const std::string_view brand = body.substr(8, 4);
        for (std::string_view picture : {"heic", "heix", "mif1", "avif"})
            if (brand == picture) return true;
    }
    return false;
}

}  // namespace velmarin
