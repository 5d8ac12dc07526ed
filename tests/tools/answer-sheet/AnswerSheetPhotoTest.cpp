#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

#include "AnswerSheet.h"
#include "exam/OMRImageAnalyzer.h"
#include "system/camera/SheetFinder.h"
#include "system/imaging/ImageLoading.h"
#include "system/imaging/PhotoMetadata.h"

using namespace velmarin;
using platform::SheetCorners;
using platform::SheetFinder;

namespace {
const char* kMarks = "A . C D b . B A . D c . A B . . D C A .";

OMRAnswers expectedOf(const std::map<int, tools::SheetAnswer>& answers) {
    OMRAnswers out;
    for (const auto& [q, a] : answers)
        if (a.mark != tools::SheetMark::none) out[q] = a.option;
    return out;
}

cv::Mat matOf(ui::Rgba8Image& image) { return cv::Mat(image.height, image.width, CV_8UC4, image.bytes.data(), image.stride); }

// A table seen by a camera: a brownish wood-like gradient with grain and noise (or a light grey desk).
ui::Rgba8Image table(int width, int height, bool light) {
    ui::Rgba8Image out = ui::Rgba8Image::filled(width, height);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = out.pixel(x, y);
            const double grain = 10 * std::sin(x * 0.05 + std::sin(y * 0.01) * 3);
            const int base = light ? 196 : 95 + static_cast<int>(30.0 * y / height);
            p[0] = static_cast<std::uint8_t>(std::clamp(base + 25 * !light + static_cast<int>(grain) + noise(random), 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(base + static_cast<int>(grain) + noise(random), 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(base - 25 * !light + noise(random), 0, 255));
        }
    return out;
}

// The sheet laid on the table with its corners (top-left, top-right, bottom-right, bottom-left) at `at`.
ui::Rgba8Image photograph(ui::Rgba8Image sheet, const std::array<cv::Point2f, 4>& at, bool light) {
    ui::Rgba8Image photo = table(1600, 1200, light);
    const float w = static_cast<float>(sheet.width), h = static_cast<float>(sheet.height);
    const std::array<cv::Point2f, 4> from{cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h), cv::Point2f(0, h)};
    cv::Mat out = matOf(photo);
    cv::warpPerspective(matOf(sheet), out, cv::getPerspectiveTransform(from.data(), at.data()), out.size(), cv::INTER_AREA,
                        cv::BORDER_TRANSPARENT);
    return photo;
}

// The four corners of a w × h sheet centred at (cx, cy), turned by `degrees` clockwise.
std::array<cv::Point2f, 4> turned(float cx, float cy, float w, float h, float degrees) {
    const float a = degrees * static_cast<float>(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
    std::array<cv::Point2f, 4> out;
    const std::array<cv::Point2f, 4> half{cv::Point2f(-w / 2, -h / 2), cv::Point2f(w / 2, -h / 2), cv::Point2f(w / 2, h / 2), cv::Point2f(-w / 2, h / 2)};
    for (std::size_t i = 0; i < 4; ++i) out[i] = {cx + half[i].x * c - half[i].y * s, cy + half[i].x * s + half[i].y * c};
    return out;
}
}  // namespace

// Photographs of a marked sheet from the answer-sheet tool, on a table: turned, tilted in perspective
// (the far edge shorter), small in the frame, on a light desk, each through the JPEG a camera would
// store. The sheet is found where it lies and, straightened, reads every mark the sheet carries.
TEST(AnswerSheetPhoto, FoundStraightenedAndRead) {
    auto marks = tools::parseAnswers(kMarks);
    ASSERT_TRUE(marks);
    const OMRAnswers expected = expectedOf(*marks);
    const ui::Rgba8Image sheet = tools::drawAnswerSheet({.questionCount = 20, .answers = *marks, .width = 1000});

    struct Case {
        const char* name;
        std::array<cv::Point2f, 4> at;
        bool light = false;
    };
    const Case cases[] = {
        {"upright", turned(800, 600, 700, 990, 0)},
        {"turned 12° clockwise", turned(800, 600, 700, 990, 12)},
        {"turned 30° anticlockwise", turned(800, 600, 640, 905, -30)},
        {"tilted away", {cv::Point2f(560, 140), cv::Point2f(1040, 150), cv::Point2f(1180, 1120), cv::Point2f(420, 1100)}},
        {"tilted and turned", {cv::Point2f(620, 90), cv::Point2f(1150, 210), cv::Point2f(1010, 1150), cv::Point2f(330, 960)}},
        {"small in the frame", turned(500, 450, 380, 540, 8)},
        {"on a light desk", turned(800, 600, 700, 990, -9), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Rgba8Image photo = photograph(sheet, c.at, c.light);
        auto decoded = ui::decodeImage(tools::encodeAnswerSheet(photo, tools::SheetFormat::jpeg, 90, false));
        ASSERT_TRUE(decoded);

        const auto found = SheetFinder::find(*decoded);
        ASSERT_TRUE(found);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(found->points[i].x, c.at[i].x, 20);
            EXPECT_NEAR(found->points[i].y, c.at[i].y, 20);
        }
        const ui::Rgba8Image page = SheetFinder::page(*decoded);
        EXPECT_GT(page.height, page.width);
        EXPECT_TRUE(OMRImageAnalyzer::isAnswerSheet(page, 20)) << "the straightened sheet is known for one";
        EXPECT_EQ(OMRImageAnalyzer::detect(page, 20), expected);
        // Read where it lies, unstraightened, the same marks are not found, nor a sheet.
        EXPECT_NE(OMRImageAnalyzer::detect(*decoded, 20), expected);
        EXPECT_FALSE(OMRImageAnalyzer::isAnswerSheet(*decoded, 20));
    }
}

// A picture with no sheet in it, and a scan already cropped to the sheet, are pages as given: the
// cropped sheet is known for one and still reads all its marks.
TEST(AnswerSheetPhoto, NoSheetFoundLeavesThePictureAsGiven) {
    auto marks = tools::parseAnswers(kMarks);
    ASSERT_TRUE(marks);
    const ui::Rgba8Image scan = tools::drawAnswerSheet({.questionCount = 20, .answers = *marks, .width = 900});
    EXPECT_FALSE(SheetFinder::find(scan));
    const ui::Rgba8Image page = SheetFinder::page(scan);
    EXPECT_EQ(page.bytes, scan.bytes);
    EXPECT_TRUE(OMRImageAnalyzer::isAnswerSheet(page, 20));
    EXPECT_EQ(OMRImageAnalyzer::detect(page, 20), expectedOf(*marks));

    const ui::Rgba8Image empty = table(1280, 720, false);
    EXPECT_FALSE(SheetFinder::find(empty));
    EXPECT_FALSE(SheetFinder::find(ui::Rgba8Image{}));
}

namespace {
// A picture of one colour.
ui::Rgba8Image plain(int width, int height, std::uint8_t grey) {
    ui::Rgba8Image out = ui::Rgba8Image::filled(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) std::fill_n(out.pixel(x, y), 3, grey);
    return out;
}
}  // namespace

// Answer sheets of every size the exams use, marked or blank, printed small or large, through a
// camera's JPEG, are known for sheets of their question count; pictures without one are not, even
// those whose bubble places hold marks by chance (the reader would find answers in them).
TEST(AnswerSheetPhoto, OnlyAnAnswerSheetIsKnownForOne) {
    auto marks = tools::parseAnswers(kMarks);
    ASSERT_TRUE(marks);
    const auto jpeg = [](const ui::Rgba8Image& image) {
        auto decoded = ui::decodeImage(tools::encodeAnswerSheet(image, tools::SheetFormat::jpeg, 80, false));
        EXPECT_TRUE(decoded);
        return decoded ? *decoded : ui::Rgba8Image{};
    };
    for (int count : {1, 5, 10, 20, 30, 60}) {
        for (int width : {400, 1200}) {
            SCOPED_TRACE(std::to_string(count) + " questions, " + std::to_string(width) + " wide");
            EXPECT_TRUE(OMRImageAnalyzer::isAnswerSheet(jpeg(tools::drawAnswerSheet({.questionCount = count, .answers = {}, .width = width})), count));
            EXPECT_TRUE(OMRImageAnalyzer::isAnswerSheet(
                jpeg(tools::drawAnswerSheet({.questionCount = count, .answers = *marks, .width = width})), count));
        }
    }

    struct Case {
        const char* name;
        ui::Rgba8Image picture;
        int questions;
    };
    const Case cases[] = {
        {"a blank white page", plain(1200, 1600, 255), 15},
        {"a grey rectangle", plain(900, 700, 128), 15},
        {"a black page", plain(800, 1131, 0), 10},
        {"a table", table(1280, 720, false), 10},
        {"a light desk", table(1200, 1600, true), 10},
        {"a sheet of 20 questions read for 10", tools::drawAnswerSheet({.questionCount = 20, .answers = *marks, .width = 800}), 10},
        {"a sheet turned upside down", ui::orientedUpright(tools::drawAnswerSheet({.questionCount = 10, .answers = {}, .width = 800}), 3), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(OMRImageAnalyzer::isAnswerSheet(c.picture, c.questions));
        EXPECT_FALSE(OMRImageAnalyzer::isAnswerSheet(jpeg(c.picture), c.questions));
    }
    EXPECT_FALSE(OMRImageAnalyzer::isAnswerSheet(ui::Rgba8Image{}, 10));
    EXPECT_FALSE(OMRImageAnalyzer::isAnswerSheet(tools::drawAnswerSheet({.questionCount = 10, .answers = {}}), 0));
}
