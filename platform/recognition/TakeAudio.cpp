/*
 * Converts captured buffers into the engine's 16 kHz stream. append() validates each buffer and
 * copies channel 0 directly at 16 kHz. At any other rate it feeds a soxr resampler that persists
 * between buffers. resample() loops until soxr has consumed the input or drained its tail.
 * finish() flushes and closes the resampler.
 */
#include "recognition/TakeAudio.h"

#include <soxr.h>

#include <cmath>

#include "recognition/WhisperModel.h"
#include "system/Log.h"

namespace velmarin::platform::recognition {

namespace {
constexpr double kTargetRate = WhisperModel::kSampleRate;
constexpr double kLowestRate = 8'000;
constexpr double kHighestRate = 384'000;
}  // namespace

TakeAudio::~TakeAudio() { closeResampler(); }

void TakeAudio::append(const audio::AudioPCMBuffer& buffer) {
    const double rate = buffer.format.sampleRate;
    if (buffer.floatChannelData.empty() || buffer.frameLength == 0 || buffer.floatChannelData[0].size() < buffer.frameLength) return;
    if (!std::isfinite(rate) || rate < kLowestRate || rate > kHighestRate) return;
    // inputRate_ starts at 0, so the first buffer also lands here. finish() first flushes the old
    // resampler's tail at the old rate.
    if (rate != inputRate_) {
        finish();
        inputRate_ = rate;
        if (rate != kTargetRate) {
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            soxr_error_t error = nullptr;
            resampler_ = soxr_create(rate, kTargetRate, 1, &error, &io, &quality, nullptr);
            if (error) {
                Log::error("speech", std::string("the resampler did not start: ") + error);
                resampler_ = nullptr;
                // inputRate_ is reset, so the next buffer tries to create the resampler again.
                inputRate_ = 0;
                return;
            }
        }
    }
    const float* input = buffer.floatChannelData[0].data();
    if (!resampler_) {
        samples_.insert(samples_.end(), input, input + buffer.frameLength);
        return;
    }
    resample(input, buffer.frameLength);
}

void TakeAudio::resample(const float* input, std::size_t frames) {
    // Null input asks for the resampler's tail.
    const std::size_t room = static_cast<std::size_t>(std::ceil(static_cast<double>(frames ? frames : 4096) * kTargetRate / inputRate_)) + 64;
    for (;;) {
        const std::size_t before = samples_.size();
        samples_.resize(before + room);
        std::size_t used = 0, made = 0;
        const soxr_error_t error = soxr_process(resampler_, input, frames, &used, samples_.data() + before, room, &made);
        // The vector is grown before the call and trimmed to what soxr actually wrote.
        samples_.resize(before + made);
        if (error) {
            Log::error("speech", std::string("the resampler failed: ") + error);
            return;
        }
        if (input) {
            // No progress at all ends the loop rather than spinning.
            if (used == 0 && made == 0) return;
            input += used;
            frames -= used;
            if (frames == 0) return;
        } else if (made < room) {
            return;
        }
    }
}

void TakeAudio::finish() {
    if (resampler_) resample(nullptr, 0);
    closeResampler();
    // Resetting the rate makes the next append start a fresh resampler even at the same rate.
    inputRate_ = 0;
}

void TakeAudio::closeResampler() {
    if (resampler_) soxr_delete(resampler_);
    resampler_ = nullptr;
}

}  // namespace velmarin::platform::recognition
