/*
 * Wraps an ICU RegexPattern that is compiled once and shared, converting UTF-8 to ICU strings for
 * each call and the result back. compile reports a pattern that fails as an Error. search and
 * removeAll each make a matcher of their own, and turn an ICU failure into no match or the text
 * unchanged, with a log line.
 */
#include "system/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "system/Log.h"

namespace velmarin::platform {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {
icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// ICU fails a match only for want of memory or on its backtracking limits; the caller gets "no match"
// (or the text unchanged), and the log says why.
void logFailure(const char* operation, UErrorCode status) {
    Log::error("regex", std::string(operation) + " failed: " + u_errorName(status));
}
}  // namespace

Expected<Regex> Regex::compile(std::string_view pattern) {
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    // where.offset records where in the pattern parsing stopped, and the error message carries it.
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(unicodeOf(pattern), 0, where, status));
    if (U_FAILURE(status) || !compiled)
        return fail("regex", "the pattern does not compile (" + std::string(u_errorName(status)) + " at offset " +
                                 std::to_string(where.offset) + "): " + std::string(pattern));
    // Copies of a Regex share this one compiled pattern through the pointer to const.
    return Regex(std::make_shared<const Compiled>(Compiled{std::move(compiled)}));
}

bool Regex::search(std::string_view text) const {
    const icu::UnicodeString unicode = unicodeOf(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(unicode, status));
    // find runs only when the matcher was made, and status carries a failure from either step to
    // the one log call.
    const bool found = U_SUCCESS(status) && matcher->find(status);
    if (U_FAILURE(status)) logFailure("search", status);
    return U_SUCCESS(status) && found;
}

std::string Regex::removeAll(std::string_view text) const {
    const icu::UnicodeString unicode = unicodeOf(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(unicode, status));
    icu::UnicodeString kept;
    // Replacing with an empty string removes each match.
    if (U_SUCCESS(status)) kept = matcher->replaceAll(icu::UnicodeString(), status);
    if (U_FAILURE(status)) {
        logFailure("removal", status);
        // On failure the input is returned, never a partial replacement.
        kept = unicode;
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

}  // namespace velmarin::platform
