#pragma once
// PhotoMetadata: what a photo's container says before its pixels are decoded: PNG or JPEG, the
// number of colour components of a JPEG frame (4 for CMYK), and the EXIF orientation (1 to 8; 1 when
// absent or unreadable) from a JPEG's APP1 "Exif" segment or a PNG's eXIf chunk, and whether a JPEG's
// Huffman tables fit and how many scans it has. A PNG is walked up to its pixels, a JPEG to its end (tables may come between
// scans); a length that runs past the end stops the walk.
// orientedUpright turns a picture as stored into the picture as the orientation says it is seen.
// Thread safety: pure functions.

#include <cstdint>
#include <span>

#include "system/imaging/Rgba8Image.h"

namespace velmarin::ui {

enum class PhotoFormat { other, png, jpeg };

struct PhotoMetadata {
    PhotoFormat format = PhotoFormat::other;
    int jpegComponents = 0;  // of the first frame header; 0 when none was seen
    // Every Huffman table of the JPEG defines at most 256 codes, as the standard allows. stb_image (as
    // Debian ships it) writes past its tables for a larger count, so such a file is refused before
    // stb_image sees it.
    bool jpegTablesFit = true;
    // The JPEG's scans (start-of-scan segments) up to its end: a progressive file has about ten.
    int jpegScans = 0;
    int orientation = 1;
};

PhotoMetadata readPhotoMetadata(std::span<const std::uint8_t> bytes);

// The picture turned and mirrored as EXIF orientation `orientation` asks (6: the stored rows are the
// picture turned a quarter anticlockwise, so it is turned a quarter clockwise). 1 and values outside
// 1…8 leave it as it is.
Rgba8Image orientedUpright(const Rgba8Image& stored, int orientation);
// A decoder's tightly packed RGBA rows (straight alpha) as the page the camera hands over: turned as
// `orientation` says and opaque, transparency laid on white. One pass.
Rgba8Image uprightPage(const std::uint8_t* rgba, int width, int height, int orientation);

}  // namespace velmarin::ui
