#pragma once
// JapaneseText: how the pronunciation practice reads a text the learner typed: which characters are
// Japanese letters (kana, kanji and the marks written with them), which are the punctuation and blanks
// that belong to Japanese text (。、「」！？…, full-width and ideographic spaces), and the part of a text
// that is spoken, which a take is scored against. Punctuation is written, not said: a target
// "こんにちは。" is spoken as こんにちは, and a recogniser that adds "。" to what it heard has said
// nothing more.
// Thread safety: pure functions.

#include <string>
#include <string_view>

namespace velmarin {

// Hiragana, katakana (full and half width, with ー, ・ and the voicing and iteration marks), kanji and 々.
bool isJapaneseLetter(char32_t c);
// 、。「」『』【】〜 and the other brackets and marks of Japanese text, the full-width forms of ！？（）, ‥ and
// …, and the Latin sentence marks ! ? , . a phone's Japanese keyboard also offers.
bool isJapanesePunctuation(char32_t c);
// A space, a tab, a line break, the no-break space or the ideographic space.
bool isTextBlank(char32_t c);

// `text` without its punctuation (a mark becomes a blank, so the words it parted stay apart); a text
// that is not UTF-8 is given back as it is.
std::string spokenPart(std::string_view text);

}  // namespace velmarin
