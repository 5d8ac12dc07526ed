#pragma once
// AudioPCMBuffer: one buffer of captured audio as a tap hands it over: its format, how many frames it
// holds and, for a floating-point format, one run of samples per channel. A buffer in another format
// (integers) carries no float channel data; readers then leave it alone.
// Invariant (of buffers the engines make): every channel holds exactly frameLength samples.
// Thread safety: a value; taps receive it shared and read-only, so any thread may read it.

#include <cstdint>
#include <memory>
#include <vector>

namespace velmarin::platform::audio {

struct AudioFormat {
    double sampleRate = 48'000;
    std::uint32_t channelCount = 1;
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

struct AudioPCMBuffer {
    AudioFormat format;
    std::uint32_t frameLength = 0;
    // Empty when the format is not floating point; else channelCount runs of frameLength samples.
    std::vector<std::vector<float>> floatChannelData;

    // A mono buffer of the samples given.
    static std::shared_ptr<const AudioPCMBuffer> mono(std::vector<float> samples, double sampleRate = 48'000);
};

using SharedAudioBuffer = std::shared_ptr<const AudioPCMBuffer>;

}  // namespace velmarin::platform::audio
