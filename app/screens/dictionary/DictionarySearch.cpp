#include "screens/dictionary/DictionarySearch.h"

#include "api/VelmarinAPI.h"

namespace velmarin {

namespace {

std::string joined(const std::vector<std::string>& parts, std::size_t most, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size() && i < most; ++i) out += (i ? separator : "") + parts[i];
    return out;
}

}  // namespace

DictionarySearch::DictionarySearch(std::shared_ptr<const VelmarinAPI> api) : api_(std::move(api)) {}

const std::vector<CollocationDTO>* DictionarySearch::collocations(std::int64_t vocabId) const {
    auto it = collocations_.find(vocabId);
    return it == collocations_.end() ? nullptr : &it->second;
}

void DictionarySearch::clearLists() {
    vocab_.clear();
    kanji_.clear();
    grammar_.clear();
}

void DictionarySearch::search() {
    if (query.empty() && !levelFilter) {
        clearLists();
        return;
    }
    searching_ = true;
    runtime::spawn(runSearch(shared_from_this()));
}

runtime::Task<void> DictionarySearch::runSearch(std::shared_ptr<DictionarySearch> self) {
    // What is asked is read now, when the task runs, not when the search was started.
    const int mode = self->mode;
    const std::string query = self->query;
    const std::optional<std::string> level = self->levelFilter;
    auto api = self->api_;
    if (mode == vocabulary) {
        auto job = runtime::onBackground([api, query, level] { return api->searchVocab(query, level, kVocabLimit, false); });
        auto reply = co_await job;
        self->clearLists();
        if (reply) self->vocab_ = std::move(*reply);
    } else if (mode == kanjiMode) {
        auto job = runtime::onBackground([api, query, level] { return api->searchKanji(query, level, kKanjiLimit); });
        auto reply = co_await job;
        self->clearLists();
        if (reply) self->kanji_ = std::move(*reply);
    } else {
        auto job = runtime::onBackground([api, query, level] { return api->searchGrammar(query, level, kGrammarLimit); });
        auto reply = co_await job;
        self->clearLists();
        if (reply) self->grammar_ = std::move(*reply);
    }
    self->searching_ = false;
}

void DictionarySearch::queryChanged(const std::string& now) {
    if (now.empty()) clearLists();
}

void DictionarySearch::chooseMode(int next) {
    mode = next;
    search();
}

void DictionarySearch::chooseLevel(std::optional<std::string> level) {
    levelFilter = std::move(level);
    search();
}

void DictionarySearch::toggleExpansion(const VocabDTO& word) {
    const bool wasExpanded = expandedVocab_ == word.id;
    expandedVocab_ = wasExpanded ? std::nullopt : std::optional(word.id);
    if (wasExpanded || collocations_.contains(word.id)) return;
    runtime::spawn(fetchCollocations(shared_from_this(), word.id, word.expression));
}

runtime::Task<void> DictionarySearch::fetchCollocations(std::shared_ptr<DictionarySearch> self, std::int64_t id,
                                                        std::string expression) {
    auto api = self->api_;
    auto job = runtime::onBackground([api, expression] {
        return api->collocations(expression, std::nullopt, std::nullopt, kCollocationLimit);
    });
    auto reply = co_await job;
    self->collocations_[id] = reply ? std::move(*reply) : std::vector<CollocationDTO>{};
}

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
    return {SavedItemsStore::Kind::vocab, v.expression, v.expression, v.reading, v.displayMeaning(lang),
            v.levels.empty() ? "" : v.levels.front()};
}
DictionarySearch::SaveArguments DictionarySearch::saveArguments(const KanjiDTO& k, const std::string& lang) {
    return {SavedItemsStore::Kind::kanji, k.ch, k.ch, joined(k.hanViet, k.hanViet.size(), "・"), k.displayMeaning(lang), k.level};
}
DictionarySearch::SaveArguments DictionarySearch::saveArguments(const GrammarDTO& g, const std::string& lang) {
    return {SavedItemsStore::Kind::grammar, g.pattern, g.pattern, "", g.displayMeaning(lang), g.level};
}

}  // namespace velmarin
