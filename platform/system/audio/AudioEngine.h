#pragma once
// AudioEngine: captures the microphone for one take. Its input node hands every captured buffer to the
// tap installed on bus 0, on the engine's capture thread (an audio thread: the block must not wait on
// the main actor); the engine runs between start() and stop(). An engine serves one take and is then
// dropped: dropping it stops it and removes its tap.
//
// start() is awaited: the capture may have to be opened elsewhere first (the page's microphone), and it
// fails when it cannot be (no capture device, refused, nobody to capture). The input can also end on
// its own while running (the page that captured went away, audio stopped arriving); the engine then
// calls the handler given to setInputEndedHandler once, on any thread, and delivers no more buffers.
//
// Thread safety: everything on the main actor, but the tap block and the input-ended handler, which
// run on the engine's threads; removeTap() and stop() return only once no tap block is running, so the
// block's captures may be released after them.

#include <cstdint>
#include <functional>

#include "runtime/Task.h"
#include "system/Error.h"
#include "system/audio/AudioPCMBuffer.h"

namespace velmarin::platform::audio {

using TapBlock = std::function<void(const SharedAudioBuffer& buffer)>;

class AudioInputNode {
public:
    virtual ~AudioInputNode() = default;
    // The format the node's bus delivers (the capture's sample rate, mono).
    virtual AudioFormat outputFormat(int bus) const = 0;
    // One tap per bus; a second replaces the first. bufferSize is the frames a buffer should hold.
    virtual void installTap(int bus, std::uint32_t bufferSize, AudioFormat format, TapBlock block) = 0;
    virtual void removeTap(int bus) = 0;
};

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual AudioInputNode& inputNode() = 0;
    virtual void prepare() = 0;
    virtual runtime::Task<Expected<void>> start() = 0;
    virtual void stop() = 0;
    virtual void setInputEndedHandler(std::function<void()> handler) = 0;
};

}  // namespace velmarin::platform::audio
