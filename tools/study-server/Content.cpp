/*
 * Loads the study content once from fixed JSON files in a folder into in-memory record lists, and
 * answers every query from those lists. Content::load reads the files in a set order and decodes
 * each into typed records; any unreadable, unparsable or undecodable file fails the whole load.
 * Derived counts are filled in only after all files have loaded. The search and listing methods
 * share takeMatching, which walks a list in stored order and keeps the first matches up to a
 * limit. annotate builds a surface dictionary from vocabulary, verb stems, kanji and annotation
 * words on each call, then splits text by longest match.
 */
#include "Content.h"

#include <algorithm>
#include <functional>
#include <random>

#include "models/ItemKey.h"
#include "system/AtomicFile.h"
#include "system/BoundedJson.h"

namespace velmarin::studyserver {

namespace {

// Reads and parses one content file. A read failure passes the reader's error on unchanged, while
// text that is not JSON gives a parse error carrying the path.
Expected<Json> readJsonFile(const std::filesystem::path& path) {
    auto text = platform::readFile(path);
    if (!text) return tl::unexpected(text.error());
    auto json = platform::parseBounded<Json>(*text);
    if (!json) return fail("parse", path.string() + ": not JSON");
    return std::move(*json);
}

// Decodes a JSON list into records using each type's fromJson.
template <class T>
std::vector<T> records(const Json& json) {
    return wire::readList<T>(json, T::fromJson);
}

// Lowers ASCII letters only. Bytes of other scripts are left as they are, so non-ASCII text
// matches only byte for byte.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Case-insensitive substring test over ASCII letters. An empty needle matches any text.
bool contains(const std::string& haystack, const std::string& needle) {
    return lowered(haystack).find(lowered(needle)) != std::string::npos;
}

bool anyContains(const std::vector<std::string>& texts, const std::string& needle) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return contains(t, needle); });
}

// A missing or empty wanted level matches every record.
bool levelMatches(const std::optional<std::string>& wanted, const std::string& level) {
    return !wanted || wanted->empty() || *wanted == level;
}

// A negative limit becomes zero, which makes every result empty.
std::size_t capped(std::int64_t limit) { return limit < 0 ? 0 : static_cast<std::size_t>(limit); }

// Keeps matching records in their stored order and stops once the limit is reached. With a limit
// of 3 and matches at positions 2, 5, 9 and 11, the records at 2, 5 and 9 are returned.
template <class T, class Keep>
Json takeMatching(const std::vector<T>& all, std::int64_t limit, Keep keep) {
    Json out = Json::array();
    for (const T& item : all) {
        // The limit is checked before each record, so a limit of 0 returns an empty array without
        // testing any record.
        if (out.size() >= capped(limit)) break;
        if (keep(item)) out.push_back(item.toJson());
    }
    return out;
}

// ---- UTF-8 for the annotator

char32_t decodeAt(const std::string& text, std::size_t i, std::size_t& length) {
    // Decodes the character starting at byte i and sets length to its byte count. Only the lead
    // byte is checked, plus whether enough bytes remain; continuation bytes are taken as they are.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = b(i);
    if (b0 < 0x80) { length = 1; return b0; }
    if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size()) { length = 2; return ((b0 & 0x1F) << 6) | (b(i + 1) & 0x3F); }
    if ((b0 & 0xF0) == 0xE0 && i + 2 < text.size()) {
        length = 3;
        return ((b0 & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    }
    if ((b0 & 0xF8) == 0xF0 && i + 3 < text.size()) {
        length = 4;
        return ((b0 & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    }
    length = 1;  // a stray byte stands alone
    return 0xFFFD;
}

// Counts as kanji the main and extension A ideograph blocks, plus U+3005.
bool isKanji(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == 0x3005; }

enum class Script { kanji, hiragana, katakana, other };

// Assigns a character to a script by its block. Katakana also covers its phonetic extensions, so a
// run mixing both stays one script.
Script scriptOf(char32_t c) {
    if (isKanji(c)) return Script::kanji;
    if (c >= 0x3040 && c <= 0x309F) return Script::hiragana;
    if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)) return Script::katakana;
    return Script::other;
}

// Returns true as soon as any decoded character is kanji. Undecodable bytes decode to U+FFFD and
// never count.
bool hasKanji(const std::string& text) {
    for (std::size_t i = 0, n = 0; i < text.size(); i += n)
        if (isKanji(decodeAt(text, i, n))) return true;
    return false;
}

// The masu stem of a verb's dictionary form: 食べる → 食べ, 飲む → 飲み, 来る → 来.
std::optional<std::string> masuStem(const std::string& word, const std::vector<std::string>& pos) {
    // Maps a v5 verb's final kana to the kana that replaces it in the stem.
    static const std::map<std::string, std::string> uToI = {{"う", "い"}, {"く", "き"}, {"ぐ", "ぎ"}, {"す", "し"},
                                                           {"つ", "ち"}, {"ぬ", "に"}, {"ぶ", "び"}, {"む", "み"},
                                                           {"る", "り"}};
    // A word shorter than one kana ending has nothing that can be stripped.
    if (word.size() < 3) return std::nullopt;
    std::string head = word.substr(0, word.size() - 3);  // every kana ending is three bytes
    std::string last = word.substr(word.size() - 3);
    // Tags are tried in order and the first that fits decides. A v1 or vk verb drops its final る,
    // and any tag starting with v5 swaps the final kana: 飲む with a v5 tag gives 飲 plus み. A word
    // that no tag fits gives nullopt.
    for (const std::string& tag : pos) {
        if ((tag == "v1" || tag == "vk") && last == "る") return head;
        if (tag.rfind("v5", 0) == 0) {
            auto found = uToI.find(last);
            if (found != uToI.end()) return head + found->second;
        }
    }
    return std::nullopt;
}

}  // namespace

// The steps run in order, and the first file that cannot be read or parsed ends the load with its
// error. A decode error is reported with the file's name.
Expected<Content> Content::load(const std::filesystem::path& folder) {
    Content content;
    auto file = [&](const char* name) { return readJsonFile(folder / name); };
    try {
        struct Step {
            const char* name;
            std::function<void(const Json&)> apply;
        };
        const Step steps[] = {
            {"vocab.json", [&](const Json& j) { content.vocab_ = records<VocabDTO>(j); }},
            {"kanji.json", [&](const Json& j) { content.kanji_ = records<KanjiDTO>(j); }},
            {"grammar.json", [&](const Json& j) { content.grammar_ = records<GrammarDTO>(j); }},
            {"courses.json",
             [&](const Json& j) {
                 // Each key of courses.json is a course id, and its value is the full workspaces
                 // of that course's lessons.
                 for (auto it = j.begin(); it != j.end(); ++it)
                     content.courses_[it.key()] = records<LessonWorkspaceDTO>(it.value());
             }},
            {"course_listings.json",
             [&](const Json& j) {
                 // Lessons listed without a workspace, keyed by course id in the same way.
                 for (auto it = j.begin(); it != j.end(); ++it)
                     content.listedOnly_[it.key()] = records<CourseLessonDTO>(it.value());
             }},
            {"reading.json", [&](const Json& j) { content.reading_ = records<ReadingPassageDTO>(j); }},
            {"listening.json", [&](const Json& j) { content.listening_ = records<ListeningPassageDTO>(j); }},
            {"conversations.json", [&](const Json& j) { content.conversations_ = records<ConversationDTO>(j); }},
            {"exam.json",
             [&](const Json& j) {
                 // Every task's count starts at 0 and is counted per level in examTasks. A missing
                 // "tasks" or "questions" key throws a JSON exception, which is caught by the
                 // outer handler.
                 for (const Json& task : j.at("tasks"))
                     content.examTasks_.push_back({task.at("task"), task.at("task_label"), 0});
                 content.examQuestions_ = records<ExamQuestionDTO>(j.at("questions"));
             }},
            {"patterns.json", [&](const Json& j) { content.patterns_ = records<SentencePatternDTO>(j); }},
            {"collocations.json", [&](const Json& j) { content.collocations_ = records<CollocationDTO>(j); }},
            {"bottlenecks.json",
             [&](const Json& j) {
                 // Decoding works on a copy in which every item's size is set to 0. The stored
                 // sizes are replaced only after every file has loaded.
                 Json withSizes = j;
                 for (Json& item : withSizes) item["impact_lexicon_size"] = 0;  // counted below
                 content.bottlenecks_ = records<RootBottleneckDTO>(withSizes);
             }},
            {"explain.json", [&](const Json& j) { content.explainTemplates_ = j; }},
            {"annotations.json", [&](const Json& j) { content.annotationWords_ = records<AnnotatedTokenDTO>(j); }},
        };
        for (const Step& step : steps) {
            auto json = file(step.name);
            if (!json) return tl::unexpected(json.error());
            try {
                step.apply(*json);
            } catch (const wire::DecodeError& error) {
                return fail("content", std::string(step.name) + ": " + error.what());
            }
        }
    } catch (const Json::exception& error) {
        return fail("content", error.what());
    }
    // A root's impact is the number of vocabulary expressions that contain it as a substring; a
    // root found inside 3 expressions gets 3.
    for (RootBottleneckDTO& root : content.bottlenecks_)
        root.impactLexiconSize = std::count_if(content.vocab_.begin(), content.vocab_.end(), [&](const VocabDTO& v) {
            return v.expression.find(root.testedRoot) != std::string::npos;
        });
    return content;
}

Json Content::searchVocab(const std::string& query, const std::optional<std::string>& level, std::int64_t limit,
                          bool withExamples) const {
    // A word is kept when the level is unset, empty or among its levels, and the query is empty or
    // found in its expression, reading, hanViet, or any glossVi or glossEn entry.
    Json out = takeMatching(vocab_, limit, [&](const VocabDTO& v) {
        bool inLevel = !level || level->empty() || std::find(v.levels.begin(), v.levels.end(), *level) != v.levels.end();
        bool matches = query.empty() || contains(v.expression, query) || contains(v.reading, query) ||
                       contains(v.hanViet.value_or(""), query) || anyContains(v.glossVi, query) ||
                       anyContains(v.glossEn, query);
        return inLevel && matches;
    });
    // Only the returned JSON loses ex_ja and ex_vi; the stored records keep them, and matching
    // never looks at them.
    if (!withExamples)
        for (Json& record : out) {
            record.erase("ex_ja");
            record.erase("ex_vi");
        }
    return out;
}

Json Content::searchKanji(const std::string& query, const std::optional<std::string>& level, std::int64_t limit) const {
    return takeMatching(kanji_, limit, [&](const KanjiDTO& k) {
        // The query must equal the kanji character exactly, but only needs to be a substring of a
        // reading, hanViet or meaning entry.
        bool matches = query.empty() || k.ch == query || anyContains(k.onReadings, query) ||
                       anyContains(k.kunReadings, query) || anyContains(k.hanViet, query) ||
                       anyContains(k.meaningsVi, query) || anyContains(k.meaningsEn, query);
        return levelMatches(level, k.level) && matches;
    });
}

Json Content::searchGrammar(const std::string& query, const std::optional<std::string>& level,
                            std::int64_t limit) const {
    return takeMatching(grammar_, limit, [&](const GrammarDTO& g) {
        bool matches = query.empty() || contains(g.pattern, query) || contains(g.explanationVi, query) ||
                       contains(g.meaningEn, query);
        return levelMatches(level, g.level) && matches;
    });
}

std::optional<Json> Content::courseLessons(const std::string& courseId) const {
    auto course = courses_.find(courseId);
    auto listed = listedOnly_.find(courseId);
    // A course id known to either map is enough. Full workspaces come first, summarised with
    // counts of their vocab, kanji and grammar, then the listed-only lessons follow as stored.
    if (course == courses_.end() && listed == listedOnly_.end()) return std::nullopt;
    Json rows = Json::array();
    if (course != courses_.end())
        for (const LessonWorkspaceDTO& lesson : course->second)
            rows.push_back(CourseLessonDTO{lesson.lessonNo, lesson.title, lesson.descriptionVi,
                                           static_cast<std::int64_t>(lesson.vocab.size()),
                                           static_cast<std::int64_t>(lesson.kanji.size()),
                                           static_cast<std::int64_t>(lesson.grammar.size()), lesson.isReviewBlock}
                               .toJson());
    if (listed != listedOnly_.end())
        for (const CourseLessonDTO& lesson : listed->second) rows.push_back(lesson.toJson());
    return rows;
}

std::optional<Json> Content::lessonWorkspace(const std::string& courseId, std::int64_t lessonNo) const {
    auto course = courses_.find(courseId);
    // Only courses with workspaces can answer, so a listed-only course gives nullopt. The first
    // lesson with the number wins.
    if (course == courses_.end()) return std::nullopt;
    for (const LessonWorkspaceDTO& lesson : course->second)
        if (lesson.lessonNo == lessonNo) return lesson.toJson();
    return std::nullopt;
}

Json Content::passiveCard(const std::optional<std::string>& level, std::uint64_t turn) const {
    std::vector<const VocabDTO*> pool;
    for (const VocabDTO& v : vocab_)
        if (!level || std::find(v.levels.begin(), v.levels.end(), *level) != v.levels.end()) pool.push_back(&v);
    // When no word is at that level, the answer is JSON null.
    if (pool.empty()) return nullptr;
    // The turn picks a word in rotation: with 5 words in the pool, turn 7 picks index 2.
    const VocabDTO& v = *pool[turn % pool.size()];
    Json card = {{"id", v.id}, {"expression", v.expression}, {"reading", v.reading}};
    wire::putOptional(card, "han_viet", v.hanViet);
    card["meaning_vi"] = v.glossVi.empty() ? "" : v.glossVi.front();
    wire::putOptional(card, "gloss_i18n", v.glossI18n);
    // A word without any levels is shown as N5.
    card["level"] = v.levels.empty() ? "N5" : v.levels.front();
    return card;
}

Json Content::conversations(const std::optional<std::string>& level, std::int64_t limit) const {
    return takeMatching(conversations_, limit, [&](const ConversationDTO& c) { return levelMatches(level, c.level); });
}

Json Content::readingPassages(const std::optional<std::string>& level, const std::optional<std::string>& genre,
                              std::int64_t limit, bool hasQuestions) const {
    return takeMatching(reading_, limit, [&](const ReadingPassageDTO& r) {
        return levelMatches(level, r.level) && (!genre || genre->empty() || *genre == r.genre) &&
               (!hasQuestions || !r.questions.empty());
    });
}

Json Content::listeningPassages(const std::optional<std::string>& level, std::int64_t limit) const {
    return takeMatching(listening_, limit, [&](const ListeningPassageDTO& l) { return levelMatches(level, l.level); });
}

Json Content::examTasks(const std::string& level) const {
    Json out = Json::array();
    // Tasks are listed in file order, each with its number of questions at this level. Tasks with
    // no questions at the level are left out.
    for (ExamTaskSummaryDTO task : examTasks_) {
        task.count = std::count_if(examQuestions_.begin(), examQuestions_.end(), [&](const ExamQuestionDTO& q) {
            return q.level == level && q.task == task.task;
        });
        if (task.count > 0) out.push_back(task.toJson());
    }
    return out;
}

// Takes up to count questions at random from those of the level, and of the task when one is
// given, each at most once. A fresh seed per call makes repeated calls differ.
Json Content::generateExam(const std::string& level, std::int64_t count, const std::optional<std::string>& task) const {
    std::vector<const ExamQuestionDTO*> pool;
    for (const ExamQuestionDTO& q : examQuestions_)
        if (q.level == level && (!task || q.task == *task)) pool.push_back(&q);
    std::shuffle(pool.begin(), pool.end(), std::mt19937(std::random_device{}()));
    Json out = Json::array();
    for (std::size_t i = 0; i < pool.size() && i < capped(count); ++i) out.push_back(pool[i]->toJson());
    return out;
}

Json Content::sentencePatterns(const std::optional<std::string>& level, std::optional<std::int64_t> lessonNo,
                               std::int64_t limit) const {
    return takeMatching(patterns_, limit, [&](const SentencePatternDTO& p) {
        // The lesson number is compared only when one is given.
        return levelMatches(level, p.level) && (!lessonNo || p.lessonNo == lessonNo);
    });
}

Json Content::collocations(const std::optional<std::string>& vocab, const std::optional<std::string>& level,
                           std::optional<std::int64_t> lessonNo, std::int64_t limit) const {
    return takeMatching(collocations_, limit, [&](const CollocationDTO& c) {
        return (!vocab || c.vocabExpr == *vocab) && levelMatches(level, c.level) &&
               (!lessonNo || c.lessonNo == *lessonNo);
    });
}

// Every root is kept, up to 1000 entries.
Json Content::bottlenecks() const { return takeMatching(bottlenecks_, 1000, [](const RootBottleneckDTO&) { return true; }); }

// Builds the dictionary on each call, then splits the text greedily: at each position, the longest
// dictionary surface starting there wins.
Json Content::annotate(const std::string& text) const {
    struct Entry {
        std::optional<std::string> reading, rootForm, hanViet, level, meaning;
    };
    std::map<std::string, Entry> dictionary;
    std::size_t longest = 1;
    // Only the first entry added for a surface is kept. So vocabulary and its stems outrank kanji,
    // and kanji outrank annotation words. longest counts characters, not bytes, and bounds the
    // lengths tried below.
    auto add = [&](const std::string& surface, Entry entry) {
        if (surface.empty() || dictionary.count(surface)) return;
        std::size_t length = 0;
        for (std::size_t i = 0, n = 0; i < surface.size(); i += n, ++length) decodeAt(surface, i, n);
        longest = std::max(longest, length);
        dictionary.emplace(surface, std::move(entry));
    };
    for (const VocabDTO& v : vocab_) {
        Entry entry{v.reading, v.expression, v.hanViet, v.levels.empty() ? std::nullopt : std::optional(v.levels[0]),
                    v.glossVi.empty() ? std::nullopt : std::optional(v.glossVi[0])};
        add(v.expression, entry);
        if (auto stem = masuStem(v.expression, v.pos.value_or(std::vector<std::string>{}))) {
            Entry stemEntry = entry;
            // The stem's reading is cut the same way from the word's reading, so たべる gives たべ.
            stemEntry.reading = masuStem(v.reading, v.pos.value_or(std::vector<std::string>{}));
            add(*stem, stemEntry);
        }
    }
    for (const KanjiDTO& k : kanji_) {
        std::optional<std::string> reading;
        // Kun readings are preferred over on readings and are cut at the first '.', so た.べる gives
        // た.
        if (!k.kunReadings.empty()) reading = k.kunReadings[0].substr(0, k.kunReadings[0].find('.'));
        else if (!k.onReadings.empty()) reading = k.onReadings[0];
        add(k.ch, {reading, k.ch, k.hanViet.empty() ? std::nullopt : std::optional(k.hanViet[0]), k.level,
                   k.meaningsVi.empty() ? std::nullopt : std::optional(k.meaningsVi[0])});
    }

    for (const AnnotatedTokenDTO& w : annotationWords_) add(w.surface, {w.reading, w.rootForm, w.hanViet, w.level, w.meaningVi});

    // Byte offsets of every character, so candidate lengths are counted in characters.
    std::vector<std::size_t> starts;
    std::vector<char32_t> chars;
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
        starts.push_back(i);
        chars.push_back(decodeAt(text, i, n));
    }
    // The final end offset lets starts[at + length] be read for a candidate that ends at the last
    // character.
    starts.push_back(text.size());

    Json tokens = Json::array();
    std::size_t at = 0;
    while (at < chars.size()) {
        bool matched = false;
        // Lengths run from the longest possible down to one character. With 食べ stored as a stem,
        // the text 食べた tries 食べた, matches 食べ and then moves on to た.
        for (std::size_t length = std::min(longest, chars.size() - at); length >= 1 && !matched; --length) {
            std::string surface = text.substr(starts[at], starts[at + length] - starts[at]);
            auto found = dictionary.find(surface);
            if (found == dictionary.end()) continue;
            AnnotatedTokenDTO token{surface,        found->second.reading, found->second.rootForm,
                                    found->second.hanViet, found->second.level, found->second.meaning,
                                    hasKanji(surface)};
            tokens.push_back(token.toJson());
            at += length;
            matched = true;
        }
        if (matched) continue;
        // No word starts here: the run of characters of this script up to the next word is one token.
        Script script = scriptOf(chars[at]);
        // The run ends where the script changes or where a character is, on its own, a dictionary
        // surface. It always takes at least one character, so the scan always advances.
        std::size_t end = at + 1;
        while (end < chars.size() && scriptOf(chars[end]) == script &&
               !dictionary.count(text.substr(starts[end], starts[end + 1] - starts[end])))
            ++end;
        std::string surface = text.substr(starts[at], starts[end] - starts[at]);
        tokens.push_back(AnnotatedTokenDTO{surface, {}, {}, {}, {}, {}, hasKanji(surface)}.toJson());
        at = end;
    }
    return tokens;
}

// Uses the template for kind, with "vocab" when kind is absent; if that template is missing it
// falls back to the vocab template and then to empty text. A field that is missing, not a string
// or empty is filled with the "missing" text, '-' by default.
std::string Content::explanation(const Json& request) const {
    std::string kind = request.value("kind", "vocab");
    std::string text = explainTemplates_.value(kind, explainTemplates_.value("vocab", std::string()));
    std::string missing = explainTemplates_.value("missing", std::string("-"));
    for (const char* field : {"expression", "reading", "meaning", "level", "han_viet", "example_ja", "example_vi"}) {
        std::string placeholder = std::string("{") + field + "}";
        std::string value = request.contains(field) && request[field].is_string() ? request[field].get<std::string>() : "";
        if (value.empty()) value = missing;
        // The search resumes after the inserted value, so a value that itself contains a
        // placeholder is not expanded again.
        for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

// Only vocab, kanji and grammar keys can be known. Vocab and grammar compare the key with each id
// written in decimal, and kanji compare it with the character; a key that does not split gives
// false.
bool Content::knowsItem(const std::string& itemKey) const {
    const auto parts = splitItemKey(itemKey);
    if (!parts) return false;
    const std::string& kind = parts->type;
    const std::string& key = parts->key;
    if (kind == "vocab")
        return std::any_of(vocab_.begin(), vocab_.end(), [&](const VocabDTO& v) { return std::to_string(v.id) == key; });
    if (kind == "kanji")
        return std::any_of(kanji_.begin(), kanji_.end(), [&](const KanjiDTO& k) { return k.ch == key; });
    if (kind == "grammar")
        return std::any_of(grammar_.begin(), grammar_.end(),
                           [&](const GrammarDTO& g) { return std::to_string(g.id) == key; });
    return false;
}

}  // namespace velmarin::studyserver
