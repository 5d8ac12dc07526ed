/*
 * Supplies the Linux default model, whose availability always reports the device as not eligible
 * and whose sessions always fail with "unavailable", plus a fake model for tests. Fake sessions
 * keep a reference to the FakeLanguageModel that made them. Under its mutex they record each call
 * and copy the configured snapshots and failure, then stream outside the lock, so a snapshot
 * handler may call back into the model without deadlocking.
 */
#include "system/LanguageModel.h"

namespace velmarin::platform {

namespace {
class UnavailableSession final : public LanguageModelSession {
public:
    Expected<void> respond(const std::string&, const SnapshotHandler&) override {
        return fail("unavailable", "this device has no on-device language model");
    }
};

class LinuxLanguageModel final : public LanguageModel {
public:
    LanguageModelAvailability availability() const override {
        return LanguageModelAvailability::unavailable(LanguageModelAvailability::Reason::deviceNotEligible);
    }
    std::unique_ptr<LanguageModelSession> makeSession(const std::string&) override {
        return std::make_unique<UnavailableSession>();
    }
};
}  // namespace

// The framework is present (the service asks it, and hears why it cannot help); the model is not.
bool SystemLanguageModel::frameworkAvailable() { return true; }

std::shared_ptr<LanguageModel> SystemLanguageModel::defaultModel() {
    // One model is shared by the whole process; a function-local static is built once, even when
    // first calls race.
    static const auto model = std::make_shared<LinuxLanguageModel>();
    return model;
}

class FakeLanguageModelSession final : public LanguageModelSession {
public:
    // The session holds a reference, not a copy, so the model must outlive every session it has
    // made.
    FakeLanguageModelSession(FakeLanguageModel& model, std::string instructions)
        : model_(model), instructions_(std::move(instructions)) {}

    Expected<void> respond(const std::string& prompt, const SnapshotHandler& onSnapshot) override {
        std::vector<std::string> snapshots;
        std::optional<Error> failure;
        {
            std::lock_guard lock(model_.mutex_);
            // The call is recorded before streaming, so it is kept even when the response then
            // fails.
            model_.calls_.push_back({instructions_, prompt});
            snapshots = model_.snapshots_;
            failure = model_.failure_;
        }
        // Every snapshot is handed over before a configured failure is returned, so a test sees
        // partial text first and the error last.
        for (const auto& snapshot : snapshots) onSnapshot(snapshot);
        if (failure) return tl::unexpected(*failure);
        return {};
    }

private:
    FakeLanguageModel& model_;
    std::string instructions_;
};

LanguageModelAvailability FakeLanguageModel::availability() const {
    std::lock_guard lock(mutex_);
    return availability_;
}

std::unique_ptr<LanguageModelSession> FakeLanguageModel::makeSession(const std::string& instructions) {
    return std::make_unique<FakeLanguageModelSession>(*this, instructions);
}

void FakeLanguageModel::setAvailability(LanguageModelAvailability availability) {
    std::lock_guard lock(mutex_);
    availability_ = availability;
}

void FakeLanguageModel::setResponse(std::vector<std::string> snapshots, std::optional<Error> failure) {
    std::lock_guard lock(mutex_);
    snapshots_ = std::move(snapshots);
    failure_ = std::move(failure);
}

std::vector<FakeLanguageModel::Call> FakeLanguageModel::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace velmarin::platform
