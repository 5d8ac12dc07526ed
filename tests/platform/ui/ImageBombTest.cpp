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
#include <zlib.h>

#include "TempFolder.h"
#include "system/AtomicFile.h"
#include "ui/ImageLoading.h"

using namespace velmarin;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

void putBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(Bytes& out, const char* type, const Bytes& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBigEndian(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A w × h RGBA PNG whose image data is `inflated` zero bytes, deflated as it streams (a gigabyte of
// zeros is a megabyte of file).
Bytes pngOfZeros(std::uint32_t w, std::uint32_t h, std::uint64_t inflated) {
    z_stream stream{};
    deflateInit(&stream, 1);
    const Bytes zeros(1 << 20, 0);
    Bytes data, buffer(1 << 16);
    std::uint64_t left = inflated;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(take);
        left -= take;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            data.insert(data.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (left == 0 && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    putBigEndian(header, w);
    putBigEndian(header, h);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", data);
    putChunk(out, "IEND", {});
    return out;
}

struct JpegFailure {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
};

// A progressive JPEG of noise (so every scan has work), `w` × `h`, written by libjpeg-turbo.
Bytes progressiveJpeg(int w, int h) {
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
    jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    std::mt19937 noise(7);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    while (encoder.next_scanline < encoder.image_height) {
        for (auto& value : row) value = static_cast<std::uint8_t>(noise());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The file with its last scan (its SOS segment and data, up to the end marker) repeated `times` more.
Bytes withLastScanRepeated(const Bytes& jpeg, int times) {
    std::size_t lastScan = 0;
    for (std::size_t at = 2; at + 1 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) lastScan = at;
    const std::size_t end = jpeg.size() - 2;  // the end marker
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<long>(end));
    for (int i = 0; i < times; ++i) out.insert(out.end(), jpeg.begin() + static_cast<long>(lastScan), jpeg.begin() + static_cast<long>(end));
    out.insert(out.end(), {0xFF, 0xD9});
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

// A progressive JPEG is a handful of scans; this one repeats its last scan 3,000 times. It is refused
// once the scan past the cap begins, long before the thousands are decoded.
TEST(ImageBombs, AJpegRepeatingAScanThousandsOfTimesIsRefusedAtTheCap) {
    const Bytes normal = progressiveJpeg(256, 256);
    const auto decoded = ui::decodeImage(normal);
    ASSERT_TRUE(decoded) << decoded.error().message;

    const Bytes bomb = withLastScanRepeated(normal, 3000);
    const auto start = Clock::now();
    const auto page = ui::decodeImage(bomb);
    const auto took = Clock::now() - start;
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code, "decode");
    EXPECT_NE(page.error().message.find("scans"), std::string::npos) << page.error().message;
    EXPECT_LT(took, 2s);
    // Within the cap, repeated scans are the decoder's to judge: the file is read.
    EXPECT_TRUE(ui::decodeImage(withLastScanRepeated(normal, ui::kMaxJpegScans / 2)));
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
