// SpeechScorer::correctionGuide: the Vietnamese tips the practice card shows under a scored take.
#include <string>

#include "pronunciation/SpeechScorer.h"
#include "system/Normalization.h"
#include "system/Regex.h"

namespace velmarin {

namespace {

using Tip = SpeechScorer::CorrectionTip;
using Kind = Tip::Kind;

// Both sides in NFC, so a decomposed ぱ (は + U+309A) holds no は and a decomposed べ no へ.
bool contains(const std::string& normalText, std::string_view needle) { return normalText.find(needle) != std::string::npos; }

// A kana and the vowel that lengthens it; せい and ょう are deliberately not among them.
const platform::Regex& longVowelPairs() {
    // Compiled once, on first use, and shared by every later call; each alternative is a kana
    // followed by a vowel kana of its own column, and the o-column also accepts a following う.
    static const platform::Regex pattern =
        platform::Regex::compile("[あかさたなはまやらわ]あ|[いきしちにひみり]い|[うくすつぬふむゆる]う|[えけせてねへめれ]え|"
                                 "[おこそとのほもよろ]う|[おこそとのほもよろ]お")
            .value();
    return pattern;
}

// は as a word of its own: between white space or the text's ends, not inside こんにちは.
const platform::Regex& topicParticle() {
    // Needs the start or whitespace before は and whitespace or the end after it, so は followed by
    // punctuation such as 。 does not match.
    static const platform::Regex pattern = platform::Regex::compile("(^|\\s)は(\\s|$)").value();
    return pattern;
}

// Only morae with error status count; they are split into at most two tips: swallowed or missing
// sounds, and substitutions written as [expected ➔ mora].
void appendErrorTips(const SpeechEvaluationResult& result, std::vector<Tip>& tips) {
    std::string swallowed, mispronounced;
    for (const MoraScore& mora : result.moraBreakdown) {
        if (mora.status != MoraScore::Status::error) continue;
        // Normalised to NFC so the Vietnamese words match whether their diacritics arrive composed
        // or decomposed.
        const std::string feedback = normalForm(mora.feedback);
        if (contains(feedback, "thiếu") || contains(feedback, "nuốt")) {
            // For example, two swallowed morae つ and く build the list "つ, く", which the tip shows
            // as [つ, く].
            swallowed += (swallowed.empty() ? "" : ", ") + mora.expected;
        } else {
            mispronounced += (mispronounced.empty() ? "" : ", ") + ("[" + mora.expected + " ➔ " + mora.mora + "]");
        }
    }
    // Each tip is added once, however many morae feed it, and its fourth field, the example, stays
    // empty.
    if (!swallowed.empty())
        tips.push_back({Kind::phonetic, "Phát hiện nuốt âm hoặc bỏ sót: [" + swallowed + "]",
                        "Trong tiếng Nhật, mỗi phách âm (Mora) phải có trường độ đều nhau. Hãy cố gắng phát âm tách bạch, "
                        "tròn vành rõ chữ từng âm một, không đọc lướt qua.",
                        std::nullopt});
    if (!mispronounced.empty())
        tips.push_back({Kind::phonetic, "Phát âm chưa chính xác: " + mispronounced,
                        "Chú ý khẩu hình miệng: Âm hàng H (ha/hi/fu/he/ho) thở nhẹ từ vòm họng; Âm hàng R (ra/ri/ru/re/ro) "
                        "uốn nhẹ đầu lưỡi chạm lợi trên, không rung như chữ R tiếng Việt.",
                        std::nullopt});
}

}  // namespace

// Error tips come first, then the rule tips in a fixed order; the long-vowel, sokuon and ん checks
// look at text and reading together, and the particle checks look at the text alone.
std::vector<Tip> SpeechScorer::correctionGuide(std::string_view targetText, std::string_view targetReading,
                                               const SpeechEvaluationResult& result) {
    const std::string text = normalForm(targetText);
    const std::string reading = normalForm(targetReading);
    const std::string both = text + " " + reading;
    std::vector<Tip> tips;

    appendErrorTips(result, tips);
    // A ー in either string is enough; the vowel pairs are searched in the reading only, so a
    // reading おじいさん matches on じい.
    if (contains(both, "ー") || longVowelPairs().search(reading))
        tips.push_back({Kind::chouon, "Quy tắc Trường âm (長音 - Chouon)",
                        "Câu có chứa trường âm: Hãy ngân dài trọn vẹn 2 nhịp (2 phách) cho nguyên âm kéo dài. Không ngắt "
                        "cụt sớm sẽ làm đổi nghĩa của từ.",
                        "Ví dụ: おじいさん (ông, 2 phách i) khác với おじさん (chú, 1 phách i)."});
    if (contains(both, "っ") || contains(both, "ッ"))
        tips.push_back({Kind::sokuon, "Quy tắc Âm ngắt (促音 - Sokuon [っ])",
                        "Khi gặp [っ], hãy nín hơi và ngưng giọng lại đúng 1 nhịp (1 phách), sau đó mới bật mạnh sang phụ "
                        "âm tiếp theo (K, S, T, P).",
                        "Ví dụ: きって (kitte - tem) cần dừng hơi 1 phách trước âm [te]."});
    if (contains(both, "ん") || contains(both, "ン"))
        tips.push_back({Kind::hatsuon, "Quy tắc Âm mũi [ん] (Hatsuon)",
                        "Chữ [ん] được tính như một phách riêng biệt với thời lượng bằng 1 âm tiết. Tùy âm theo sau: trước "
                        "m/b/p thì khép môi; trước t/d/n thì chạm đầu lưỡi; ở cuối câu thì ngắt nhẹ vòm họng.",
                        std::nullopt});
    // "わたし は がくせい" matches here; "こんにちは" does not, because nothing but the text's end follows は
    // and nothing but ち comes before it.
    if (topicParticle().search(text))
        tips.push_back({Kind::particle, "Quy tắc Trợ từ chủ ngữ [は]",
                        "Chữ は khi đóng vai trò là trợ từ chủ đề câu thì bắt buộc phát âm là \"wa\" (わ), không đọc là \"ha\".",
                        std::nullopt});
    // Any を or へ in the text adds its tip whether or not it is a particle, so へや would still add
    // the direction tip.
    if (contains(text, "を"))
        tips.push_back({Kind::particle, "Quy tắc Trợ từ tân ngữ [を]",
                        "Chữ を phát âm là \"o\" (お) chuẩn Tokyo, mở môi tự nhiên, không đọc \"wo\".", std::nullopt});
    if (contains(text, "へ"))
        tips.push_back({Kind::particle, "Quy tắc Trợ từ phương hướng [へ]",
                        "Chữ へ khi là trợ từ chỉ hướng đi phát âm là \"e\" (え), không đọc là \"he\".", std::nullopt});
    // Praise appears only when no other tip was added and the score is at least 85; at 84 with no
    // other tips the list comes back empty.
    if (tips.empty() && result.overallScore >= 85)
        tips.push_back({Kind::general, "Phát âm rất chuẩn xác!",
                        "Bạn đã đọc đúng ngữ điệu và phát âm tròn vành rõ chữ. Hãy duy trì tốc độ đọc tự nhiên và biểu cảm "
                        "tự tin nhé!",
                        std::nullopt});
    return tips;
}

// Each Kind gives its stored name; the final return covers a value that matches none of the six
// enumerators.
std::string_view rawValue(SpeechScorer::CorrectionTip::Kind kind) {
    switch (kind) {
        case Kind::chouon: return "chouon";
        case Kind::sokuon: return "sokuon";
        case Kind::hatsuon: return "hatsuon";
        case Kind::particle: return "particle";
        case Kind::phonetic: return "phonetic";
        case Kind::general: return "general";
    }
    return "general";
}

// The inverse of rawValue, found by a linear search over all six kinds; a name that matches none
// of them gives none.
std::optional<SpeechScorer::CorrectionTip::Kind> correctionTipKind(std::string_view raw) {
    for (Kind kind : {Kind::chouon, Kind::sokuon, Kind::hatsuon, Kind::particle, Kind::phonetic, Kind::general})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

}  // namespace velmarin
