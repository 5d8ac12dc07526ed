/*
 * Builds a PNG by deflating a given count of zero bytes in megabyte slices from one reused buffer,
 * then framing the result in header, data and end chunks, each with its length and CRC. The
 * header's width and height are written independently of the inflated size, so the data can be
 * made to inflate past what the header implies.
 */
#include "ZeroPng.h"

#include <zlib.h>

#include <algorithm>

namespace velmarin::testing {
namespace {

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Writes most significant byte first, so 0x00000100 becomes 0, 0, 1, 0.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    // The CRC covers the type and data bytes but not the length.
    putBigEndian(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::vector<std::uint8_t> pngOfZeros(std::uint32_t w, std::uint32_t h, std::uint64_t inflated, std::uint8_t depth) {
    z_stream stream{};
    deflateInit(&stream, 1);
    // The same zero buffer is fed repeatedly, so memory stays fixed however large inflated is.
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    std::vector<std::uint8_t> data, buffer(1 << 16);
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
            // Z_FINISH goes only with the last slice; when inflated is 0 the first pass finishes
            // at once with an empty stream.
            status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            data.insert(data.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (left == 0 && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian(header, w);
    putBigEndian(header, h);
    header.insert(header.end(), {depth, 6, 0, 0, 0});
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", data);
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace velmarin::testing
