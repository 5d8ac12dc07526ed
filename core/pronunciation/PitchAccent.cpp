/*
 * Turns a Japanese reading into moras and a pitch-accent description with Vietnamese labels.
 * analyze splits the reading into moras with splitIntoMoras, picks the accent number from an
 * override, then the homophone table, then the common-vocabulary table, and classifies the pattern
 * from that number and the mora count. The pattern then fixes the labels, each mora's high or low
 * pitch, the accent kernel and the pitch of a following particle. The tables are function-local
 * statics built on first use.
 */
#include "pronunciation/PitchAccent.h"

#include <algorithm>

#include "system/Graphemes.h"

namespace velmarin {

namespace {

// The first code point of a UTF-8 character (a grapheme's base, which decides its block).
char32_t firstCodePoint(std::string_view s) {
    // Decodes only the lead sequence; a truncated or invalid lead byte yields 0, which lies
    // outside every kana range.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0;
    if (b(0) < 0x80) return b(0);
    if ((b(0) & 0xE0) == 0xC0 && s.size() >= 2) return char32_t(b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if ((b(0) & 0xF0) == 0xE0 && s.size() >= 3)
        return char32_t(b(0) & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    if ((b(0) & 0xF8) == 0xF0 && s.size() >= 4)
        return char32_t(b(0) & 0x07) << 18 | char32_t(b(1) & 0x3F) << 12 | char32_t(b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    return 0;
}

// Hiragana and katakana blocks (the long-vowel mark and the middle dot lie in the latter).
bool isKana(const std::string& grapheme) {
    // Graphemes starting outside 0x3040 to 0x30FF, such as kanji, Latin letters or punctuation,
    // are not kana and are dropped by splitIntoMoras.
    const char32_t c = firstCodePoint(grapheme);
    return c >= 0x3040 && c <= 0x30FF;
}

std::string heibanLabel() { return "Bằng phẳng (Heiban)"; }

}  // namespace

std::string_view rawValue(PitchPatternType type) {
    switch (type) {
        case PitchPatternType::heiban: return "heiban";
        case PitchPatternType::atamadaka: return "atamadaka";
        case PitchPatternType::nakadaka: return "nakadaka";
        case PitchPatternType::odaka: return "odaka";
    }
    // Only reached with a value outside the four enumerators.
    return "heiban";
}

// The reverse of rawValue; unknown text yields nothing.
std::optional<PitchPatternType> pitchPatternType(std::string_view raw) {
    for (auto type : {PitchPatternType::heiban, PitchPatternType::atamadaka, PitchPatternType::nakadaka, PitchPatternType::odaka})
        if (rawValue(type) == raw) return type;
    return std::nullopt;
}

const std::set<std::string>& PitchAccent::smallKana() {
    static const std::set<std::string> table{"ゃ", "ゅ", "ょ", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "ゎ",
                                             "ャ", "ュ", "ョ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ヮ"};
    return table;
}

// Keyed by hiragana reading; each homophone carries its kanji, accent number, pattern and a
// Vietnamese meaning used as the pair note.
const std::map<std::string, std::vector<Homophone>>& PitchAccent::minimalPairs() {
    using T = PitchPatternType;
    static const std::map<std::string, std::vector<Homophone>> table{
        {"はし", {{"箸", 1, T::atamadaka, "Đôi đũa ăn cơm (H-L)"},
                 {"橋", 2, T::odaka, "Cây cầu bắc qua sông (L-H, trợ từ rơi L)"},
                 {"端", 0, T::heiban, "Mép, rìa, góc đường (L-H, trợ từ giữ H)"}}},
        {"あめ", {{"雨", 1, T::atamadaka, "Cơn mưa rơi (H-L)"}, {"飴", 0, T::heiban, "Viên kẹo ngọt (L-H)"}}},
        {"かき", {{"牡蠣", 1, T::atamadaka, "Con hàu biển tươi (H-L)"},
                 {"柿", 0, T::heiban, "Quả hồng chín (L-H)"},
                 {"垣", 2, T::odaka, "Hàng rào bao quanh (L-H)"}}},
        {"かみ", {{"神", 1, T::atamadaka, "Thần linh, thượng đế (H-L)"},
                 {"紙", 2, T::odaka, "Tờ giấy viết (L-H)"},
                 {"髪", 2, T::odaka, "Mái tóc (L-H)"}}},
        {"さけ", {{"酒", 0, T::heiban, "Rượu Sake (L-H)"}, {"鮭", 1, T::atamadaka, "Cá hồi (H-L)"}}},
        {"あさ", {{"朝", 1, T::atamadaka, "Buổi sáng (H-L)"}, {"麻", 2, T::odaka, "Cây gai dầu, vải lanh (L-H)"}}},
        {"しろ", {{"白", 1, T::atamadaka, "Màu trắng (H-L)"}, {"城", 0, T::heiban, "Lâu đài thành quách (L-H)"}}},
        {"くも", {{"雲", 1, T::atamadaka, "Đám mây trên trời (H-L)"}, {"蜘蛛", 2, T::odaka, "Con nhện (L-H)"}}},
        {"にじ", {{"虹", 0, T::heiban, "Cầu vồng sau mưa (L-H)"}, {"二次", 1, T::atamadaka, "Giai đoạn hai (H-L)"}}},
        {"いま", {{"今", 1, T::atamadaka, "Bây giờ, hiện tại (H-L)"}, {"居間", 2, T::odaka, "Phòng khách gia đình (L-H)"}}},
    };
    return table;
}

const std::map<std::string, int>& PitchAccent::commonVocabPitch() {
    // Built once from groups listed by accent number; emplace keeps the first number if a reading
    // appears twice.
    static const std::map<std::string, int> table = [] {
        const std::vector<std::pair<int, std::vector<const char*>>> byPitch{
            {0, {"くるま", "みず", "ともだち", "にほんご", "がくせい", "がっこう", "とうきょう", "いく", "する", "きく",
                 "かう", "はたらく", "ねる", "やさしい", "ゆうめい", "ひま", "すき", "きらい"}},
            {1, {"ほん", "てんき", "いのち", "ねこ", "いぬ", "あたま", "あさ", "よる", "きょう", "のむ", "みる", "くる",
                 "よむ", "かく", "いい", "きれい", "しずか", "げんき", "べんり"}},
            {2, {"きのう", "たべる", "はなす", "やすむ", "おきる", "わるい", "たかい", "やすい", "ふるい", "あつい",
                 "さむい", "へた"}},
            {3, {"せんせい", "あした", "おおきい", "ちいさい", "じょうず"}},
            {4, {"あたらしい", "むずかしい"}},
        };
        std::map<std::string, int> built;
        for (const auto& [pitch, readings] : byPitch)
            for (const char* reading : readings) built.emplace(reading, pitch);
        return built;
    }();
    return table;
}

// Example: "きょう" gives the kana き, ょ, う and the moras きょ and う. A small kana only joins the kana
// before it; a leading one stands alone.
std::vector<std::string> PitchAccent::splitIntoMoras(std::string_view text) {
    std::vector<std::string> kana;
    for (auto& grapheme : platform::splitGraphemes(text))
        if (isKana(grapheme)) kana.push_back(std::move(grapheme));
    std::vector<std::string> moras;
    for (std::size_t i = 0; i < kana.size();) {
        if (i + 1 < kana.size() && smallKana().contains(kana[i + 1])) {
            moras.push_back(kana[i] + kana[i + 1]);
            i += 2;
        } else {
            moras.push_back(kana[i]);
            i += 1;
        }
    }
    return moras;
}

PitchAccentInfo PitchAccent::analyze(std::string_view expression, std::string_view reading,
                                     std::optional<int> overridePitchNumber) {
    // The expression is read only when the reading is empty.
    const std::vector<std::string> moras = splitIntoMoras(reading.empty() ? expression : reading);
    const int count = int(moras.size());
    // Text with no kana yields a flat pattern with no moras.
    if (count == 0)
        return {.type = PitchPatternType::heiban, .pitchNumber = 0, .typeLabelVi = "Bằng phẳng",
                .typeLabelJp = "平板型 [0]", .descriptionVi = "Cao độ phẳng, không rơi.", .moras = {},
                .particlePitch = 'H', .pairNoteVi = std::nullopt};

    int pitch = 0;
    std::optional<std::string> note;
    bool settled = false;
    // A negative override is ignored, and the tables decide.
    if (overridePitchNumber && *overridePitchNumber >= 0) {
        pitch = *overridePitchNumber;
        settled = true;
    } else if (auto entry = minimalPairs().find(std::string(reading)); entry != minimalPairs().end()) {
        for (const Homophone& homophone : entry->second) {
            // Example: reading "はし" with expression "橋を渡る" matches 橋, giving accent 2 and its
            // note; the first matching homophone wins.
            const bool matches = expression.find(homophone.kanji) != std::string_view::npos ||
                                 (!expression.empty() && homophone.kanji.find(expression) != std::string::npos);
            if (!matches) continue;
            note = "Phân biệt đồng âm: " + homophone.meaningVi;
            pitch = homophone.pitchNumber;
            settled = pitch != 0;
            break;
        }
    }
    if (!settled) {
        // A homophone of pitch 0 keeps its note but lets the common table speak.
        const auto& common = commonVocabPitch();
        if (auto hit = common.find(std::string(reading)); hit != common.end()) pitch = hit->second;
        else if (auto byExpression = common.find(std::string(expression)); byExpression != common.end()) pitch = byExpression->second;
        else pitch = 0;
    }

    PitchAccentInfo info;
    // An accent number above the mora count is clamped: accent 5 on 3 moras gives kernel 3 and
    // odaka.
    const int kernel = std::min(pitch, count);
    // Example: たべる has 3 moras and accent 2, so it is nakadaka; 橋 has 2 moras and accent 2, so it
    // is odaka.
    if (pitch == 0) info.type = PitchPatternType::heiban;
    else if (kernel == 1) info.type = PitchPatternType::atamadaka;
    else if (pitch < count) info.type = PitchPatternType::nakadaka;
    else info.type = PitchPatternType::odaka;

    const std::string k = std::to_string(kernel);
    switch (info.type) {
        case PitchPatternType::heiban:
            info.pitchNumber = 0;
            info.typeLabelVi = heibanLabel();
            info.typeLabelJp = "平板型 [0]";
            info.descriptionVi = "Phách 1 Thấp, các phách sau Cao. Trợ từ đi sau (như が) TIẾP TỤC CAO.";
            info.particlePitch = 'H';
            break;
        case PitchPatternType::atamadaka:
            info.pitchNumber = 1;
            info.typeLabelVi = "Cao đầu (Atamadaka)";
            info.typeLabelJp = "頭高型 [1]";
            info.descriptionVi = "Phách 1 Cao vút, rơi ngay xuống Thấp ở phách 2. Trợ từ đi sau là THẤP.";
            info.particlePitch = 'L';
            break;
        case PitchPatternType::nakadaka:
            info.pitchNumber = kernel;
            info.typeLabelVi = "Cao giữa (Nakadaka)";
            info.typeLabelJp = "中高型 [" + k + "]";
            info.descriptionVi = "Phách 1 Thấp, Cao đến phách " + k + " rồi RƠI XUỐNG THẤP. Trợ từ đi sau là THẤP.";
            info.particlePitch = 'L';
            break;
        case PitchPatternType::odaka:
            info.pitchNumber = kernel;
            info.typeLabelVi = "Cao đuôi (Odaka)";
            info.typeLabelJp = "尾高型 [" + k + "]";
            info.descriptionVi = "Phách 1 Thấp, các phách sau Cao. Khi gắn trợ từ (như が), trợ từ BẮT BUỘC RƠI THẤP.";
            info.particlePitch = 'L';
            break;
    }
    // For たべる at kernel 2 this gives た L, べ H as the kernel, and る L. Heiban marks no kernel and
    // runs L then H.
    for (int i = 1; i <= count; ++i) {
        MoraInfo mora{.mora = moras[std::size_t(i - 1)]};
        switch (info.type) {
            case PitchPatternType::heiban: mora.pitch = i == 1 ? 'L' : 'H'; break;
            case PitchPatternType::atamadaka:
                mora.pitch = i == 1 ? 'H' : 'L';
                mora.isAccentKernel = i == 1;
                break;
            case PitchPatternType::nakadaka:
            case PitchPatternType::odaka:
                mora.pitch = i >= 2 && i <= kernel ? 'H' : 'L';
                mora.isAccentKernel = i == kernel;
                break;
        }
        info.moras.push_back(std::move(mora));
    }
    info.pairNoteVi = std::move(note);
    return info;
}

}  // namespace velmarin
