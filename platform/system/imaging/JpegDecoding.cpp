#include "system/imaging/JpegDecoding.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "system/imaging/DecodeBudget.h"
#include "system/imaging/PhotoMetadata.h"

namespace velmarin::ui {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the
// decoding call, which then gives the decoder's message as the reason.
struct ErrorJump {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
    char message[JMSG_LENGTH_MAX] = {};
    const char* code = "decode";
    bool cutShort = false;
};

// The decoder reports its progress for every row of blocks it reads; from here the decode is ended
// like a fatal error when no one waits for it any longer or the file has more scans than the cap.
struct Progress {
    jpeg_progress_mgr manager{};
    ErrorJump* jump = nullptr;
    const std::function<bool()>* cancelled = nullptr;
};

void onProgress(j_common_ptr common) {
    auto* progress = reinterpret_cast<Progress*>(common->progress);
    auto* decoder = reinterpret_cast<j_decompress_ptr>(common);
    ErrorJump& jump = *progress->jump;
    if (*progress->cancelled && (*progress->cancelled)()) {
        jump.code = "cancelled";
        std::snprintf(jump.message, sizeof jump.message, "the decode was cancelled");
        std::longjmp(jump.back, 1);
    }
    if (decoder->input_scan_number > kMaxJpegScans) {
        std::snprintf(jump.message, sizeof jump.message, "more than %d scans", kMaxJpegScans);
        std::longjmp(jump.back, 1);
    }
}

[[noreturn]] void jumpBack(j_common_ptr decoder) {
    auto* jump = reinterpret_cast<ErrorJump*>(decoder->err);
    decoder->err->format_message(decoder, jump->message);
    // Past the memory it may use the decoder would spill to a backing store, which it has none of.
    if (decoder->err->msg_code == JERR_NO_BACKING_STORE) {
        jump->code = "pixels";
        std::snprintf(jump->message, sizeof jump->message, "the decoder's buffers would pass %llu MiB",
                      static_cast<unsigned long long>(kMaxDecodedBytes >> 20));
    }
    std::longjmp(jump->back, 1);
}

// Warnings are not printed. Data that ends before the picture does (a file cut short, a segment ended
// early) leaves rows the decoder makes up, so the file is refused; stray bytes between segments, which
// some cameras write, are passed over as the decoder passes over them.
void noteWarning(j_common_ptr decoder, int level) {
    if (level >= 0) return;  // trace messages
    const int code = decoder->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) reinterpret_cast<ErrorJump*>(decoder->err)->cutShort = true;
}

// The largest denominator of 1/2, 1/4, 1/8 whose reduced width, rounded up as the decoder rounds it,
// is still at least `minimum`.
unsigned reductionFor(unsigned width, int minimum) {
    if (minimum <= 0) return 1;
    unsigned denominator = 1;
    for (unsigned d = 2; d <= 8; d *= 2)
        if ((width + d - 1) / d >= static_cast<unsigned>(minimum)) denominator = d;
    return denominator;
}

}  // namespace

Expected<Rgba8Image> decodeJpegPage(std::span<const std::uint8_t> bytes, const JpegRequest& request) {
    const int orientation = request.orientation, minimumWidth = request.minimumWidth;
    jpeg_decompress_struct decoder{};
    ErrorJump jump;
    decoder.err = jpeg_std_error(&jump.manager);
    jump.manager.error_exit = jumpBack;
    jump.manager.emit_message = noteWarning;
    Progress progress;
    progress.manager.progress_monitor = onProgress;
    progress.jump = &jump;
    progress.cancelled = &request.cancelled;
    // Declared before the jump point: nothing after it is left half-made when the decoder jumps back.
    std::vector<std::uint8_t> pixels;
    if (setjmp(jump.back)) {
        jpeg_destroy_decompress(&decoder);
        if (std::string_view(jump.code) != "decode") return fail(jump.code, jump.message);
        return fail("decode", std::string("unreadable JPEG: ") + jump.message);
    }
    jpeg_create_decompress(&decoder);
    decoder.progress = &progress.manager;
    jpeg_mem_src(&decoder, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&decoder, TRUE);
    const unsigned width = decoder.image_width, height = decoder.image_height;
    if (auto sides = withinDecodeBudget(width, height, 0); !sides && sides.error().code == "dimensions") {
        jpeg_destroy_decompress(&decoder);
        return tl::unexpected(sides.error());
    }
    // Orientations 5 to 8 store the picture turned a quarter: its upright width is the stored height.
    const bool quarterTurn = orientation >= 5 && orientation <= 8;
    decoder.scale_num = 1;
    decoder.scale_denom = reductionFor(quarterTurn ? height : width, minimumWidth);
    decoder.out_color_space = JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&decoder);
    if (auto budget = withinDecodeBudget(decoder.output_width, decoder.output_height, 4); !budget) {
        jpeg_destroy_decompress(&decoder);
        return tl::unexpected(budget.error());
    }
    // The decoder's own buffers within the same budget: a progressive file keeps every block of the
    // whole picture until its last scan, and asking for more than this fails the decode.
    decoder.mem->max_memory_to_use = static_cast<long>(kMaxDecodedBytes);
    jpeg_start_decompress(&decoder);
    const std::size_t stride = 4u * decoder.output_width;
    pixels.resize(stride * decoder.output_height);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = pixels.data() + stride * decoder.output_scanline;
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    const bool cutShort = jump.cutShort;
    const int outWidth = static_cast<int>(decoder.output_width), outHeight = static_cast<int>(decoder.output_height);
    jpeg_destroy_decompress(&decoder);
    if (cutShort) return fail("decode", "a JPEG cut short or damaged");
    return uprightPage(pixels.data(), outWidth, outHeight, orientation);
}

}  // namespace velmarin::ui
