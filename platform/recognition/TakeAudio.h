#pragma once
// TakeAudio: a take's audio as the speech engine hears it, 16 kHz mono, growing as buffers arrive.
// The page captures at its own rate (often 48 kHz); channel 0 of each buffer is resampled with soxr,
// keeping the resampler's state from buffer to buffer. A buffer without float data or frames, or with
// a rate that is not a plausible audio rate, adds nothing; a change of rate starts a new resampler.
// finish() adds what the resampler still holds once the audio has ended.
// Thread safety: one thread.

#include <cstddef>
#include <vector>

#include "system/audio/AudioPCMBuffer.h"

struct soxr;

namespace velmarin::platform::recognition {

class TakeAudio {
public:
    TakeAudio() = default;
    ~TakeAudio();
    TakeAudio(const TakeAudio&) = delete;
    TakeAudio& operator=(const TakeAudio&) = delete;

    void append(const audio::AudioPCMBuffer& buffer);
    void finish();
    const std::vector<float>& samples() const { return samples_; }

private:
    void resample(const float* input, std::size_t frames);
    void closeResampler();

    soxr* resampler_ = nullptr;
    double inputRate_ = 0;
    std::vector<float> samples_;
};

}  // namespace velmarin::platform::recognition
