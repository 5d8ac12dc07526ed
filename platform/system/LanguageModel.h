#pragma once
// LanguageModel: the system's on-device language model as the explanation service uses it: the default
// model's availability (available, or unavailable for a reason), and sessions built on it with fixed
// instructions that stream a response to a prompt. Each snapshot of a streamed response is the whole
// text generated so far, not the newest piece.
// Linux has no system language model: SystemLanguageModel::defaultModel() reports itself unavailable
// because the device is not eligible, and its sessions fail. FakeLanguageModel stands in for a working
// model in tests: it streams the snapshots it is given, or fails.
// Thread safety: availability from any thread; a session is used by one thread at a time, and
// respond() blocks that thread until the response has ended.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "system/Error.h"

namespace velmarin::platform {

struct LanguageModelAvailability {
    enum class Reason { deviceNotEligible, appleIntelligenceNotEnabled, modelNotReady, other };
    bool available = false;
    Reason reason = Reason::other;  // meaningful only when not available

    static LanguageModelAvailability ready() { return {true, Reason::other}; }
    static LanguageModelAvailability unavailable(Reason reason) { return {false, reason}; }
};

class LanguageModelSession {
public:
    using SnapshotHandler = std::function<void(const std::string& textSoFar)>;
    virtual ~LanguageModelSession() = default;
    // Streams the response with default generation options; answers the error when generation fails.
    virtual Expected<void> respond(const std::string& prompt, const SnapshotHandler& onSnapshot) = 0;
};

class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    virtual LanguageModelAvailability availability() const = 0;
    // A session with no tools and the given instructions.
    virtual std::unique_ptr<LanguageModelSession> makeSession(const std::string& instructions) = 0;
};

class SystemLanguageModel {
public:
    // Whether this system offers the language-model framework at all (an operating system new enough).
    static bool frameworkAvailable();
    static std::shared_ptr<LanguageModel> defaultModel();
};

class FakeLanguageModel final : public LanguageModel {
public:
    struct Call {
        std::string instructions;
        std::string prompt;
    };

    LanguageModelAvailability availability() const override;
    std::unique_ptr<LanguageModelSession> makeSession(const std::string& instructions) override;

    void setAvailability(LanguageModelAvailability availability);
    // The snapshots the next responses stream, and the error they end with (none: they end normally).
    void setResponse(std::vector<std::string> snapshots, std::optional<Error> failure = std::nullopt);
    std::vector<Call> calls() const;

private:
    friend class FakeLanguageModelSession;
    mutable std::mutex mutex_;
    LanguageModelAvailability availability_ = LanguageModelAvailability::ready();
    std::vector<std::string> snapshots_;
    std::optional<Error> failure_;
    std::vector<Call> calls_;
};

}  // namespace velmarin::platform
