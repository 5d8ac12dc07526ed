/*
 * Wraps the samples in a one-channel buffer, so frameLength equals the sample count.
 */
#include "system/audio/AudioPCMBuffer.h"

namespace velmarin::platform::audio {

std::shared_ptr<const AudioPCMBuffer> AudioPCMBuffer::mono(std::vector<float> samples, double sampleRate) {
    auto buffer = std::make_shared<AudioPCMBuffer>();
    buffer->format = {.sampleRate = sampleRate, .channelCount = 1};
    buffer->frameLength = static_cast<std::uint32_t>(samples.size());
    buffer->floatChannelData.push_back(std::move(samples));
    return buffer;
}

}  // namespace velmarin::platform::audio
