#pragma once
// SpeechWorkers: the threads that run speech work apart from whoever asked for it (a recognition task's
// body, a speech model's load), counted process-wide. Such a thread is not joined by its owner: a
// decoding or a load stops only at the engine's next step, seconds away on a large model, and nobody on
// the main actor may wait that long. So the program waits for them instead before it ends (awaitAll):
// the engine's libraries keep state that exit() tears down, and a step running on meanwhile crashes.
// Every program that can start speech work does so (the program, the microphone's stage, each test).
//
// A worker counts from start() (so a wait right after it sees it) until its work has returned and what
// the work captured has been freed.
//
// Thread safety: any thread.

#include <chrono>
#include <functional>

namespace velmarin::platform::speech {

class SpeechWorkers {
public:
    // Runs `work` on a thread of its own, counted until it has ended. Throws std::system_error, counting
    // nothing, when no thread can be started.
    static void start(std::function<void()> work);
    // Waits until no worker works, at most `bound`; true when none does.
    static bool awaitAll(std::chrono::milliseconds bound);
};

}  // namespace velmarin::platform::speech
