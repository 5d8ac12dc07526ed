/*
 * Keeps the dictionary screen's state and changes it. search, and the choose methods that call it,
 * hand the screen's lifetime a task from asked(); its reply goes to found, which replaces all
 * three lists and the failure together. toggleExpansion tracks the single expanded word and fills
 * the collocation cache through fetchCollocations. The static helpers build the kanji reading
 * line, share texts and save arguments from the DTOs alone.
 */
#include "screens/dictionary/DictionarySearch.h"

#include "api/VelmarinAPI.h"
#include "shell/ScreenLifetime.h"

namespace velmarin {

namespace {

// Joins at most `most` parts, with the separator only between them: ["a","b","c","d"], 3, "・"
// gives "a・b・c". An empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::size_t most, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size() && i < most; ++i) out += (i ? separator : "") + parts[i];
    return out;
}

}  // namespace

DictionarySearch::DictionarySearch(std::shared_ptr<const VelmarinAPI> api) : api_(std::move(api)) {}

// A null return means never fetched or still on the way. A non-null pointer to an empty list means
// the fetch finished with nothing or failed.
const std::vector<CollocationDTO>* DictionarySearch::collocations(std::int64_t vocabId) const {
    auto it = collocations_.find(vocabId);
    return it == collocations_.end() ? nullptr : &it->second;
}

void DictionarySearch::clearLists() {
    vocab_.clear();
    kanji_.clear();
    grammar_.clear();
}

void DictionarySearch::search(const ScreenLifetime& screen) {
    // Cleared before the early return, so emptying the query also drops a shown failure.
    failure_.reset();
    if (query.empty() && !levelFilter) {
        clearLists();
        return;
    }
    searching_ = true;
    auto self = shared_from_this();
    // The reply closure holds a shared_ptr, so found() runs on a live object whenever the lifetime
    // lets the reply land.
    screen.run(self, asked(), [self](Found reply) { self->found(std::move(reply)); });
}

runtime::Task<DictionarySearch::Found> DictionarySearch::asked() const {
    // What is asked is read now, when the work runs, not when the search was started.
    const int kind = mode;
    const std::string text = query;
    const std::optional<std::string> level = levelFilter;
    auto api = api_;
    Found reply;
    // The asked kind's list, or the failure's text.
    auto keep = [&reply](auto& list, auto got) {
        if (got) list = std::move(*got);
        else reply.failure = got.error().errorDescription();
    };
    // Any mode other than vocabulary or kanjiMode falls through to a grammar search.
    if (kind == vocabulary) {
        auto job = runtime::onBackground([api, text, level] { return api->searchVocab(text, level, kVocabLimit, false); });
        keep(reply.vocab, co_await job);
    } else if (kind == kanjiMode) {
        auto job = runtime::onBackground([api, text, level] { return api->searchKanji(text, level, kKanjiLimit); });
        keep(reply.kanji, co_await job);
    } else {
        auto job = runtime::onBackground([api, text, level] { return api->searchGrammar(text, level, kGrammarLimit); });
        keep(reply.grammar, co_await job);
    }
    co_return reply;
}

void DictionarySearch::found(Found reply) {
    // Each list is replaced even when empty in the reply, so a kanji reply, for example, clears
    // the vocabulary and grammar lists.
    vocab_ = std::move(reply.vocab);
    kanji_ = std::move(reply.kanji);
    grammar_ = std::move(reply.grammar);
    failure_ = std::move(reply.failure);
    searching_ = false;
}

void DictionarySearch::queryChanged(const std::string& now) {
    // Typing does not search; only a change to the empty string acts.
    if (!now.empty()) return;
    clearLists();
    failure_.reset();
}

void DictionarySearch::chooseMode(const ScreenLifetime& screen, int next) {
    // Set before search because asked() reads `mode` when the work runs.
    mode = next;
    search(screen);
}

void DictionarySearch::chooseLevel(const ScreenLifetime& screen, std::optional<std::string> level) {
    levelFilter = std::move(level);
    search(screen);
}

void DictionarySearch::toggleExpansion(const ScreenLifetime& screen, const VocabDTO& word) {
    // Tapping the expanded word collapses it; tapping another word moves the expansion to that
    // word.
    const bool wasExpanded = expandedVocab_ == word.id;
    expandedVocab_ = wasExpanded ? std::nullopt : std::optional(word.id);
    // No request on collapse or when the cache already holds the word's entry.
    if (wasExpanded || collocations_.contains(word.id)) return;
    screen.run(fetchCollocations(api_, word.expression),
               [self = shared_from_this(), id = word.id](std::vector<CollocationDTO> found) { self->collocations_[id] = std::move(found); });
}

runtime::Task<std::vector<CollocationDTO>> DictionarySearch::fetchCollocations(std::shared_ptr<const VelmarinAPI> api,
                                                                               std::string expression) {
    auto job = runtime::onBackground([api, expression] {
        return api->collocations(expression, std::nullopt, std::nullopt, kCollocationLimit);
    });
    auto reply = co_await job;
    // A failed request yields an empty list, which is cached like a real answer, so it is not
    // asked again while this object lives.
    co_return reply ? std::move(*reply) : std::vector<CollocationDTO>{};
}

// Each part is added only when it applies: two on readings, no kun readings and 7 strokes give
// "On: a・b   7 nét". Missing strokes are left out, while a stroke count of 0 is still shown.
std::string DictionarySearch::readingLine(const KanjiDTO& k) {
    std::vector<std::string> parts;
    if (!k.onReadings.empty()) parts.push_back("On: " + joined(k.onReadings, 3, "・"));
    if (!k.kunReadings.empty()) parts.push_back("Kun: " + joined(k.kunReadings, 3, "・"));
    if (k.strokes) parts.push_back(std::to_string(*k.strokes) + " nét");
    return joined(parts, parts.size(), "   ");
}

std::string DictionarySearch::shareText(const VocabDTO& v, const std::string& lang) {
    return v.expression + " (" + v.reading + ") — " + v.displayMeaning(lang);
}
std::string DictionarySearch::shareText(const KanjiDTO& k, const std::string& lang) {
    return k.ch + " — " + k.displayMeaning(lang);
}
std::string DictionarySearch::shareText(const GrammarDTO& g, const std::string& lang) {
    return g.pattern + " — " + g.displayMeaning(lang);
}

DictionarySearch::SaveArguments DictionarySearch::saveArguments(const VocabDTO& v, const std::string& lang) {
    // Only the first level is used; with no levels the level is empty. Key and title are both the
    // expression.
    return {SavedItemsStore::Kind::vocab, v.expression, v.expression, v.reading, v.displayMeaning(lang),
            v.levels.empty() ? "" : v.levels.front()};
}
DictionarySearch::SaveArguments DictionarySearch::saveArguments(const KanjiDTO& k, const std::string& lang) {
    // All Sino-Vietnamese readings are joined as the subtitle, with no cap.
    return {SavedItemsStore::Kind::kanji, k.ch, k.ch, joined(k.hanViet, k.hanViet.size(), "・"), k.displayMeaning(lang), k.level};
}
DictionarySearch::SaveArguments DictionarySearch::saveArguments(const GrammarDTO& g, const std::string& lang) {
    // Grammar has no subtitle; the pattern serves as both key and title.
    return {SavedItemsStore::Kind::grammar, g.pattern, g.pattern, "", g.displayMeaning(lang), g.level};
}

}  // namespace velmarin
