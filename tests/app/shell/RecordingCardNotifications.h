#pragma once
// RecordingCardNotifications: the card notifier as the passive manager sees it, recording every call.
// A reschedule takes `rescheduleTime` of the main actor's clock (a manual clock in tests), so a test
// can act while one is under way; `finishedReschedules` counts those that reached their end.

#include <chrono>
#include <string>
#include <vector>

#include "passive/CardNotifications.h"

namespace velmarin::testing {

class RecordingCardNotifications final : public CardNotifications {
public:
    struct Reschedule {
        DueQueue deck;
        PassiveConfig config;
    };

    void setRecordRating(RecordRating handler) override { recordRating = std::move(handler); }
    void setOnRate(RateHandler handler) override {
        ++rateHandlersSet;
        onRate = std::move(handler);
    }
    runtime::Task<bool> requestAuthorization() override {
        ++authorizationRequests;
        co_return true;
    }
    runtime::Task<void> reschedule(DueQueue deck, PassiveConfig config) override {
        reschedules.push_back({std::move(deck), config});
        if (rescheduleTime > runtime::Duration{0}) co_await runtime::sleepFor(rescheduleTime);
        ++finishedReschedules;
    }
    void cancel() override { ++cancels; }

    RecordRating recordRating;
    RateHandler onRate;
    int rateHandlersSet = 0;
    int authorizationRequests = 0;
    std::vector<Reschedule> reschedules;
    int finishedReschedules = 0;
    int cancels = 0;
    runtime::Duration rescheduleTime{0};
};

}  // namespace velmarin::testing
