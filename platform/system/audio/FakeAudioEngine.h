#pragma once
// FakeAudioEngine: an engine for tests and benchmarks that captures nothing: the test feeds it buffers
// (generated ones: a constant level, a tone, silence) and each goes to the tap on the thread that feeds
// it, as the capture thread would. It can be told to fail its start, and records what was done to it.
// Every engine a FakeAudioEngine::Factory makes is kept (as a shared Control) so a test can reach the
// engine of the running take.
// Thread safety: feed() and endInput() from any thread; the rest on the main actor.

#include <memory>
#include <mutex>
#include <vector>

#include "system/audio/AudioEngine.h"

namespace velmarin::platform::audio {

class FakeAudioEngine final : public AudioEngine {
public:
    // What a test sees and steers of one engine; it outlives the engine.
    struct Control {
        bool failStart = false;
        AudioFormat format{};
        // Guarded by mutex.
        mutable std::mutex mutex;
        TapBlock tap;
        std::uint32_t tapBufferSize = 0;
        int tapBus = -1;
        std::function<void()> inputEnded;
        bool prepared = false;
        bool running = false;
        bool stopped = false;
        bool tapRemoved = false;
        bool dropped = false;

        // Hands the buffer to the tap, if one is installed and the engine runs; whether it was taken.
        bool feed(const SharedAudioBuffer& buffer);
        // The capture ends on its own (as a page that goes away).
        void endInput();
        bool hasTap() const;
    };

    explicit FakeAudioEngine(std::shared_ptr<Control> control = std::make_shared<Control>());
    ~FakeAudioEngine() override;

    AudioInputNode& inputNode() override;
    void prepare() override;
    runtime::Task<Expected<void>> start() override;
    void stop() override;
    void setInputEndedHandler(std::function<void()> handler) override;

    const std::shared_ptr<Control>& control() const { return control_; }

    // Generated buffers, mono at 48 kHz.
    static SharedAudioBuffer constant(float value, std::uint32_t frames = 1024);
    static SharedAudioBuffer tone(float amplitude, double frequency, std::uint32_t frames = 1024);
    static SharedAudioBuffer silence(std::uint32_t frames = 1024) { return constant(0, frames); }

    // Makes engines and keeps their controls; failStart applies to the engines made after it is set.
    struct Factory {
        bool failStart = false;
        std::vector<std::shared_ptr<Control>> made;
        std::unique_ptr<AudioEngine> make();
        // The control of the latest engine; null before any.
        std::shared_ptr<Control> latest() const { return made.empty() ? nullptr : made.back(); }
    };

private:
    class Node;
    std::shared_ptr<Control> control_;
    std::unique_ptr<Node> node_;
};

}  // namespace velmarin::platform::audio
