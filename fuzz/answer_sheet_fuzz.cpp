// A photo of an answer sheet from its bytes to answers: the decoder (container walk, stb_image, the
// EXIF orientation through libexif, transparency on white), the sheet found and straightened (OpenCV)
// and the bubble reader. Whatever the bytes,
// no crash, a bounded page, and answers only for asked questions and the four options.
// The first byte is the question count.

#include <cstdint>
#include <cstdlib>

#include "exam/OMRImageAnalyzer.h"
#include "system/camera/SheetFinder.h"
#include "system/imaging/ImageLoading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmarin;
    if (size < 1) return 0;
    const int questions = data[0] % 64;
    const auto page = ui::decodeImage({data + 1, size - 1});
    if (!page) return 0;
    if (!page->isWellFormed() || page->width > 8192 || page->height > 8192) std::abort();
    const ui::Rgba8Image sheet = platform::SheetFinder::page(*page);
    if (!sheet.isWellFormed() || sheet.width > 8192 || sheet.height > 8192) std::abort();
    for (const auto& [question, option] : OMRImageAnalyzer::detect(sheet, questions))
        if (question < 0 || question >= questions || option < 0 || option > 3) std::abort();
    return 0;
}
