#include "AnswerSheet.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "exam/OMRImageAnalyzer.h"
#include "system/imaging/ImageLoading.h"
#include "system/imaging/PhotoMetadata.h"

using namespace velmarin;
using tools::SheetFormat;

namespace {
// Thirty questions: full, faint and double marks and blanks, in both columns.
const char* kMarks = "A b . D AC c . B BD a . . C D . A . b . . D c . AB . B . . . C";

OMRAnswers expectedOf(const std::map<int, tools::SheetAnswer>& answers) {
    OMRAnswers out;
    for (const auto& [q, a] : answers)
        if (a.mark != tools::SheetMark::none) out[q] = a.mark == tools::SheetMark::doubled ? std::min(a.option, a.second) : a.option;
    return out;
}
}  // namespace

TEST(AnswerSheet, ParsesOneTokenPerQuestion) {
    auto parsed = tools::parseAnswers("A c . BD");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ(parsed->at(0).mark, tools::SheetMark::full);
    EXPECT_EQ(parsed->at(1).mark, tools::SheetMark::faint);
    EXPECT_EQ(parsed->at(1).option, 2);
    EXPECT_FALSE(parsed->contains(2));
    EXPECT_EQ(parsed->at(3).mark, tools::SheetMark::doubled);
    EXPECT_EQ(parsed->at(3).second, 3);
    for (const char* bad : {"E", "AA", "ABC", "1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(tools::parseAnswers(bad));
    }
}

// The sheet as PNG and as JPEG (quality 95), at 1×, 2× and 4×, upright and stored sideways with
// orientation 6: the decoder turns it upright and the reader finds the same answers every time, also
// when a JPEG is decoded reduced to no less than the reader's 800 columns, as the program's scanner does.
TEST(AnswerSheet, ReadsBackTheSameAnswers) {
    auto marks = tools::parseAnswers(kMarks);
    ASSERT_TRUE(marks);
    const OMRAnswers expected = expectedOf(*marks);
    ASSERT_EQ(expected.size(), 17u);
    for (SheetFormat format : {SheetFormat::png, SheetFormat::jpeg}) {
        for (int scale : {1, 2, 4}) {
            for (bool sideways : {false, true}) {
                const tools::AnswerSheetLayout layout{.questionCount = 30, .answers = *marks, .width = 800 * scale, .sideways = sideways};
                auto bytes = tools::renderAnswerSheet(layout, format, 95);
                ASSERT_TRUE(bytes);
                EXPECT_EQ(ui::readPhotoMetadata(*bytes).orientation, sideways ? 6 : 1);
                for (int minimumWidth : {0, 800}) {
                    SCOPED_TRACE(std::string(format == SheetFormat::png ? "png" : "jpeg") + " ×" + std::to_string(scale) +
                                 (sideways ? " sideways" : "") + " at least " + std::to_string(minimumWidth));
                    const int reduced = format == SheetFormat::jpeg && minimumWidth ? scale : 1;
                    auto page = ui::decodeImage(*bytes, minimumWidth);
                    ASSERT_TRUE(page) << page.error().message;
                    EXPECT_EQ(page->width, 800 * scale / reduced);  // upright: narrower than high
                    EXPECT_EQ(page->height, 1131 * scale / reduced);
                    EXPECT_EQ(OMRImageAnalyzer::detect(*page, 30), expected);
                }
            }
        }
    }
}

// Without its orientation applied, a sideways photo is no sheet the reader can read.
TEST(AnswerSheet, SidewaysPixelsAreTurned) {
    auto marks = tools::parseAnswers("A B C D A B C D");
    ASSERT_TRUE(marks);
    const tools::AnswerSheetLayout layout{.questionCount = 8, .answers = *marks, .sideways = true};
    const ui::Rgba8Image upright = tools::drawAnswerSheet(layout);
    const ui::Rgba8Image stored = ui::orientedUpright(upright, 8);
    EXPECT_EQ(stored.width, upright.height);
    EXPECT_NE(OMRImageAnalyzer::detect(stored, 8), OMRImageAnalyzer::detect(upright, 8));
    EXPECT_EQ(OMRImageAnalyzer::detect(ui::orientedUpright(stored, 6), 8), expectedOf(*marks));
}

// A 1 × 8000 PNG is within the decoder's limits; its working page would be 6.4 million rows, so the
// reader refuses it instead of allocating gigabytes.
TEST(AnswerSheet, AThinStripDecodesButReadsNothing) {
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> pixels(8000 * 4, 0);
    stbi_write_png_to_func([](void* sink, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(sink);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }, &png, 1, 8000, 4, pixels.data(), 4);
    auto page = ui::decodeImage(png);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->height, 8000);
    EXPECT_EQ(OMRImageAnalyzer::detect(*page, 30), OMRAnswers{});
}
