/*
 * Folds text for accent- and case-insensitive substring search with ICU, by decomposing, dropping
 * combining marks, recomposing and case-folding. matchesSearch folds the query once per call and
 * folds each of the item's fields again on every call.
 */
#include "system/search/SearchText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "system/Log.h"

namespace velmarin::platform {

std::string foldedForSearch(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        Log::error("search", std::string("text normalisation unavailable: ") + u_errorName(status));
        // If ICU cannot provide the normalisers, the text comes back unfolded, so matching falls
        // back to plain substring search.
        return std::string(utf8);
    }
    const icu::UnicodeString decomposed =
        nfkd->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size()))), status);
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // Drops the combining diacritical marks that NFKD separated out, so "é" becomes "e". The
        // code points 0x0110 and 0x0111 are replaced by 'd'.
        if (c >= 0x0300 && c <= 0x036F) continue;
        stripped.append(c == 0x0110 || c == 0x0111 ? UChar32('d') : c);
    }
    icu::UnicodeString composed = nfc->normalize(stripped, status);
    if (U_FAILURE(status)) return std::string(utf8);
    composed.foldCase();
    std::string out;
    composed.toUTF8String(out);
    return out;
}

bool matchesSearch(const SearchableItem& item, std::string_view query) {
    const std::string folded = foldedForSearch(query);
    // A query that folds to whitespace alone matches nothing.
    if (folded.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return false;
    auto contains = [&](const std::string& text) { return foldedForSearch(text).find(folded) != std::string::npos; };
    // The query must appear as a substring of the title, the description or any single keyword.
    if (contains(item.title) || contains(item.contentDescription)) return true;
    for (const auto& keyword : item.keywords)
        if (contains(keyword)) return true;
    return false;
}

}  // namespace velmarin::platform
