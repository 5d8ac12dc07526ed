/*
 * Chooses a source for a card's explanation and feeds the result into an ExplainStream. explain()
 * builds the prompt and snapshots the cloud settings and on-device readiness on the calling
 * thread. A pool task then tries the cache, the on-device model and the server in that order, and
 * the first usable source ends the stream. availability() checks the same sources in the same
 * order to tell the screen beforehand. Only cloud_ changes after construction, under mutex_.
 */
#include "ai/ExplainService.h"

#include "ai/ExplainPrompt.h"
#include "runtime/BackgroundPool.h"
#include "system/Trimming.h"

namespace velmarin {

ExplainService::ExplainService(std::shared_ptr<ExplainCache> cache, std::shared_ptr<platform::LanguageModel> model,
                               bool frameworkAvailable)
    : cache_(std::move(cache)), model_(std::move(model)), frameworkAvailable_(frameworkAvailable) {}

void ExplainService::setCloud(std::shared_ptr<const VelmarinAPI> api, const std::optional<std::string>& email,
                              const std::optional<std::string>& deviceId, const std::string& lang) {
    std::lock_guard lock(mutex_);
    // Only api, e-mail and device identifier are checked; lang is stored as given, even when
    // empty.
    if (api && email && deviceId) cloud_ = Cloud{std::move(api), *email, *deviceId, lang};
    else cloud_.reset();
}

bool ExplainService::cloudEnabled() const {
    std::lock_guard lock(mutex_);
    return cloud_.has_value();
}

void ExplainService::load() { cache_->load(); }

// Goes through get(), so merely looking a card up marks its entry as most recently used.
std::optional<std::string> ExplainService::cached(const std::string& itemKey) { return cache_->get(cacheKey(itemKey)); }

// frameworkAvailable_ is tested first, so the model is not asked when the framework is missing.
bool ExplainService::onDeviceReady() const { return frameworkAvailable_ && model_->availability().available; }

ExplainAvailability ExplainService::availability() const {
    if (onDeviceReady() || cloudEnabled()) return ExplainAvailability::makeReady();
    // Reached only when neither source works. The model's reason picks the message, and every
    // other path ends at the final message.
    if (frameworkAvailable_) {
        const auto availability = model_->availability();
        if (!availability.available) {
            using Reason = platform::LanguageModelAvailability::Reason;
            switch (availability.reason) {
                case Reason::deviceNotEligible:
                    return ExplainAvailability::unavailable("Máy này không có AI trên thiết bị — đăng nhập để dùng giải thích từ máy chủ");
                case Reason::appleIntelligenceNotEnabled:
                    return ExplainAvailability::unavailable("Bật Apple Intelligence trong Cài đặt để dùng giải thích AI");
                case Reason::modelNotReady:
                    return ExplainAvailability::unavailable("Model đang tải — thử lại sau ít phút");
                case Reason::other:
                    return ExplainAvailability::unavailable("AI on-device chưa sẵn sàng");
            }
        }
    }
    return ExplainAvailability::unavailable("Cần iOS 26 / macOS 26 trở lên");
}

ExplainStream ExplainService::explain(const Card& card) {
    ExplainStream stream;
    std::string prompt = ExplainPrompt::build(card.expression, card.reading, card.meaning, card.kind, card.hanViet,
                                              card.exampleJa, card.exampleVi, card.level);
    // Copied under the lock so the task uses the settings of this moment; a later setCloud does
    // not change a request already queued.
    std::optional<Cloud> cloud;
    {
        std::lock_guard lock(mutex_);
        cloud = cloud_;
    }
    // Decided here rather than in the task, so a request takes the path chosen at call time even
    // if the model becomes ready while it waits.
    const bool onDevice = onDeviceReady();
    // The task holds its own shared_ptrs and a stream copy, which shares state with the returned
    // stream, so everything it touches lives until it ends.
    runtime::BackgroundPool::shared().submit([stream, cache = cache_, model = model_, onDevice, cloud = std::move(cloud),
                                              card, prompt = std::move(prompt)] {
        const std::string key = cacheKey(card.itemKey);
        if (auto hit = cache->get(key)) {
            stream.yield(*hit);
            stream.finish();
            return;
        }
        if (onDevice) {
            std::string last;
            auto session = model->makeSession(ExplainPrompt::instructions());
            // Each partial is the whole text so far; last keeps the final one so it can be cached.
            auto generated = session->respond(prompt, [&](const std::string& soFar) {
                last = soFar;
                stream.yield(soFar);
            });
            // Partials already yielded stay queued ahead of the failure, so the reader sees them
            // before the failed event.
            if (!generated) {
                stream.fail({ExplainFailure::Kind::onDevice, generated.error().message, std::nullopt});
                return;
            }
            // The stream finishes whether or not anything was cached.
            if (!platform::isBlank(last)) cache->put(key, last);
            stream.finish();
            return;
        }
        if (cloud) {
            auto answer = cloud->api->explainCloud(cloud->email, cloud->deviceId, card, cloud->lang);
            if (!answer) {
                stream.fail({ExplainFailure::Kind::server, answer.error().errorDescription(), answer.error()});
                return;
            }
            if (!platform::isBlank(answer->explanation)) cache->put(key, answer->explanation);
            // The server answer arrives as one whole text and is shown even when blank.
            stream.yield(answer->explanation);
            stream.finish();
            return;
        }
        // Reached when neither source was usable at snapshot time.
        stream.fail({ExplainFailure::Kind::unavailable, "unavailable", std::nullopt});
    });
    return stream;
}

}  // namespace velmarin
