/*
 * Checks a PNG before it is decoded. It walks the chunks that follow the signature and verifies
 * the CRC of each critical chunk. From IHDR it works out the exact number of bytes the pixel
 * stream may inflate to. Each IDAT's data goes, in file order, to one Counter, which inflates into
 * a reusable 64 KiB scratch buffer and fails once zlib's running output passes that limit. A limit
 * exists only when IHDR comes before the first IDAT; without one the check passes. The walk stops
 * at IEND, at a chunk that runs past the end, or at the end of the bytes, and a stream still
 * unfinished there is not an error here.
 */
#include "system/imaging/PngInflation.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace velmarin::ui {
namespace {

// Reads four bytes as an unsigned big-endian number, the byte order of every PNG length, header
// field and checksum; the caller makes sure the four bytes are there.
std::uint32_t bigEndian(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The bytes the pixels of a `width` × `height` picture take once inflated, filter bytes included;
// none for a colour type the format does not define (the decoder refuses it).
std::optional<std::uint64_t> inflatedSize(std::uint64_t width, std::uint64_t height, int depth, int colour, bool interlaced) {
    // PNG colour types 0 (grey), 2 (RGB), 3 (palette index), 4 (grey with alpha) and 6 (RGBA)
    // carry 1, 3, 1, 2 and 4 samples per pixel.
    int channels = 0;
    switch (colour) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 3: channels = 1; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: return std::nullopt;
    }
    // Each row takes ceil(columns × channels × depth / 8) bytes plus one filter byte, and an empty
    // sub-grid takes nothing. For example, 64 × 64 RGBA at depth 8 gives (64 × 32 + 7) / 8 = 256
    // bytes plus 1, so 257 × 64 = 16448 bytes.
    const auto rows = [&](std::uint64_t columns, std::uint64_t count) {
        if (columns == 0 || count == 0) return std::uint64_t{0};
        return count * (1 + (columns * static_cast<std::uint64_t>(channels * depth) + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    // Adam7: seven passes over sub-grids, each row with its own filter byte.
    constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& [x, y, dx, dy] : passes) {
        // Each pass starts at (x, y) and steps by (dx, dy), so it covers ceil((width − x) / dx)
        // columns when the picture is wider than x. A 1 × 1 picture has pixels only in the first
        // pass, so it adds up to a single row of 2 or more bytes.
        const std::uint64_t columns = width > static_cast<std::uint64_t>(x) ? (width - x + dx - 1) / dx : 0;
        const std::uint64_t count = height > static_cast<std::uint64_t>(y) ? (height - y + dy - 1) / dy : 0;
        total += rows(columns, count);
    }
    return total;
}

// Inflates the concatenated image data, discarding what comes out, until it ends or passes `limit`.
class Counter {
public:
    // Negative window bits make zlib expect raw deflate, with no header or trailer. ready_ records
    // whether setup worked, so that only an initialised stream is ended and feed answers "no
    // inflater" otherwise.
    explicit Counter(bool rawDeflate) { ready_ = inflateInit2(&stream_, rawDeflate ? -MAX_WBITS : MAX_WBITS) == Z_OK; }
    ~Counter() {
        if (ready_) inflateEnd(&stream_);
    }
    // The z_stream holds zlib's internal state for this object alone, so a copy would end that
    // state twice.
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    // The same stream is fed the data of every IDAT in turn, because zlib keeps its state between
    // calls, so a deflate stream split at any byte across chunks carries on. Output lands in
    // scratch_ and is overwritten each turn; only the running total counts. Once the stream has
    // ended, later chunks are ignored.
    Expected<void> feed(std::span<const std::uint8_t> data, std::uint64_t limit, const std::function<bool()>& cancelled) {
        if (!ready_) return fail("decode", "no inflater");
        if (ended_) return {};
        // zlib's input pointer is non-const in its interface, but inflate only reads through it.
        stream_.next_in = const_cast<Bytef*>(data.data());
        stream_.avail_in = static_cast<uInt>(data.size());
        while (stream_.avail_in > 0) {
            // Cancellation is asked before each step, and a step produces at most one scratch
            // buffer of output.
            if (cancelled && cancelled()) return fail("cancelled", "the decode was cancelled");
            stream_.next_out = scratch_.data();
            stream_.avail_out = static_cast<uInt>(scratch_.size());
            const int status = inflate(&stream_, Z_NO_FLUSH);
            // total_out counts every byte since the stream was set up, across all chunks. The
            // check runs after each step, so at most 64 KiB more than the limit is produced before
            // the refusal. A header allowing 16448 bytes is refused after the first step of a
            // stream that fills the buffer.
            if (stream_.total_out > limit)
                return fail("decode", "image data inflating past the " + std::to_string(limit) + " bytes its header allows");
            // A complete stream ends the count; any bytes after it in this chunk or in later IDATs
            // are not inflated.
            if (status == Z_STREAM_END) {
                ended_ = true;
                return {};
            }
            // With output room available, Z_BUF_ERROR and no input left means zlib is waiting for
            // the next chunk's bytes, which is not damage.
            if (status == Z_BUF_ERROR && stream_.avail_in == 0) return {};
            // Every other status (a data error, a dictionary request, lack of memory) is reported
            // as damaged data.
            if (status != Z_OK) return fail("decode", "damaged image data");
        }
        return {};
    }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    std::array<Bytef, 64 * 1024> scratch_{};
};

}  // namespace

Expected<void> checkPngInflation(std::span<const std::uint8_t> bytes, const std::function<bool()>& cancelled) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Bytes without the PNG signature pass unchecked; the decoder refuses them itself.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return {};
    std::optional<std::uint64_t> limit;
    std::optional<Counter> counter;
    bool rawDeflate = false;  // Apple's CgBI variant, which stb_image reads, drops the zlib header
    // A chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, so it needs 12 bytes
    // besides its data.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes.data() + at);
        // The comparison is written as a subtraction, so that adding the length to the offset
        // cannot overflow. A chunk running past the end stops the walk without an error.
        if (length > bytes.size() - at - 12) break;
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        const std::span<const std::uint8_t> data = bytes.subspan(at + 8, length);
        // A critical chunk (its type's first letter upper case) must be whole: its checksum covers its type and data.
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        if (critical && crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4)) != bigEndian(bytes.data() + at + 8 + length))
            return fail("decode", "the " + std::string(type) + " chunk fails its checksum");
        if (type == "CgBI") rawDeflate = true;
        if (type == "IHDR" && length >= 13)
            limit = inflatedSize(bigEndian(data.data()), bigEndian(data.data() + 4), data[8], data[9], data[12] != 0);
        if (type == "IDAT") {
            // Image data with no usable limit before it cannot be measured, so the check passes
            // and leaves the decision to the decoder.
            if (!limit) return {};
            // A single Counter serves every IDAT, and its raw-deflate choice is fixed here, so a
            // CgBI chunk counts only if it comes before the first IDAT.
            if (!counter) counter.emplace(rawDeflate);
            if (auto fed = counter->feed(data, *limit, cancelled); !fed) return fed;
        }
        // IEND's own checksum has already been checked by this point; bytes after it are ignored.
        if (type == "IEND") break;
        at += 12 + std::size_t{length};
    }
    return {};
}

}  // namespace velmarin::ui
