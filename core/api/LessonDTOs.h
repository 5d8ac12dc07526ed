#pragma once
// Course and lesson wire types: CourseLessonDTO (a row of a course's lesson list) and
// LessonWorkspaceDTO with its items (vocabulary, kanji, grammar with examples, reading, quiz), and the
// cards a lesson's items become. Strict decoding (WireCoding.h); LessonGrammarItemDTO,
// LessonGrammarExampleDTO and LessonQuizDTO use their field names as keys.
// Invariant of a decoded quiz: 0 <= correct < options.size(); a quiz pointing past its options fails
// to decode, so no screen indexes outside them.
// Thread safety: plain values; the card builders read the clock through MemoryState::newState().

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"
#include "api/WireCoding.h"
#include "models/Card.h"

namespace velmarin {

struct CourseLessonDTO {
    std::int64_t lessonNo = 0;  // "lesson_no"
    std::string title;
    std::string descriptionVi;     // "description_vi"
    std::int64_t vocabCount = 0;   // "vocab_count"
    std::int64_t kanjiCount = 0;   // "kanji_count"
    std::int64_t grammarCount = 0; // "grammar_count"
    bool isReviewBlock = false;    // "is_review_block"

    static CourseLessonDTO fromJson(const Json& json);
    Json toJson() const;
};

struct LessonVocabItemDTO {
    std::string id;
    std::string expr;
    std::string reading;
    std::string hv;  // Hán-Việt; may be empty
    std::string meaning;
    std::string exJa;  // "ex_ja"; may be empty
    std::string exVi;  // "ex_vi"; may be empty
    std::optional<std::string> mnemonic;
    std::optional<std::string> imageUrl;  // "image_url"
    std::optional<GlossMap> glossI18n;    // "gloss_i18n"
    std::optional<std::vector<std::string>> pos;

    Card card() const;  // "vocab:<id>", fresh memory
    static LessonVocabItemDTO fromJson(const Json& json);
    Json toJson() const;
};

struct LessonKanjiItemDTO {
    std::string ch;
    std::string hv;
    std::string on;
    std::string kun;
    std::int64_t strokes = 0;
    std::string radical;
    std::string meaning;
    std::string mnemonic;  // required here, may be empty
    std::optional<std::string> imageUrl;
    std::optional<std::vector<RelatedWordDTO>> relatedWords;  // "related_words"

    Card card() const;  // "kanji:<ch>", reading "kun ・ on"
    static LessonKanjiItemDTO fromJson(const Json& json);
    Json toJson() const;
};

struct LessonGrammarExampleDTO {
    std::string ja;
    std::string vi;

    static LessonGrammarExampleDTO fromJson(const Json& json);
    Json toJson() const;
};

struct LessonGrammarItemDTO {
    std::string id;
    std::string pattern;
    std::string meaning;
    std::string usage;
    std::string formula;
    std::vector<LessonGrammarExampleDTO> examples;  // the first one goes on the card
    std::optional<std::string> mnemonic;
    std::optional<std::string> reading;

    Card card() const;  // "grammar:<id>"
    static LessonGrammarItemDTO fromJson(const Json& json);
    Json toJson() const;
};

struct LessonReadingDTO {
    std::string title;
    std::string passageJa;  // "passage_ja"
    std::string passageVi;  // "passage_vi"
    std::string audioText;  // "audio_text"

    static LessonReadingDTO fromJson(const Json& json);
    Json toJson() const;
};

struct LessonQuizDTO {
    std::string q;
    std::vector<std::string> options;
    std::int64_t correct = 0;  // from 0
    std::string explain;

    // `correct` when it names one of the options (always, for a decoded quiz).
    std::optional<std::size_t> correctIndex() const;
    static LessonQuizDTO fromJson(const Json& json);
    Json toJson() const;
};

struct LessonWorkspaceDTO {
    std::string courseId;  // "course_id"
    std::int64_t lessonNo = 0;
    std::string title;
    std::string descriptionVi;
    bool isReviewBlock = false;
    std::vector<LessonVocabItemDTO> vocab;
    std::vector<LessonKanjiItemDTO> kanji;
    std::vector<LessonGrammarItemDTO> grammar;
    std::optional<LessonReadingDTO> reading;
    std::vector<LessonQuizDTO> quiz;

    // The vocabulary cards, then the kanji cards, then the grammar cards, each in item order; nothing
    // filtered, every card fresh. The reading and the quiz give no cards.
    std::vector<Card> deckCards() const;
    static LessonWorkspaceDTO fromJson(const Json& json);
    Json toJson() const;
};

}  // namespace velmarin
