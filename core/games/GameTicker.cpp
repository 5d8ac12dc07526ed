/*
 * Each firing posts a task stamped with the run counter; start, stop and destruction bump it, so
 * posted tasks from an earlier run do nothing.
 */
#include "games/GameTicker.h"

#include "runtime/MainActor.h"

namespace velmarin {

GameTicker::GameTicker(std::function<void()> tick)
    : timer_(kInterval, [run = run_, tick = std::make_shared<std::function<void()>>(std::move(tick))](runtime::ContinuousTime) {
          runtime::MainActor::post([run, tick, firedIn = *run] {
              if (*run == firedIn) (*tick)();
          });
      }) {}

GameTicker::~GameTicker() { ++*run_; }

void GameTicker::start() {
    ++*run_;
    timer_.start();
}

void GameTicker::stop() {
    ++*run_;
    timer_.stop();
}

}  // namespace velmarin
