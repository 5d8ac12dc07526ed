/*
 * Checks that TakeAudio turns buffers at any capture rate into 16 kHz samples at the same pitch,
 * and passes over buffers it cannot use. Pitch is measured by counting the upward zero crossings
 * of a 440 Hz tone one second long.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "recognition/TakeAudio.h"

using namespace velmarin::platform;
using recognition::TakeAudio;

namespace {

// One second of a 440 Hz tone at `rate`, in buffers of 1024 frames.
void feedTone(TakeAudio& take, double rate) {
    // One second of frames; the last buffer is short when the rate is not a multiple of 1024, as
    // at 44100 = 43 * 1024 + 68.
    const auto frames = static_cast<std::size_t>(rate);
    for (std::size_t start = 0; start < frames; start += 1024) {
        std::vector<float> samples;
        for (std::size_t i = start; i < std::min(frames, start + 1024); ++i)
            samples.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate)));
        take.append(*audio::AudioPCMBuffer::mono(std::move(samples), rate));
    }
}

std::size_t upwardCrossings(const std::vector<float>& samples) {
    std::size_t count = 0;
    // Counts each step from negative to zero or above, once per cycle, so a one-second 440 Hz tone
    // gives about 440.
    for (std::size_t i = 1; i < samples.size(); ++i) count += samples[i - 1] < 0 && samples[i] >= 0;
    return count;
}

}  // namespace

TEST(TakeAudio, HearsEveryCaptureRateAt16kHzWithItsPitch) {
    for (double rate : {48'000.0, 44'100.0, 22'050.0, 16'000.0}) {
        TakeAudio take;
        feedTone(take, rate);
        take.finish();
        // Whatever the input rate, one second should come out as about 16000 samples, within 40.
        EXPECT_NEAR(static_cast<double>(take.samples().size()), 16'000.0, 40.0) << rate;
        EXPECT_NEAR(static_cast<double>(upwardCrossings(take.samples())), 440.0, 2.0) << rate;
    }
}

TEST(TakeAudio, KeepsGoingAcrossARateChangeAndSkipsBuffersWithoutAudio) {
    TakeAudio take;
    feedTone(take, 16'000);
    audio::AudioPCMBuffer noFloats;
    noFloats.format.sampleRate = 48'000;
    noFloats.frameLength = 1024;
    // A buffer with no float data, an empty one, one with a NaN rate and one at 1,000,000 Hz all
    // follow.
    take.append(noFloats);
    take.append(*audio::AudioPCMBuffer::mono({}, 48'000));
    take.append(*audio::AudioPCMBuffer::mono(std::vector<float>(1024, 0.1f), std::numeric_limits<double>::quiet_NaN()));
    take.append(*audio::AudioPCMBuffer::mono(std::vector<float>(1024, 0.1f), 1'000'000));
    // An exact count: none of the skipped buffers added anything.
    EXPECT_EQ(take.samples().size(), 16'000u);
    feedTone(take, 48'000);
    take.finish();
    // The 48 kHz second after the change adds about another 16000.
    EXPECT_NEAR(static_cast<double>(take.samples().size()), 32'000.0, 40.0);
}
