#pragma once
// DictionarySearch: the state and rules of the dictionary screen, which DictionaryView shows and drives.
// There is no dictionary on the device: each search asks the server once (vocabulary 50, kanji 30,
// grammar 30 at most) for the kind of `mode`, with the query exactly as typed and the level filter.
//   - search(): an empty query with no level empties the three lists and sends nothing; otherwise
//     `searching` is set and the screen's work on the main actor's next turn reads mode, query and
//     level as they are then and asks. A reply replaces its kind's list and empties the other two; a failure empties
//     all three and keeps the failure's Vietnamese text (`failure`, which the screen shows with "Thử lại"
//     instead of its idle placeholder); either clears `searching`, and every search clears the failure.
//     Searches in flight are neither cancelled nor awaited: replies are applied as they arrive, the last
//     deciding the lists.
//   - queryChanged(""): the learner cleared the field: the lists and the failure are emptied at once
//     (the idle placeholder is back), nothing is sent.
//   - chooseMode / chooseLevel: set the value, then search().
//   - toggleExpansion(v): one expanded vocabulary card at most; expanding a word whose collocations were
//     never asked for asks once (8 at most) and keeps the answer, an empty list on failure, for the life
//     of the screen (the lazy list's rows keep no state, so the cache lives here). Clearing or searching
//     keeps the expanded card and the cache.
// The texts a card shows, shares and saves are the static functions below.
// Lifetime: the screen holds it in a shared_ptr. Each operation that asks the server is given the
// screen's lifetime and runs its work there: the work touches nothing of the search after its request
// (a search holds it only to read what is asked), and its reply lands only while the screen lives.
// Thread safety: main actor only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"
#include "api/ServiceDTOs.h"
#include "runtime/Task.h"
#include "stores/SavedItemsStore.h"

namespace velmarin {

class VelmarinAPI;
struct ScreenLifetime;

class DictionarySearch : public std::enable_shared_from_this<DictionarySearch> {
public:
    enum Mode : int { vocabulary = 0, kanjiMode = 1, grammarMode = 2 };
    static constexpr std::int64_t kVocabLimit = 50, kKanjiLimit = 30, kGrammarLimit = 30, kCollocationLimit = 8;

    explicit DictionarySearch(std::shared_ptr<const VelmarinAPI> api);

    std::string query;
    int mode = vocabulary;
    std::optional<std::string> levelFilter;

    const std::vector<VocabDTO>& vocab() const { return vocab_; }
    const std::vector<KanjiDTO>& kanji() const { return kanji_; }
    const std::vector<GrammarDTO>& grammar() const { return grammar_; }
    std::optional<std::int64_t> expandedVocab() const { return expandedVocab_; }
    // The collocations fetched for a word, none while never asked for or still on their way.
    const std::vector<CollocationDTO>* collocations(std::int64_t vocabId) const;
    bool searching() const { return searching_; }
    // The last search's failure, in Vietnamese; none after a reply or while a search runs.
    const std::optional<std::string>& failure() const { return failure_; }
    // All three lists empty, no search under way and no failure: the screen shows its placeholder.
    bool isEmpty() const { return vocab_.empty() && kanji_.empty() && grammar_.empty() && !searching_ && !failure_; }

    void search(const ScreenLifetime& screen);
    void queryChanged(const std::string& now);
    void chooseMode(const ScreenLifetime& screen, int next);
    void chooseLevel(const ScreenLifetime& screen, std::optional<std::string> level);
    void toggleExpansion(const ScreenLifetime& screen, const VocabDTO& word);

    // "On: …   Kun: …   n nét": the parts that apply, the first three readings of each kind.
    static std::string readingLine(const KanjiDTO& k);
    static std::string shareText(const VocabDTO& v, const std::string& lang);    // "expr (reading) — meaning"
    static std::string shareText(const KanjiDTO& k, const std::string& lang);    // "ch — meaning"
    static std::string shareText(const GrammarDTO& g, const std::string& lang);  // "pattern — meaning"

    struct SaveArguments {
        SavedItemsStore::Kind kind;
        std::string key, title, subtitle, meaning, level;
        friend bool operator==(const SaveArguments&, const SaveArguments&) = default;
    };
    static SaveArguments saveArguments(const VocabDTO& v, const std::string& lang);
    static SaveArguments saveArguments(const KanjiDTO& k, const std::string& lang);
    static SaveArguments saveArguments(const GrammarDTO& g, const std::string& lang);

private:
    // A search's reply: the asked kind's list, the other two empty (all three after a failure, which
    // is told).
    struct Found {
        std::vector<VocabDTO> vocab;
        std::vector<KanjiDTO> kanji;
        std::vector<GrammarDTO> grammar;
        std::optional<std::string> failure;
    };
    runtime::Task<Found> asked() const;
    void found(Found reply);
    static runtime::Task<std::vector<CollocationDTO>> fetchCollocations(std::shared_ptr<const VelmarinAPI> api,
                                                                        std::string expression);
    void clearLists();

    std::shared_ptr<const VelmarinAPI> api_;
    std::vector<VocabDTO> vocab_;
    std::vector<KanjiDTO> kanji_;
    std::vector<GrammarDTO> grammar_;
    std::optional<std::int64_t> expandedVocab_;
    std::map<std::int64_t, std::vector<CollocationDTO>> collocations_;
    bool searching_ = false;
    std::optional<std::string> failure_;
};

}  // namespace velmarin
