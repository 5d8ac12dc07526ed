#pragma once
// Assets of the local study server, made from installed data: the stroke-data document of a kanji
// (a file of either hanzi-writer-data edition's folder, checked to be one character so no path leaves it),
// a stroke-order drawing built from it (every stroke outline as a grey shape, then every centre line
// as a path with fill "none", in writing order, which the stroke-order view animates), and a card
// picture of a word drawn with cairo.
// Thread safety: pure functions over read-only files.

#include <filesystem>
#include <optional>
#include <string>

#include "api/SearchDTOs.h"

namespace velmarin::studyserver {

std::optional<std::string> strokeDocument(const std::filesystem::path& folder, const std::string& character);
std::optional<std::string> strokeOrderSvg(const std::filesystem::path& folder, const std::string& character);
std::optional<std::string> wordPicture(const VocabDTO& word);

}  // namespace velmarin::studyserver
