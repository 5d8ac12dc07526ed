#pragma once
// SnapshotPictures: the two rules of the snapshot's picture folder, apart from any file work.
//
// pictureFileName: a card's cached picture is named after its itemKey, ":" becoming "-", followed by
// "." and the extension of its imagePath read as a file path (the text after the last "." of the
// last path component), when there is one: "vocab:1234" with "/media/vocab/neko.webp" gives
// "vocab-1234.webp", "kanji:日" with "img/sun.PNG" gives "kanji-日.PNG". So that a name can neither
// leave the folder nor be shared by two cards, the key's "/", "\", "%", "-", "." and control bytes
// (and those of the extension but "-" and ".") are written as "%XX" (upper-case hex). None for an
// empty key, an absent or empty imagePath, or a name longer than a file name may be (255 bytes).
//
// looksLikePicture: whether a downloaded body is a picture: not empty, and either sent as "image/…"
// or opening with the signature of a PNG, JPEG, GIF, WebP, TIFF or HEIF/AVIF file. An
// error page is neither.
// Thread safety: pure functions.

#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

std::optional<std::string> pictureFileName(std::string_view itemKey, const std::optional<std::string>& imagePath);

bool looksLikePicture(std::string_view contentType, std::string_view body);

}  // namespace velmarin
