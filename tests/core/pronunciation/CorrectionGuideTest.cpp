#include <gtest/gtest.h>

#include <string>

#include "pronunciation/SpeechScorer.h"

using namespace velmarin;

namespace {
using Tip = SpeechScorer::CorrectionTip;
using TipKind = Tip::Kind;

const Tip kSwallowedTitleless{TipKind::phonetic, "",
                              "Trong tiếng Nhật, mỗi phách âm (Mora) phải có trường độ đều nhau. Hãy cố gắng phát âm tách bạch, tròn "
                              "vành rõ chữ từng âm một, không đọc lướt qua.",
                              std::nullopt};
const char* const kMispronouncedDetail =
    "Chú ý khẩu hình miệng: Âm hàng H (ha/hi/fu/he/ho) thở nhẹ từ vòm họng; Âm hàng R (ra/ri/ru/re/ro) uốn nhẹ đầu lưỡi chạm "
    "lợi trên, không rung như chữ R tiếng Việt.";
const Tip kChouon{TipKind::chouon, "Quy tắc Trường âm (長音 - Chouon)",
                  "Câu có chứa trường âm: Hãy ngân dài trọn vẹn 2 nhịp (2 phách) cho nguyên âm kéo dài. Không ngắt cụt sớm sẽ làm "
                  "đổi nghĩa của từ.",
                  "Ví dụ: おじいさん (ông, 2 phách i) khác với おじさん (chú, 1 phách i)."};
const Tip kSokuon{TipKind::sokuon, "Quy tắc Âm ngắt (促音 - Sokuon [っ])",
                  "Khi gặp [っ], hãy nín hơi và ngưng giọng lại đúng 1 nhịp (1 phách), sau đó mới bật mạnh sang phụ âm tiếp theo "
                  "(K, S, T, P).",
                  "Ví dụ: きって (kitte - tem) cần dừng hơi 1 phách trước âm [te]."};
const Tip kHatsuon{TipKind::hatsuon, "Quy tắc Âm mũi [ん] (Hatsuon)",
                   "Chữ [ん] được tính như một phách riêng biệt với thời lượng bằng 1 âm tiết. Tùy âm theo sau: trước m/b/p thì "
                   "khép môi; trước t/d/n thì chạm đầu lưỡi; ở cuối câu thì ngắt nhẹ vòm họng.",
                   std::nullopt};
const Tip kTopic{TipKind::particle, "Quy tắc Trợ từ chủ ngữ [は]",
                 "Chữ は khi đóng vai trò là trợ từ chủ đề câu thì bắt buộc phát âm là \"wa\" (わ), không đọc là \"ha\".", std::nullopt};
const Tip kObject{TipKind::particle, "Quy tắc Trợ từ tân ngữ [を]",
                  "Chữ を phát âm là \"o\" (お) chuẩn Tokyo, mở môi tự nhiên, không đọc \"wo\".", std::nullopt};
const Tip kDirection{TipKind::particle, "Quy tắc Trợ từ phương hướng [へ]",
                     "Chữ へ khi là trợ từ chỉ hướng đi phát âm là \"e\" (え), không đọc là \"he\".", std::nullopt};
const Tip kPraise{TipKind::general, "Phát âm rất chuẩn xác!",
                  "Bạn đã đọc đúng ngữ điệu và phát âm tròn vành rõ chữ. Hãy duy trì tốc độ đọc tự nhiên và biểu cảm tự tin nhé!",
                  std::nullopt};

Tip swallowed(const std::string& morae) {
    Tip tip = kSwallowedTitleless;
    tip.title = "Phát hiện nuốt âm hoặc bỏ sót: [" + morae + "]";
    return tip;
}
Tip mispronounced(const std::string& list) { return {TipKind::phonetic, "Phát âm chưa chính xác: " + list, kMispronouncedDetail, std::nullopt}; }

SpeechEvaluationResult scored(int overall) {
    SpeechEvaluationResult result;
    result.overallScore = overall;
    return result;
}

std::vector<Tip> guide(const std::string& text, const std::string& reading, const std::string& transcript) {
    return SpeechScorer::correctionGuide(text, reading, SpeechScorer::evaluate(reading, transcript, std::nullopt));
}
}  // namespace

TEST(CorrectionGuide, WorkedTakes) {
    struct Case { const char *text, *reading, *transcript; std::vector<Tip> tips; };
    const Case cases[] = {
        // せい is not among the vowel pairs: no long-vowel tip.
        {"せんせい", "せんせい", "せんせ", {swallowed("い"), kHatsuon}},
        // ょう neither; one swallowed and one mispronounced mora, in that order.
        {"きょうと", "きょうと", "ちう", {swallowed("と"), mispronounced("[きょ ➔ ち]")}},
        // The は of こんにちは is not a word of its own; the tip of ん is enough to hold the praise back.
        {"こんにちは", "こんにちは", "こんにちは", {kHatsuon}},
        {"ありがとう", "ありがとう", "ありがとう", {kChouon}},
        {"コーヒー", "", "", {kChouon}},
        {"猫 は 犬", "ねこはいぬ", "ねこはいぬ", {kTopic}},
        {"は", "は", "は", {kTopic}},
        {"本を読む", "ほんをよむ", "ほんをよむ", {kHatsuon, kObject}},
        // The steps' order, not the sounds': っ before ん before へ, whatever the word says first.
        {"日本へ行って", "にほんへいって", "にほんへいって", {kSokuon, kHatsuon, kDirection}},
        {"学校", "がっこう", "がこう", {swallowed("う"), kChouon, kSokuon}},
        // Every mispronounced mora of a take, joined; the list has no closing text.
        {"きょうきょう", "きょうきょう", "ちうち", {swallowed("う"), mispronounced("[きょ ➔ ち], [きょ ➔ ち]")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.transcript);
        EXPECT_EQ(guide(c.text, c.reading, c.transcript), c.tips);
    }
}

TEST(CorrectionGuide, PraiseOnlyAt85WithoutATip) {
    EXPECT_EQ(SpeechScorer::correctionGuide("すし", "すし", scored(85)), std::vector<Tip>{kPraise});
    EXPECT_TRUE(SpeechScorer::correctionGuide("すし", "すし", scored(84)).empty());
    EXPECT_EQ(SpeechScorer::correctionGuide("すし", "すし", scored(100)), std::vector<Tip>{kPraise});
    // A tip of any kind holds the praise back, whatever the score.
    EXPECT_EQ(SpeechScorer::correctionGuide("パン", "パン", scored(100)), std::vector<Tip>{kHatsuon});
}

TEST(CorrectionGuide, ErrorMoraeAreSplitByTheirSentence) {
    // Only error morae count; a warning is no error, and a 20 whose sentence does not say "thiếu" or
    // "nuốt" is a mispronounced one.
    SpeechEvaluationResult result = scored(40);
    result.moraBreakdown = {
        {"わ", "は", 65, MoraScore::Status::warning, "Âm [わ] gần giống [は]"},
        {"す", "す", 20, MoraScore::Status::error, "Bị thiếu hoặc nuốt âm [す]"},
        {"し", "し", 20, MoraScore::Status::error, "Đã nuốt mất"},
        {"ち", "し", 30, MoraScore::Status::error, "Phát âm sai lệch thành [ち]"},
        {"x", "y", 20, MoraScore::Status::error, "khác"},
    };
    EXPECT_EQ(SpeechScorer::correctionGuide("すし", "すし", result),
              (std::vector<Tip>{swallowed("す, し"), mispronounced("[し ➔ ち], [y ➔ x]")}));
    // No error morae: no phonetic tip, even at a low score.
    result.moraBreakdown.resize(1);
    EXPECT_TRUE(SpeechScorer::correctionGuide("すし", "すし", result).empty());
}

TEST(CorrectionGuide, WhereEachRuleLooks) {
    struct Case { const char *text, *reading; std::vector<Tip> tips; };
    const Case cases[] = {
        {"", "おかあさん", {kChouon, kHatsuon}},       // the vowel pairs are searched in the reading
        {"おかあさん", "", {kHatsuon}},                // and only there
        {"", "ッ", {kSokuon}},                         // っ, ッ, ん and ン in either text
        {"ン", "", {kHatsuon}},
        {"", "を", {}},                                // particles only in the text as written
        {"", "は", {}},
        {"私は\u3000学生", "", {}},                     // は must stand alone
        {"私\u3000は\u3000学生", "", {kTopic}},
        // Canonical forms: a decomposed べ holds no へ and a decomposed ぱ no は.
        {"た\u3078\u3099る", "", {}},
        {"\u306F\u309A", "", {}},
        {"\u3078", "", {kDirection}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.reading);
        EXPECT_EQ(SpeechScorer::correctionGuide(c.text, c.reading, scored(0)), c.tips);
    }
}

TEST(CorrectionGuide, KindsByRawText) {
    const std::pair<TipKind, const char*> kinds[] = {{TipKind::chouon, "chouon"},     {TipKind::sokuon, "sokuon"},
                                                  {TipKind::hatsuon, "hatsuon"},   {TipKind::particle, "particle"},
                                                  {TipKind::phonetic, "phonetic"}, {TipKind::general, "general"}};
    for (const auto& [kind, raw] : kinds) {
        EXPECT_EQ(rawValue(kind), raw);
        EXPECT_EQ(correctionTipKind(raw), kind);
    }
    EXPECT_EQ(correctionTipKind("Particle"), std::nullopt);
}
