#pragma once
// KanaReader: Japanese text as it is pronounced, in katakana, read by MeCab with the IPADIC dictionary.
// Speech needs it because the Japanese voice reads no kanji; pronunciation scoring can read with it
// too. Each word gives the dictionary's pronunciation (は as a particle is ワ, 東京 トーキョー); a word
// the dictionary does not know (Latin letters, digits, rare kanji) stays as written.
// Text without kanji is already a reading (a card's own kana, which IPADIC may misread: はし as a
// particle pair), so speakable() leaves it untouched and reads only text with kanji.
// The dictionary is opened by its path, with no MeCab configuration file and no mecab program.
// shared() opens the one reader of the process on first use; when the dictionary is missing it is
// null (logged once) and speech goes on with the text as written.
// Thread safety: every member from any thread; one tagger, calls serialised by mutex_.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "system/Error.h"

struct mecab_t;

namespace velmarin::platform::speech {

class KanaReader {
public:
    // Debian's UTF-8 build of IPADIC (mecab-ipadic-utf8).
    static constexpr const char* kDictionaryPath = "/var/lib/mecab/dic/ipadic-utf8";

    static Expected<std::unique_ptr<KanaReader>> open(const std::string& dictionaryPath = kDictionaryPath);
    static KanaReader* shared();
    ~KanaReader();
    KanaReader(const KanaReader&) = delete;
    KanaReader& operator=(const KanaReader&) = delete;

    // Every word in katakana as pronounced; unknown words as written; spaces and line breaks kept.
    std::string pronunciation(std::string_view text) const;
    // The text to hand a Japanese voice: pronunciation() when the text holds a kanji, else the text.
    std::string speakable(std::string_view text) const;

    static bool containsKanji(std::string_view text);

private:
    explicit KanaReader(mecab_t* tagger) : tagger_(tagger) {}

    mutable std::mutex mutex_;
    mecab_t* tagger_;  // guarded by mutex_
};

}  // namespace velmarin::platform::speech
