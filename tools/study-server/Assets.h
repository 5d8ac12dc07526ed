#pragma once
// Assets of the local study server, made from installed data: the stroke-data document of a kanji
// (a file of either hanzi-writer-data edition's folder, checked to be one character so no path leaves it),
// a stroke-order drawing built from the first of the given folders that has the character (every stroke
// outline as a grey shape, then every centre line as a path with fill "none", in writing order, which
// the stroke-order view animates, and each stroke's number by its start), and a card picture of a word
// drawn with cairo.
// Thread safety: pure functions over read-only files.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"

namespace velmarin::studyserver {

std::optional<std::string> strokeDocument(const std::filesystem::path& folder, const std::string& character);
// The file named by one character and the extension in the folder (a sample drawing: ".svg").
std::optional<std::string> characterFile(const std::filesystem::path& folder, const std::string& character,
                                         const std::string& extension);
std::optional<std::string> strokeOrderSvg(const std::vector<std::filesystem::path>& folders, const std::string& character);
std::optional<std::string> wordPicture(const VocabDTO& word);

}  // namespace velmarin::studyserver
