// Pictures that ask for more work than their header allows: a PNG whose few kilobytes inflate to a
// gigabyte, a progressive JPEG that repeats one scan thousands of times. Both are refused as damaged,
// quickly and without the memory they ask for; a decode no one waits for any longer stops within a
// moment of being cancelled.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "TempFolder.h"
#include "ZeroPng.h"
#include "runtime/ProgramEnding.h"
#include "system/AtomicFile.h"
#include "system/imaging/ImageLoading.h"

using namespace velmarin;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using velmarin::testing::pngOfZeros;

namespace {

struct JpegFailure {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
};

// A progressive JPEG (or, with `progressive` false, a baseline one) of noise (so every scan has work)
// or of one grey, `w` × `h`, written by libjpeg-turbo.
Bytes progressiveJpeg(int w, int h, bool noisy = true, bool progressive = true) {
    jpeg_compress_struct encoder{};
    JpegFailure failure;
    encoder.err = jpeg_std_error(&failure.manager);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(w);
    encoder.image_height = static_cast<JDIMENSION>(h);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    if (progressive) jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    std::mt19937 noise(7);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    while (encoder.next_scanline < encoder.image_height) {
        for (auto& value : row) value = noisy ? static_cast<std::uint8_t>(noise()) : 90;
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The file with one of its scans (its SOS segment and data, up to the next marker; -1: the last)
// repeated `times` more, right after it.
Bytes withScanRepeated(const Bytes& jpeg, int scan, int times) {
    std::vector<std::size_t> scans;
    for (std::size_t at = 2; at + 1 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) scans.push_back(at);
    const std::size_t start = scans.at(scan < 0 ? scans.size() - 1 : static_cast<std::size_t>(scan));
    std::size_t end = start + 2 + ((std::size_t{jpeg[start + 2]} << 8) | jpeg[start + 3]);
    while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0x00 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7))) ++end;
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<long>(end));
    for (int i = 0; i < times; ++i) out.insert(out.end(), jpeg.begin() + static_cast<long>(start), jpeg.begin() + static_cast<long>(end));
    out.insert(out.end(), jpeg.begin() + static_cast<long>(end), jpeg.end());
    return out;
}

long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// 64 × 64 pixels take 16,448 bytes inflated; the file's image data inflates to 256 MiB. The decoder
// stops counting just past the header's size: no buffer of the bomb's size is ever made, and the
// refusal comes in a fraction of what inflating it all would take. Card pictures are refused too.
TEST(ImageBombs, APngInflatingPastItsHeaderIsRefusedWithoutItsMemory) {
    const Bytes bomb = pngOfZeros(64, 64, 256ull << 20);
    ASSERT_LT(bomb.size(), 2u << 20);
    const long before = peakMemoryKiB();
    const auto start = Clock::now();
    const auto page = ui::decodeImage(bomb);
    const auto took = Clock::now() - start;
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code, "decode") << page.error().message;
    EXPECT_LT(took, 1s);
    EXPECT_LT(peakMemoryKiB() - before, 64 * 1024) << "KiB more at the peak";

    velmarin::testing::TempFolder folder;
    ASSERT_TRUE(platform::writeFileAtomically(folder / "bomb.png", std::string(bomb.begin(), bomb.end())));
    EXPECT_FALSE(ui::loadImageFile(folder / "bomb.png"));

    // The same header with exactly its rows (a filter byte and 256 bytes each) still decodes.
    const auto exact = ui::decodeImage(pngOfZeros(64, 64, 64 * (1 + 64 * 4)));
    ASSERT_TRUE(exact) << exact.error().message;
    EXPECT_EQ(exact->width, 64);
}

// A whole, well-made PNG of 8192 × 8192 pixels of 16-bit samples: half a gigabyte of image data, which
// the decoder would hold two and three times over in one pass no cancellation can stop. It is refused
// from its header, before any of that memory is taken.
TEST(ImageBombs, APngPastTheDecodeBudgetIsRefusedFromItsHeader) {
    const Bytes wide = pngOfZeros(8192, 8192, 8192ull * (1 + 8192 * 8), 16);
    const long before = peakMemoryKiB();
    const auto page = ui::decodeImage(wide, 0, [] { return false; });
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code, "pixels") << page.error().message;
    EXPECT_LT(peakMemoryKiB() - before, 64 * 1024) << "KiB more at the peak";

    velmarin::testing::TempFolder folder;
    ASSERT_TRUE(platform::writeFileAtomically(folder / "wide.png", std::string(wide.begin(), wide.end())));
    EXPECT_FALSE(ui::loadImageFile(folder / "wide.png"));
    EXPECT_LT(peakMemoryKiB() - before, 64 * 1024) << "KiB more at the peak";
}

// A progressive JPEG is read whole before its first row comes out: the decoder keeps every block of the
// picture, at full size whatever the size asked for. 8192 × 4800 keeps 112 MiB of blocks, past the
// budget: refused as soon as the decoder sizes its buffers, though the page asked for is 1024 wide.
TEST(ImageBombs, AProgressiveJpegWhoseBlocksPassTheBudgetIsRefused) {
    const Bytes large = progressiveJpeg(8192, 4800, false);
    const long before = peakMemoryKiB();
    const auto page = ui::decodeImage(large, 1024);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code, "pixels") << page.error().message;
    EXPECT_LT(peakMemoryKiB() - before, 48 * 1024) << "KiB more at the peak";
    // The same picture's size as a baseline file is read a row of blocks at a time: within the budget.
    EXPECT_TRUE(ui::decodeImage(progressiveJpeg(8192, 4800, false, false), 1024));
}

// A progressive JPEG is a handful of scans; this one repeats its last scan 3,000 times. It is refused
// by its segments, long before the thousands are decoded, by either reader.
TEST(ImageBombs, AJpegRepeatingAScanThousandsOfTimesIsRefusedAtTheCap) {
    const Bytes normal = progressiveJpeg(256, 256);
    const auto decoded = ui::decodeImage(normal);
    ASSERT_TRUE(decoded) << decoded.error().message;

    const Bytes bomb = withScanRepeated(normal, -1, 3000);
    const auto start = Clock::now();
    const auto page = ui::decodeImage(bomb);
    const auto took = Clock::now() - start;
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code, "decode");
    EXPECT_NE(page.error().message.find("scans"), std::string::npos) << page.error().message;
    EXPECT_LT(took, 2s);
    // Within the cap, repeated scans are the decoder's to judge: the file is read.
    EXPECT_TRUE(ui::decodeImage(withScanRepeated(normal, -1, ui::kMaxJpegScans / 2)));

    // The card-picture loader reads JPEGs with another decoder, under the same cap: a file repeating its
    // first scan of detail (which that decoder reads again and again, unlike a repeated refinement) is
    // read within the cap and refused just past it.
    velmarin::testing::TempFolder folder;
    auto file = [&](const char* name, const Bytes& bytes) {
        EXPECT_TRUE(platform::writeFileAtomically(folder / name, std::string(bytes.begin(), bytes.end())));
        return folder / name;
    };
    EXPECT_TRUE(ui::loadImageFile(file("normal.jpg", withScanRepeated(normal, 1, ui::kMaxJpegScans / 2))));
    EXPECT_FALSE(ui::loadImageFile(file("bomb.jpg", withScanRepeated(normal, 1, ui::kMaxJpegScans))));
}

// When the program ends no one waits for a decode any more: a photo decoded then stops with "cancelled",
// a JPEG at its next row of blocks, a PNG at its next stage. The ending is the whole process's, so the
// case runs in a process of its own.
TEST(ImageBombs, ADecodeStopsWhenTheProgramEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes jpeg = progressiveJpeg(1024, 1024);
    const Bytes png = pngOfZeros(256, 256, 256ull * (1 + 256 * 4));
    ASSERT_TRUE(ui::decodeImage(jpeg));
    ASSERT_TRUE(ui::decodeImage(png));
    EXPECT_EXIT(
        {
            velmarin::runtime::programEnding().cancel();
            const auto fromJpeg = ui::decodeImage(jpeg);
            const auto fromPng = ui::decodeImage(png, 0, [] { return false; });
            const bool jpegStopped = !fromJpeg && fromJpeg.error().code == "cancelled";
            const bool pngStopped = !fromPng && fromPng.error().code == "cancelled";
            std::_Exit(jpegStopped && pngStopped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A decode is asked as it goes whether anyone still waits for it (every row of blocks, every 64 KiB
// inflated); at the first "no" it stops with "cancelled", without another step.
TEST(ImageBombs, ACancelledDecodeStopsAtTheNextStep) {
    const Bytes photo = progressiveJpeg(1024, 1024);
    int asks = 0;
    Clock::time_point cancelledAt{};
    const auto page = ui::decodeImage(photo, 0, [&] {
        if (++asks < 20) return false;
        if (asks == 20) cancelledAt = Clock::now();
        return true;
    });
    ASSERT_FALSE(page) << "the decode ended before it was cancelled";
    EXPECT_EQ(page.error().code, "cancelled");
    EXPECT_EQ(asks, 20);
    EXPECT_LT(Clock::now() - cancelledAt, 1s);

    const auto png = ui::decodeImage(pngOfZeros(4096, 4096, 4096ull * (1 + 4096 * 4)), 0, [] { return true; });
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().code, "cancelled");
}
