/*
 * Backs the look-up sheet: run sends the whole text to annotate on the background pool and stores
 * the tokens, tap moves an index selection, and static helpers build each chip's and detail's
 * lines from a single token.
 */
#include "reading/WordLookup.h"

#include "api/VelmarinAPI.h"
#include "system/Normalization.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

WordLookup::WordLookup(std::string text, std::shared_ptr<const VelmarinAPI> api, JapaneseTTS* voice)
    : text_(std::move(text)), api_(std::move(api)), voice_(voice) {}

const AnnotatedTokenDTO* WordLookup::selectedToken() const {
    // The selection survives reloads, so an index taken from an earlier, longer token list may lie
    // past a shorter reply; it then reads as nothing open.
    if (!selected_ || *selected_ >= tokens_.size()) return nullptr;
    return &tokens_[*selected_];
}

runtime::Task<void> WordLookup::run(std::shared_ptr<WordLookup> self) {
    self->loading_ = true;
    self->failed_ = false;
    // The job captures copies of the API pointer and the text, so the background work touches no
    // member of the model.
    auto job = runtime::onBackground([api = self->api_, text = self->text_] { return api->annotate(text); });
    auto reply = co_await job;
    if (reply) self->tokens_ = std::move(*reply);
    else self->failed_ = true;
    self->loading_ = false;
}

void WordLookup::tap(std::size_t index) {
    // Tapping the open token clears the selection; for example, with 3 open, tap(3) closes it and
    // tap(5) opens 5.
    selected_ = selected_ == index ? std::nullopt : std::optional(index);
}

void WordLookup::speak(const AnnotatedTokenDTO& token) const {
    if (voice_) voice_->speak(spokenText(token), JapaneseTTS::kStandardRate);
}

bool WordLookup::equal(const std::string& a, const std::string& b) { return platform::canonicallyEqual(a, b); }

std::string WordLookup::chipReading(const AnnotatedTokenDTO& token) {
    return token.reading && !equal(*token.reading, token.surface) ? *token.reading : " ";
}

std::optional<std::string> WordLookup::detailReading(const AnnotatedTokenDTO& token) {
    if (!token.reading || equal(*token.reading, token.surface)) return std::nullopt;
    return token.reading;
}

std::optional<std::string> WordLookup::rootLine(const AnnotatedTokenDTO& token) {
    if (!present(token.rootForm) || equal(*token.rootForm, token.surface)) return std::nullopt;
    return "Gốc: " + *token.rootForm;
}

std::optional<std::string> WordLookup::hanVietLine(const AnnotatedTokenDTO& token) {
    if (!present(token.hanViet)) return std::nullopt;
    return "Hán-Việt: " + *token.hanViet;
}

std::string WordLookup::spokenText(const AnnotatedTokenDTO& token) {
    // Uses present, so an empty reading falls back to the surface, while chipReading and
    // detailReading test only that a reading is there.
    return present(token.reading) ? *token.reading : token.surface;
}

std::string WordLookup::accessibilityLabel(const AnnotatedTokenDTO& token) {
    return token.surface + " " + token.reading.value_or("");
}

WordLookup::SaveArguments WordLookup::saveArguments(const AnnotatedTokenDTO& token) {
    return {SavedItemsStore::Kind::vocab, token.surface, token.surface, token.reading.value_or(""),
            token.meaningVi.value_or(""), token.level.value_or("")};
}

}  // namespace velmarin
