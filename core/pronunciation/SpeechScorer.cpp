/*
 * Scores a take against its target. Both texts first lose white space and middle dots. The
 * phonetic score comes from a grapheme edit distance, each target mora is compared with the heard
 * mora at the same position, and rhythm comes from the ratio of the two lengths and the voice
 * level. Fluency and the overall score are weighted blends of these, and the overall score picks
 * the grade band and its feedback.
 */
#include "pronunciation/SpeechScorer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pronunciation/PitchAccent.h"
#include "system/Graphemes.h"
#include "system/Normalization.h"
#include "system/Regex.h"

namespace velmarin {

// NFC fails on text that is not UTF-8; the raw bytes are then used unchanged.
std::string normalForm(std::string_view text) { return platform::nfc(text).value_or(std::string(text)); }

namespace {

using Status = MoraScore::Status;
using Grade = SpeechEvaluationResult::Grade;

// Halves away from zero; every value rounded here is a score within 0…100.
int rounded(double x) { return static_cast<int>(std::round(x)); }

// Any white space and the katakana middle dot: "せん・せい" and "せん せい" are せんせい.
std::string cleaned(std::string_view text) {
    // Compiled once on first use; value() assumes the fixed pattern compiles.
    static const platform::Regex separators = platform::Regex::compile("[\\s・]").value();
    return separators.removeAll(text);
}

// A missing mora scores 20, an equal one 100, one edit away 65, anything else 30. Two different
// single-kana morae are one edit apart and so get 65; 30 needs two edits, as with "きゃ" heard for
// "さ".
MoraScore scoreMora(const std::string& target, const std::string* heard) {
    if (!heard) return {target, target, 20, Status::error, "Bị thiếu hoặc nuốt âm [" + target + "]"};
    if (platform::canonicallyEqual(*heard, target)) return {*heard, target, 100, Status::perfect, "Chuẩn xác âm [" + target + "]"};
    if (SpeechScorer::levenshtein(target, *heard) == 1)
        return {*heard, target, 65, Status::warning, "Âm [" + *heard + "] gần giống [" + target + "]"};
    return {*heard, target, 30, Status::error, "Phát âm sai lệch thành [" + *heard + "]"};
}

struct GradeBand {
    int from;
    Grade grade;
    const char* feedback;
};
// Ordered from the highest threshold down to 0, so the search in evaluate always finds a band.
constexpr GradeBand kBands[] = {
    {90, Grade::s, "Xuất sắc! Phát âm rõ ràng, đủ phách và đúng trường âm."},
    {80, Grade::a, "Rất tốt! Âm điệu tự nhiên, rõ ràng và dễ nghe."},
    {65, Grade::b, "Đạt chuẩn giao tiếp! Cần chú ý thêm trường âm và âm ngắt ở một số phách."},
    {50, Grade::c, "Cần cải thiện: Hãy nghe lại phát âm mẫu của người bản xứ và ngắt đúng nhịp."},
    {0, Grade::d, "Chưa nhận diện được từ: Hãy nói to và rõ ràng hơn vào mic."},
};

}  // namespace

int SpeechScorer::levenshtein(std::string_view a, std::string_view b) {
    const std::vector<std::string> first = platform::splitGraphemes(normalForm(a));
    const std::vector<std::string> second = platform::splitGraphemes(normalForm(b));
    const std::size_t n = second.size();
    if (first.empty()) return int(n);
    if (n == 0) return int(first.size());
    std::vector<int> previous(n + 1), current(n + 1);
    for (std::size_t j = 0; j <= n; ++j) previous[j] = int(j);
    for (std::size_t i = 1; i <= first.size(); ++i) {
        current[0] = int(i);
        for (std::size_t j = 1; j <= n; ++j) {
            const int substitution = previous[j - 1] + (first[i - 1] == second[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // After the swap the finished row sits in previous, which is why the result is read from
        // there.
        std::swap(previous, current);
    }
    return previous[n];
}

SpeechEvaluationResult SpeechScorer::evaluate(std::string_view targetKana, std::string_view transcript,
                                              std::optional<double> audioRms) {
    const std::string target = cleaned(targetKana);
    const std::string heard = cleaned(transcript);
    const std::vector<std::string> targetMorae = PitchAccent::splitIntoMoras(target);
    const std::vector<std::string> heardMorae = PitchAccent::splitIntoMoras(heard);
    const double targetLength = double(platform::countGraphemes(target));
    const double heardLength = double(platform::countGraphemes(heard));

    SpeechEvaluationResult result;
    // At least 1, so two empty texts give similarity 1 and a phonetic score of 100.
    const double longer = std::max({targetLength, heardLength, 1.0});
    const double similarity = std::max(0.0, 1.0 - double(levenshtein(target, heard)) / longer);
    result.phoneticScore = rounded(similarity * 100);

    // Position by position: a swallowed mora shifts every later one, and the take pays for each.
    for (std::size_t i = 0; i < targetMorae.size(); ++i)
        result.moraBreakdown.push_back(scoreMora(targetMorae[i], i < heardMorae.size() ? &heardMorae[i] : nullptr));

    double voice = 1;
    if (audioRms) {
        // A level that is not a number (an empty buffer's 0 / 0) is silence, not a poisoned score.
        voice = std::isnan(*audioRms) ? 0.0 : std::max(0.0, std::min(4 * *audioRms, 1.0));
        result.voiceLevel = voice;
    }

    std::int64_t sum = 0;
    for (const MoraScore& mora : result.moraBreakdown) sum += mora.accuracy;
    // Integer division truncates before the conversion to double: accuracies of 100 and 65 give
    // 82.
    const auto meanAccuracy = double(sum / std::max<std::int64_t>(std::int64_t(result.moraBreakdown.size()), 1));
    // Full voice keeps the mean; silence cuts it to 85 percent.
    const double weighted = (voice * 0.15 + 0.85) * meanAccuracy;
    // Floored at 40, so the mora score never drops below 40, however many morae failed.
    result.moraAccuracyScore = weighted < 40 ? 40 : rounded(std::min(weighted, 100.0));

    const double lengthAgreement = std::min(targetLength, heardLength) / std::max(std::max(targetLength, heardLength), 1.0);
    // Example: target きって heard as きて gives lengths 3 and 2, so agreement is 2/3 and, with no
    // level, rhythm is 70. Phonetic is 67, the morae score 100, 65 and 20 for a mean of 61,
    // fluency is 67 and the overall score 66, which is grade B.
    result.rhythmScore = rounded(voice * 10 + lengthAgreement * 90);

    result.fluencyScore = rounded((result.phoneticScore * 0.5 + result.rhythmScore * 0.3) + result.moraAccuracyScore * 0.2);
    result.overallScore = rounded(((result.phoneticScore * 0.45 + result.moraAccuracyScore * 0.25) + result.rhythmScore * 0.15) +
                                  result.fluencyScore * 0.15);

    // Takes the first band whose threshold the overall score reaches: 66 falls in the 65 band.
    const GradeBand& band = *std::find_if(std::begin(kBands), std::end(kBands),
                                          [&](const GradeBand& b) { return result.overallScore >= b.from; });
    result.grade = band.grade;
    result.feedbackText = band.feedback;
    // Only the stored transcript gets the placeholder; the scores above used the empty text.
    result.transcript = heard.empty() ? "(Không thu được âm)" : heard;
    result.targetKana = target;
    return result;
}

}  // namespace velmarin
