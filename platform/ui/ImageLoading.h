#pragma once
// ImageLoading: a picture read from a file, as the platform's image-from-file loader gives it: the
// whole file is decoded (PNG, JPEG, GIF, BMP), so a file that is missing, cut short, too large or not
// a picture gives none. The view then shows the file by its path (ImageFile).
// Thread safety: any thread.

#include <filesystem>
#include <optional>

namespace velmarin::ui {

struct LoadedImage {
    std::filesystem::path path;
    int width = 0, height = 0;
};

std::optional<LoadedImage> loadImageFile(const std::filesystem::path& path);

}  // namespace velmarin::ui
