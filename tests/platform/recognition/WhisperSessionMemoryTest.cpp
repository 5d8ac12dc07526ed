// A session whose decoders' cache cannot grow: the engine then frees the session's whole decoding state
// itself. The session must neither free it again when it goes nor use it for the next take. The
// engine's buffers come from posix_memalign, which this program (and only it: the file is a test
// executable of its own) fails on cue for sizes from a given one up.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "TempFolder.h"
#include "TinyWhisperModel.h"
#include "recognition/WhisperModel.h"

namespace {
// 0: every allocation is made; else those of at least this many bytes fail.
std::atomic<std::size_t> failingFrom{0};
}  // namespace

extern "C" int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept {
    using Allocate = int (*)(void**, std::size_t, std::size_t);
    static const auto real = reinterpret_cast<Allocate>(::dlsym(RTLD_NEXT, "posix_memalign"));
    const std::size_t from = failingFrom.load();
    if (from != 0 && size >= from) return ENOMEM;
    return real(memory, alignment, size);
}

namespace velmarin::platform::recognition {
namespace {

TEST(WhisperSessionMemory, AStateTheEngineFreedIsNeitherFreedAgainNorUsed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::TempFolder folder;
            // It never ends a take, so the final pass retries at higher temperatures with five decoders,
            // whose cache is made seven times the size of the one the session started with (16 KiB).
            testing::writeTinyWhisperModel(folder / "model.bin", {.endless = true, .textContext = 64});
            auto model = WhisperModel::load(folder / "model.bin");
            if (!model) std::exit(2);
            auto session = (*model)->session();
            if (!session) std::exit(3);
            const std::vector<float> take(WhisperModel::kSampleRate, 0.1f);
            const std::atomic<bool> stop{false};
            // Nothing else the engine allocates while it decodes comes near the grown cache's 112 KiB.
            failingFrom = 64u << 10;
            auto starved = (*session)->transcribe(take, WhisperSession::Pass::final, stop);
            failingFrom = 0;
            if (starved) std::exit(4);
            // The next take has a state again: made anew, it reads the take before it is stopped.
            const std::atomic<bool> stopped{true};
            auto next = (*session)->transcribe(take, WhisperSession::Pass::partial, stopped);
            if (next || next.error().code != "cancelled") std::exit(5);
            session->reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmarin::platform::recognition
