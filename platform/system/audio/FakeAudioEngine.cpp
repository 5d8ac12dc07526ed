/*
 * Gives tests an AudioEngine whose engine and input node are thin views over a shared Control,
 * which the Factory also keeps. The test drives capture through Control: feed hands a buffer to
 * the installed tap on the test's own thread, endInput fires the input-ended handler, and the
 * prepared, running, stopped and dropped flags remain readable after the engine is destroyed. The
 * tap and the flags change under Control's mutex.
 */
#include "system/audio/FakeAudioEngine.h"

#include <cmath>
#include <numbers>

namespace velmarin::platform::audio {

class FakeAudioEngine::Node final : public AudioInputNode {
public:
    explicit Node(std::shared_ptr<Control> control) : control_(std::move(control)) {}
    AudioFormat outputFormat(int) const override { return control_->format; }
    // Whichever bus is given replaces the single stored tap, and the format is ignored; tapRemoved
    // is cleared so it reflects the latest install.
    void installTap(int bus, std::uint32_t bufferSize, AudioFormat, TapBlock block) override {
        std::lock_guard lock(control_->mutex);
        control_->tap = std::move(block);
        control_->tapBus = bus;
        control_->tapBufferSize = bufferSize;
        control_->tapRemoved = false;
    }
    void removeTap(int) override {
        // Taken out under the lock, released outside it: the block's captures may end the recogniser.
        TapBlock removed;
        {
            std::lock_guard lock(control_->mutex);
            removed = std::move(control_->tap);
            control_->tap = nullptr;
            control_->tapRemoved = true;
        }
    }

private:
    std::shared_ptr<Control> control_;
};

bool FakeAudioEngine::Control::feed(const SharedAudioBuffer& buffer) {
    // Held while the block runs, as a capture thread holds its tap: removeTap waits for it.
    std::lock_guard lock(mutex);
    if (!tap || !running) return false;
    tap(buffer);
    return true;
}

// exchange clears the handler so it runs at most once, and it runs outside the lock so it may call
// back into the engine.
void FakeAudioEngine::Control::endInput() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex);
        handler = std::exchange(inputEnded, nullptr);
    }
    if (handler) handler();
}

bool FakeAudioEngine::Control::hasTap() const {
    std::lock_guard lock(mutex);
    return static_cast<bool>(tap);
}

FakeAudioEngine::FakeAudioEngine(std::shared_ptr<Control> control)
    : control_(std::move(control)), node_(std::make_unique<Node>(control_)) {}

// removeTap takes the mutex itself, so it runs before this lock; the handler is then cleared so a
// later endInput calls nothing.
FakeAudioEngine::~FakeAudioEngine() {
    node_->removeTap(0);
    std::lock_guard lock(control_->mutex);
    control_->running = false;
    control_->inputEnded = nullptr;
    control_->dropped = true;
}

AudioInputNode& FakeAudioEngine::inputNode() { return *node_; }

void FakeAudioEngine::prepare() {
    std::lock_guard lock(control_->mutex);
    control_->prepared = true;
}

runtime::Task<Expected<void>> FakeAudioEngine::start() {
    std::lock_guard lock(control_->mutex);
    if (control_->failStart) co_return fail("audio", "the capture did not start");
    control_->running = true;
    co_return Expected<void>{};
}

void FakeAudioEngine::stop() {
    std::lock_guard lock(control_->mutex);
    control_->running = false;
    control_->stopped = true;
}

void FakeAudioEngine::setInputEndedHandler(std::function<void()> handler) {
    std::lock_guard lock(control_->mutex);
    control_->inputEnded = std::move(handler);
}

SharedAudioBuffer FakeAudioEngine::constant(float value, std::uint32_t frames) {
    return AudioPCMBuffer::mono(std::vector<float>(frames, value));
}

// Sample i is amplitude times sin(2π·f·i/48000); e.g. 440 Hz repeats about every 109 samples,
// matching mono's default rate.
SharedAudioBuffer FakeAudioEngine::tone(float amplitude, double frequency, std::uint32_t frames) {
    std::vector<float> samples(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / 48'000.0));
    return AudioPCMBuffer::mono(std::move(samples));
}

// Each engine gets a Control of its own, carrying the factory's failStart, and made keeps it for
// the test.
std::unique_ptr<AudioEngine> FakeAudioEngine::Factory::make() {
    auto control = std::make_shared<Control>();
    control->failStart = failStart;
    made.push_back(control);
    return std::make_unique<FakeAudioEngine>(control);
}

}  // namespace velmarin::platform::audio
