#pragma once
// GameFeedback: what a game gives back for an answer beyond the screen's state: one haptic tap (medium
// for a right answer, heavy for a wrong one or a timeout) and the spoken word (JapaneseTTS at 0.85,
// silenced when the screen goes away). The taps are counts the view keys the UI layer's sensoryFeedback
// on, so the host plays (and the inspector records) one tap per change; the speech goes to the window's
// synthesiser, none in a gallery or a component test, where nothing is said.
// Points, the time bar's colour and answer comparison are pure.
// Thread safety: main actor only.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmarin {

class JapaneseTTS;

struct GameHaptics {
    std::int64_t medium = 0;  // right answers
    std::int64_t heavy = 0;   // wrong answers, timeouts, misses

    void tapMedium() { ++medium; }
    void tapHeavy() { ++heavy; }
};

class GameVoice {
public:
    static constexpr float kRate = 0.85f;

    explicit GameVoice(JapaneseTTS* speech = nullptr) : speech_(speech) {}

    void speak(const std::string& text) const;
    void stop() const;

private:
    JapaneseTTS* speech_;  // not owned: the window's, outliving its screens
};

// Points of a right answer: (combo × 0.2 + 1) × 100 in double precision, halves away from zero,
// with the combo counted with this answer (120, 140, 160, … without a cap).
std::int64_t gamePoints(std::int64_t combo);

// Texts compared as the games compare an answer: canonically equivalent texts are the same
// (a precomposed and a decomposed Vietnamese letter), letter case counts.
bool sameAnswerText(std::string_view a, std::string_view b);

// The time bar's colour by the time left (0 to 100): matcha above 50, ochre above 25, seal below.
enum class TimeBarTone { matcha, ochre, seal };
TimeBarTone timeBarTone(double timeLeft);

}  // namespace velmarin
