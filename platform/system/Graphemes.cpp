#include "system/Graphemes.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace velmarin::platform {

std::vector<std::string> splitGraphemes(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    // Making an iterator loads the break rules (a millisecond or more); each thread keeps its own.
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    if (!breaks) {
        // Without the break data every code point stands alone, which is right for kana and kanji.
        for (std::int32_t i = 0; i < unicode.length();) {
            const std::int32_t next = unicode.moveIndex32(i, 1);
            std::string piece;
            unicode.tempSubStringBetween(i, next).toUTF8String(piece);
            out.push_back(std::move(piece));
            i = next;
        }
        return out;
    }
    breaks->setText(unicode);
    for (std::int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next()) {
        std::string piece;
        unicode.tempSubStringBetween(start, end).toUTF8String(piece);
        out.push_back(std::move(piece));
    }
    return out;
}

std::size_t countGraphemes(std::string_view text) { return splitGraphemes(text).size(); }

}  // namespace velmarin::platform
