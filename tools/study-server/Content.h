#pragma once
// Content: the local study server's sample content, read once from the JSON files of a content folder
// (vocab, kanji, grammar, courses, reading, listening, conversations, exam, patterns, collocations,
// bottlenecks, explain, annotations). Every record is decoded with the client's own wire types when loaded, so a
// file that the client could not read stops the server at start instead of failing a test later.
// Answers are the records' wire JSON, in file order.
// Thread safety: immutable after load; any thread may read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/ExamDTOs.h"
#include "api/LessonDTOs.h"
#include "api/ReadingDTOs.h"
#include "api/SearchDTOs.h"
#include "api/ServiceDTOs.h"
#include "system/Error.h"

namespace velmarin::studyserver {

class Content {
public:
    static Expected<Content> load(const std::filesystem::path& folder);

    // Text matching is a substring test, ASCII letters without case; an empty query matches all.
    Json searchVocab(const std::string& query, const std::optional<std::string>& level, std::int64_t limit,
                     bool withExamples) const;
    Json searchKanji(const std::string& query, const std::optional<std::string>& level, std::int64_t limit) const;
    Json searchGrammar(const std::string& query, const std::optional<std::string>& level, std::int64_t limit) const;

    // nullopt for an unknown course or lesson. A course lists its workspaces, then its listed-only lessons.
    std::optional<Json> courseLessons(const std::string& courseId) const;
    std::optional<Json> lessonWorkspace(const std::string& courseId, std::int64_t lessonNo) const;

    // The vocabulary of a level (all levels when none) taken in turn, one per call index; null when none.
    Json passiveCard(const std::optional<std::string>& level, std::uint64_t turn) const;

    Json conversations(const std::optional<std::string>& level, std::int64_t limit) const;
    Json readingPassages(const std::optional<std::string>& level, const std::optional<std::string>& genre,
                         std::int64_t limit, bool hasQuestions) const;
    Json listeningPassages(const std::optional<std::string>& level, std::int64_t limit) const;

    Json examTasks(const std::string& level) const;
    // Up to `count` questions of the level (and task), in a random order.
    Json generateExam(const std::string& level, std::int64_t count, const std::optional<std::string>& task) const;

    Json sentencePatterns(const std::optional<std::string>& level, std::optional<std::int64_t> lessonNo,
                          std::int64_t limit) const;
    Json collocations(const std::optional<std::string>& vocab, const std::optional<std::string>& level,
                      std::optional<std::int64_t> lessonNo, std::int64_t limit) const;
    // impact_lexicon_size is counted here: the sample words that contain the tested root.
    Json bottlenecks() const;
    // Longest dictionary match: at each place the longest word, its verb stem, a kanji of the sample
    // or a word of the annotation list (particles, endings, the reading passages' other words); runs
    // of other characters of one script become one token without meaning.
    Json annotate(const std::string& text) const;
    // The explanation template of the card's kind filled with the card's own fields.
    std::string explanation(const Json& request) const;

    // Whether an item key ("vocab:12", "kanji:日", "grammar:101") names sample content.
    bool knowsItem(const std::string& itemKey) const;
    const std::vector<KanjiDTO>& kanji() const { return kanji_; }
    const std::vector<VocabDTO>& vocab() const { return vocab_; }

private:
    std::vector<VocabDTO> vocab_;
    std::vector<AnnotatedTokenDTO> annotationWords_;  // after the vocabulary and kanji: they fill gaps only
    std::vector<KanjiDTO> kanji_;
    std::vector<GrammarDTO> grammar_;
    std::map<std::string, std::vector<LessonWorkspaceDTO>> courses_;
    // Lessons a course lists whose workspace the server does not have (asked for, they are not found).
    std::map<std::string, std::vector<CourseLessonDTO>> listedOnly_;
    std::vector<ReadingPassageDTO> reading_;
    std::vector<ListeningPassageDTO> listening_;
    std::vector<ConversationDTO> conversations_;
    std::vector<ExamTaskSummaryDTO> examTasks_;  // count unused: counted per level on request
    std::vector<ExamQuestionDTO> examQuestions_;
    std::vector<SentencePatternDTO> patterns_;
    std::vector<CollocationDTO> collocations_;
    std::vector<RootBottleneckDTO> bottlenecks_;
    Json explainTemplates_;
};

}  // namespace velmarin::studyserver
