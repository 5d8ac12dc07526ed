#pragma once
// AnswerSheet: a paper answer sheet of n questions drawn at the bubble reader's geometry
// (OMRSheetGeometry), with chosen marks, as a PNG (cairo) or JPEG (stb_image_write) of any size,
// optionally stored sideways with EXIF orientation 6 (libexif), as a phone stores a photo taken turned.
// A development tool: tests and demos read its sheets back; printed, it is a sheet to try the scan with.
// Each bubble is outlined just outside the disc the reader averages, so an unmarked bubble reads as
// paper; a mark fills the bubble.
// Thread safety: pure functions.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "system/Error.h"
#include "system/imaging/Rgba8Image.h"

namespace velmarin::tools {

enum class SheetMark { none, full, faint, doubled };

struct SheetAnswer {
    SheetMark mark = SheetMark::none;
    int option = 0;  // 0 = A
    int second = 0;  // the other bubble of a double mark
};

// What a sheet shows and at what size: its questions, the marks made on them, and its pixels.
struct AnswerSheetLayout {
    int questionCount = 0;
    std::map<int, SheetAnswer> answers;  // by 0-based question
    int width = 800;
    int height = 0;  // 0: A4 proportions, trunc(width × 1131 ÷ 800)
    bool sideways = false;
};

enum class SheetFormat { png, jpeg };

// The sheet's pixels, upright.
ui::Rgba8Image drawAnswerSheet(const AnswerSheetLayout& layout);
// The file's bytes; sideways sheets are stored turned a quarter anticlockwise, tagged orientation 6.
Expected<std::vector<std::uint8_t>> renderAnswerSheet(const AnswerSheetLayout& layout, SheetFormat format, int quality = 95);

// Pixels drawn (and perhaps changed) by the caller, encoded as renderAnswerSheet encodes a sheet; with
// `turned`, stored a quarter anticlockwise and tagged orientation 6.
std::vector<std::uint8_t> encodeAnswerSheet(const ui::Rgba8Image& upright, SheetFormat format, int quality, bool turned);

// Answers written one token per question, separated by spaces: "A" a full mark, "a" a faint one,
// "AC" a double mark, "." none. "A c . BD" is four questions.
Expected<std::map<int, SheetAnswer>> parseAnswers(const std::string& text);

}  // namespace velmarin::tools
