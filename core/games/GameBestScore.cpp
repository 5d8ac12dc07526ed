/*
 * Keeps the best score in memory and mirrors it to the defaults store when there is one. offer
 * only ever raises the best, while reload can lower it to the stored value.
 */
#include "games/GameBestScore.h"

namespace velmarin {

GameBestScore::GameBestScore(std::shared_ptr<platform::DefaultsStore> store, std::string key)
    : store_(std::move(store)), key_(std::move(key)) {}

void GameBestScore::reload() {
    if (store_) value_ = store_->integer(key_);
}

bool GameBestScore::offer(std::int64_t score) {
    if (score <= value_) return false;
    value_ = score;
    if (store_) store_->setInteger(key_, score);
    return true;
}

}  // namespace velmarin
