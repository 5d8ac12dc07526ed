#pragma once
// CardNotifications: what the passive manager asks of the card notifier. The notifier is the one
// implementation in the program; the manager holds this interface so that its own tests run on a
// recording one.
//   setOnRate(handler)          the handler is called with the item key and the rating chosen on a
//                               card notification, on whatever thread the response is handled
//   requestAuthorization()      asks once for permission; the answer is whether it was granted
//   reschedule(deck, config)    replaces the pending card requests with those of `deck` under `config`
//                               (an empty deck or a disabled config leaves none)
//   cancel()                    removes every pending card request
// The daily reminder is not a card request: neither reschedule nor cancel removes it.
// Thread safety: main actor only, except the rate handler as said above.

#include <functional>
#include <string>

#include "models/Rating.h"
#include "passive/PassiveConfig.h"
#include "runtime/Task.h"
#include "scheduling/DueQueue.h"

namespace velmarin {

class CardNotifications {
public:
    using RateHandler = std::function<void(const std::string& itemKey, Rating rating)>;

    virtual ~CardNotifications() = default;

    virtual void setOnRate(RateHandler handler) = 0;
    virtual runtime::Task<bool> requestAuthorization() = 0;
    virtual runtime::Task<void> reschedule(DueQueue deck, PassiveConfig config) = 0;
    virtual void cancel() = 0;
};

}  // namespace velmarin
