#pragma once
// ExplainService: a short Vietnamese explanation of a card (nuance, usage, the mistakes Vietnamese
// learners make). It answers from its cache when it can; otherwise from the on-device language model,
// streaming the growing text; otherwise, while a learner is signed in (setCloud), from the study
// server. availability() tells the screen beforehand whether an explanation can be had, and if not why.
// Cache key of a card: "2|" + its itemKey. A finished explanation is cached only when it holds more
// than white space: an empty answer is shown but never remembered as the card's explanation.
// An on-device failure ends the stream with it; the server is not tried then.
// Thread safety: an actor; every member from any thread (the settings under mutex_). explain() returns
// at once; its work runs on the background pool and outlives neither the cache nor the model it holds.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ai/ExplainCache.h"
#include "ai/ExplainStream.h"
#include "api/VelmarinAPI.h"
#include "models/Card.h"
#include "system/LanguageModel.h"

namespace velmarin {

struct ExplainAvailability {
    bool ready = false;
    std::string reason;  // when not ready: the Vietnamese text shown to the learner

    static ExplainAvailability makeReady() { return {true, {}}; }
    static ExplainAvailability unavailable(std::string reason) { return {false, std::move(reason)}; }
    friend bool operator==(const ExplainAvailability&, const ExplainAvailability&) = default;
};

class ExplainService {
public:
    explicit ExplainService(std::shared_ptr<ExplainCache> cache,
                            std::shared_ptr<platform::LanguageModel> model = platform::SystemLanguageModel::defaultModel(),
                            bool frameworkAvailable = platform::SystemLanguageModel::frameworkAvailable());

    static std::string cacheKey(const std::string& itemKey) { return "2|" + itemKey; }

    // Cloud explanations need all three of api, e-mail and device identifier; any absent clears them.
    void setCloud(std::shared_ptr<const VelmarinAPI> api, const std::optional<std::string>& email,
                  const std::optional<std::string>& deviceId, const std::string& lang);
    bool cloudEnabled() const;

    void load();
    std::optional<std::string> cached(const std::string& itemKey);
    ExplainAvailability availability() const;
    ExplainStream explain(const Card& card);

private:
    struct Cloud {
        std::shared_ptr<const VelmarinAPI> api;
        std::string email;
        std::string deviceId;
        std::string lang;
    };
    bool onDeviceReady() const;

    // Constant after construction.
    const std::shared_ptr<ExplainCache> cache_;
    const std::shared_ptr<platform::LanguageModel> model_;
    const bool frameworkAvailable_;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    std::optional<Cloud> cloud_;
};

}  // namespace velmarin
