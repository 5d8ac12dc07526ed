/*
 * Classifies code points into Japanese letters, Japanese punctuation and blanks, and strips
 * punctuation from UTF-8 text. spokenPart decodes the text one character at a time and uses
 * isJapanesePunctuation to decide which characters are blanked.
 */
#include "pronunciation/JapaneseText.h"

#include "system/Utf8.h"

namespace velmarin {

bool isJapaneseLetter(char32_t c) {
    // The three ranges on the line before 々 are the kanji blocks: CJK extension A, the unified
    // ideographs and the compatibility ideographs.
    return (c >= 0x3041 && c <= 0x309F) ||  // hiragana, the voicing marks and ゝゞ
           (c >= 0x30A1 && c <= 0x30FF) ||  // katakana, ・, ー and ヽヾ
           (c >= 0x31F0 && c <= 0x31FF) ||  // small katakana for Ainu sounds
           (c >= 0xFF66 && c <= 0xFF9F) ||  // half-width katakana
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           c == 0x3005;  // 々
}

bool isJapanesePunctuation(char32_t c) {
    return (c >= 0x3001 && c <= 0x3003) ||  // 、。〃
           (c >= 0x3008 && c <= 0x3011) ||  // 〈〉《》「」『』【】
           (c >= 0x3014 && c <= 0x301F) ||  // 〔〕〖〗〘〙〚〛〜〝〞〟
           c == 0x3030 ||                   // 〰
           (c >= 0xFF01 && c <= 0xFF0F) ||  // ！＂＃＄％＆＇（）＊＋，－．／
           (c >= 0xFF1A && c <= 0xFF20) ||  // ：；＜＝＞？＠
           (c >= 0xFF3B && c <= 0xFF40) ||  // ［＼］＾＿｀
           (c >= 0xFF5B && c <= 0xFF65) ||  // ｛｜｝～｟｠ and the half-width ｡｢｣､･
           c == 0x2025 || c == 0x2026 ||    // ‥ …
           c == U'!' || c == U'?' || c == U',' || c == U'.';
}

bool isTextBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x00A0 || c == 0x3000;
}

// Example: "こんにちは。" becomes "こんにちは " with a trailing blank. The first ill-formed sequence makes
// the whole input come back unchanged.
std::string spokenPart(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const platform::Utf8Sequence character = platform::readUtf8(text, at);
        if (!character.wellFormed()) return std::string(text);
        if (isJapanesePunctuation(character.codePoint)) out += ' ';
        else out.append(text.substr(at, character.length));
        at += character.length;
    }
    return out;
}

}  // namespace velmarin
