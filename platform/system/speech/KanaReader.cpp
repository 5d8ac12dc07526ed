/*
 * Turns Japanese text into its pronunciation by running MeCab over it and taking each word's
 * pronunciation field from the dictionary's feature string. Text between the words MeCab returns
 * is copied through, and a word without a pronunciation stays as written. A small UTF-8 decoder
 * lets containsKanji spare kana-only text the tagger.
 */
#include "system/speech/KanaReader.h"

#include <vector>

#include "system/Log.h"
#include "system/speech/SpeechLibraries.h"

namespace velmarin::platform::speech {

namespace {
// IPADIC's features: part of speech (4 fields), conjugation type and form, base form, reading,
// pronunciation.
constexpr std::size_t kPronunciationField = 8;

// The field at a zero-based index of a comma-separated list: ("a,b,c", 1) gives "b", the last
// field runs to the end, and ("a,b", 5) gives an empty string.
std::string field(std::string_view csv, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = csv.find(',', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    const std::size_t end = csv.find(',', start);
    return std::string(csv.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

char32_t decode(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // Length comes from the lead byte; a continuation byte or a lead above 0xF7 counts as one byte
    // holding its own value.
    std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    if (i + extra >= s.size()) extra = 0;  // a cut-off sequence counts as one byte
    // For 東, E6 9D B1: the lead keeps 0x6, and each continuation adds six bits, 0x19D and then
    // 0x6771.
    char32_t c = extra == 0 ? lead : char32_t(lead & (0x7F >> (extra + 1)));
    for (std::size_t k = 1; k <= extra; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return c;
}
}  // namespace

Expected<std::unique_ptr<KanaReader>> KanaReader::open(const std::string& dictionaryPath) {
    // No configuration file: the dictionary's own dicrc is all the tagger needs.
    const auto& mecab = MecabLibrary::load();
    if (!mecab) return fail("speech", mecab.error().message);
    // The tagger takes its options as a command line; argv points into args, which outlives the
    // create call.
    std::vector<std::string> args{"velmarin", "-r", "/dev/null", "-d", dictionaryPath};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    mecab_t* tagger = mecab->create(int(argv.size()), argv.data());
    if (!tagger) return fail("speech", std::string("MeCab could not open ") + dictionaryPath + ": " + mecab->error(nullptr));
    return std::unique_ptr<KanaReader>(new KanaReader(tagger));
}

KanaReader* KanaReader::shared() {
    // Opened once, as a function-local static; a failure is logged that one time, and every later
    // call gets null.
    static const std::unique_ptr<KanaReader> reader = [] {
        auto opened = open();
        if (!opened) {
            Log::error("speech", opened.error().message + "; kanji are spoken as written");
            return std::unique_ptr<KanaReader>();
        }
        return std::move(*opened);
    }();
    return reader.get();
}

KanaReader::~KanaReader() { MecabLibrary::load()->destroy(tagger_); }

std::string KanaReader::pronunciation(std::string_view text) const {
    std::string out;
    // The lock stays held while the nodes are read, since they come from the one shared tagger.
    const std::lock_guard lock(mutex_);
    const mecab_node_t* node = MecabLibrary::load()->parse(tagger_, text.data(), text.size());
    if (!node) {
        Log::error("speech", std::string("MeCab could not read a text: ") + MecabLibrary::load()->error(tagger_));
        return std::string(text);
    }
    std::size_t consumed = 0;  // bytes of the input written so far; MeCab skips white space
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
        // surface points into the input, so its offset places the word; any gap before it is
        // copied through as written.
        const std::size_t begin = std::size_t(node->surface - text.data());
        if (begin > consumed) out.append(text.substr(consumed, begin - consumed));
        const std::string_view surface(node->surface, node->length);
        const std::string spoken = node->feature ? field(node->feature, kPronunciationField) : std::string();
        // An empty field or "*" leaves the surface form.
        out += spoken.empty() || spoken == "*" ? std::string(surface) : spoken;
        consumed = begin + node->length;
    }
    // Whatever follows the last word, such as trailing white space, is kept.
    if (consumed < text.size()) out.append(text.substr(consumed));
    return out;
}

std::string KanaReader::speakable(std::string_view text) const {
    return containsKanji(text) ? pronunciation(text) : std::string(text);
}

bool KanaReader::containsKanji(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = decode(text, i);
        // CJK ideographs, their extension A, the iteration mark 々 and the compatibility block.
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == 0x3005 || (c >= 0xF900 && c <= 0xFAFF))
            return true;
    }
    return false;
}

}  // namespace velmarin::platform::speech
