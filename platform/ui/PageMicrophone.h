#pragma once
// PageMicrophone: the microphone of the browser that shows the page, as the recogniser's platform
// services: the record permission, the audio session's input check, and an audio engine whose capture
// runs in the page.
//
// The host asks and the page answers. A request (ask for the permission, or capture for one take) is
// written onto the page's root as data-mic (its number) and data-mic-kind ("ask" or "capture"), so it
// reaches every open page with the next render; the first visible page to claim it (POST
// /mic/claim?r=N, answered 200 with the kind; a page that came too late hears 204, nothing for it,
// which it expects rather than takes for an error) serves it. For "ask" the page calls getUserMedia (the browser's prompt) and answers
// /mic/answer {"granted":bool}; for "capture" it opens the microphone with echo cancellation, noise
// suppression and automatic gain off (true levels), and an AudioWorklet hands mono Float32 buffers of
// 1024 frames that the page posts in order, one at a time, to /mic/audio?r=N (binary, little-endian,
// on the page's kept-alive connection). /mic/started {"sampleRate":N} or /mic/failed {"error":"…"}
// says how opening went; /mic/ended says the capture stopped (its tracks ended, the page was hidden or
// closed). A page reports the browser's permission ("granted", "denied", "prompt" = undetermined)
// and whether it has an audio input to /mic/state whenever either changes; the last report counts.
// When a take's capture stops, the request leaves the root and the page stops its tracks; a post for
// a take that is not running is refused (409), and the page stops on that too.
//
// Bad input: a JSON body that is not exactly the object its route reads (those fields, of those types,
// nothing more), or any body where the route takes none (claim, ended), is refused (400) before the
// route acts (StrictBody); an audio post of no bytes, of a size that is not whole samples, of more than 1024
// frames, or with a sample that is not finite is refused (400) and reaches no tap; posts arrive at the
// tap through a queue of at most `queue` buffers (a full queue refuses with 503). Every route sits
// behind the page server's token and Host checks and its body cap.
//
// The engine: start() fails at once when no page is open, when no page claims the request within
// claimWait, or when the claiming page does not open its microphone within answerWait; the input ends
// (the engine's input-ended handler) when the page says so, when every page has gone, or when no audio
// arrives for `silence`. The tap runs on the thread that received the post, one buffer at a time.
//
// Thread safety: the services' calls on the main actor (timers on its clock); the routes on the HTTP
// threads; pagesOpen() from any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/Reply.h"
#include "system/audio/AudioEngine.h"
#include "system/audio/RecordPermission.h"
#include "system/speech/AudioSession.h"

namespace httplib {
class Server;
}

namespace velmarin::ui {

class PageMicrophone : public std::enable_shared_from_this<PageMicrophone> {
public:
    struct Limits {
        std::chrono::milliseconds claimWait{3'000};
        std::chrono::milliseconds answerWait{120'000};  // the learner may read the browser's prompt for a while
        std::chrono::milliseconds silence{2'000};
        std::size_t queue = 32;
    };
    static constexpr std::uint32_t kMaxFrames = 1024;

    static std::shared_ptr<PageMicrophone> create(Limits limits);
    static std::shared_ptr<PageMicrophone> create() { return create(Limits{}); }
    ~PageMicrophone();

    // The recogniser's services over this page.
    std::shared_ptr<platform::audio::RecordPermission> recordPermission();
    std::shared_ptr<platform::speech::AudioSession> audioSession();
    std::unique_ptr<platform::audio::AudioEngine> makeEngine();

    // What the page's root carries (main actor, at every render): the open request, if any.
    std::string rootAttributes() const;
    // The routes under /mic/ (the server checks token and Host first).
    void addRoutes(httplib::Server& server);
    // How many pages are open (their event streams); 0 ends a running capture and fails a pending one.
    void pagesOpen(int count);

    // The request the pages are asked to serve (0: none), for tests and benchmarks.
    std::uint64_t requested() const;

    struct Capture;
    struct Pending;

private:
    explicit PageMicrophone(Limits limits);
    class Permission;
    class Session;
    class Engine;
    struct Routes;  // the table of routes under /mic/
    friend class Engine;
    friend class Permission;

    // Main actor.
    runtime::Task<bool> ask();
    runtime::Reply<Expected<void>> beginCapture(const std::shared_ptr<Capture>& capture);
    void endCapture(const std::shared_ptr<Capture>& capture);
    void armClaimTimer(std::uint64_t id);

    // Any thread.
    void closeRequest(std::uint64_t id);
    static void nudge();  // a main-actor turn, so the page gets the new root

    Limits limits_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::shared_ptr<Pending> pending_;  // the open request
    std::uint64_t requests_ = 0;
    int pages_ = 0;
    platform::audio::RecordPermissionStatus permission_ = platform::audio::RecordPermissionStatus::undetermined;
    bool input_ = false;
};

}  // namespace velmarin::ui
