/*
 * Thin wrappers over the optional speech engine, together with the pure scoring, comparison and
 * colour rules the games share.
 */
#include "games/GameFeedback.h"

#include <cmath>

#include "system/Normalization.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

void GameVoice::speak(const std::string& text) const {
    if (speech_) speech_->speak(text, kRate);
}

void GameVoice::stop() const {
    if (speech_) speech_->stop();
}

std::int64_t gamePoints(std::int64_t combo) {
    // A combo of 1 gives (0.2 + 1) × 100 = 120, and a combo of 0 gives 100.
    return static_cast<std::int64_t>(std::llround((static_cast<double>(combo) * 0.2 + 1) * 100));
}

bool sameAnswerText(std::string_view a, std::string_view b) { return a == b || platform::canonicallyEqual(a, b); }

TimeBarTone timeBarTone(double timeLeft) {
    // Exactly 50 is ochre, and exactly 25 is seal.
    if (timeLeft > 50) return TimeBarTone::matcha;
    if (timeLeft > 25) return TimeBarTone::ochre;
    return TimeBarTone::seal;
}

}  // namespace velmarin
