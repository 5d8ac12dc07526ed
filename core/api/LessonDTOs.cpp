/*
 * Decodes and encodes a course's lesson rows and a whole lesson workspace with its vocabulary,
 * kanji, grammar, reading and quiz entries. Each goes through one field-list lambda passed to both
 * readRecord and writeRecord, which fixes the key order for both directions. Only the quiz adds a
 * step after reading: its answer index is tested with optionIndex, borrowed from the exam types,
 * and an out-of-range quiz throws.
 */
#include "api/LessonDTOs.h"

#include "api/ExamDTOs.h"

namespace velmarin {

using namespace wire;

namespace {

// Keys are snake case. The three counts are taken as the server sends them and are not compared
// with any item list.
constexpr auto courseLessonFields = [](auto& f, auto& lesson) {
    f.required("lesson_no", lesson.lessonNo);
    f.required("title", lesson.title);
    f.required("description_vi", lesson.descriptionVi);
    f.required("vocab_count", lesson.vocabCount);
    f.required("kanji_count", lesson.kanjiCount);
    f.required("grammar_count", lesson.grammarCount);
    f.required("is_review_block", lesson.isReviewBlock);
};

// hv, ex_ja and ex_vi are required keys even though they may hold empty text; card() later turns
// the empty ones into absent card fields.
constexpr auto lessonVocabFields = [](auto& f, auto& item) {
    f.required("id", item.id);
    f.required("expr", item.expr);
    f.required("reading", item.reading);
    f.required("hv", item.hv);
    f.required("meaning", item.meaning);
    f.required("ex_ja", item.exJa);
    f.required("ex_vi", item.exVi);
    f.optional("mnemonic", item.mnemonic);
    f.optional("image_url", item.imageUrl);
    f.optional("gloss_i18n", item.glossI18n);
    f.optional("pos", item.pos);
};

// Unlike in the vocabulary item, mnemonic is a required key here. related_words goes through
// nested even though the field itself is optional.
constexpr auto lessonKanjiFields = [](auto& f, auto& item) {
    f.required("ch", item.ch);
    f.required("hv", item.hv);
    f.required("on", item.on);
    f.required("kun", item.kun);
    f.required("strokes", item.strokes);
    f.required("radical", item.radical);
    f.required("meaning", item.meaning);
    f.required("mnemonic", item.mnemonic);
    f.optional("image_url", item.imageUrl);
    f.nested("related_words", item.relatedWords);
};

constexpr auto lessonExampleFields = [](auto& f, auto& example) {
    f.required("ja", example.ja);
    f.required("vi", example.vi);
};

// reading is optional; when it is absent, card() falls back to an empty reading.
constexpr auto lessonGrammarFields = [](auto& f, auto& item) {
    f.required("id", item.id);
    f.required("pattern", item.pattern);
    f.required("meaning", item.meaning);
    f.required("usage", item.usage);
    f.required("formula", item.formula);
    f.nested("examples", item.examples);
    f.optional("mnemonic", item.mnemonic);
    f.optional("reading", item.reading);
};

constexpr auto lessonReadingFields = [](auto& f, auto& reading) {
    f.required("title", reading.title);
    f.required("passage_ja", reading.passageJa);
    f.required("passage_vi", reading.passageVi);
    f.required("audio_text", reading.audioText);
};

// correct counts from 0 here, unlike the 1-based correct_answer of exam questions. fromJson checks
// it after the fields are read.
constexpr auto lessonQuizFields = [](auto& f, auto& quiz) {
    f.required("q", quiz.q);
    f.required("options", quiz.options);
    f.required("correct", quiz.correct);
    f.required("explain", quiz.explain);
};

// reading is a single optional record, while vocab, kanji, grammar and quiz are vectors read
// through nested.
constexpr auto lessonWorkspaceFields = [](auto& f, auto& lesson) {
    f.required("course_id", lesson.courseId);
    f.required("lesson_no", lesson.lessonNo);
    f.required("title", lesson.title);
    f.required("description_vi", lesson.descriptionVi);
    f.required("is_review_block", lesson.isReviewBlock);
    f.nested("vocab", lesson.vocab);
    f.nested("kanji", lesson.kanji);
    f.nested("grammar", lesson.grammar);
    f.nested("reading", lesson.reading);
    f.nested("quiz", lesson.quiz);
};

}  // namespace

CourseLessonDTO CourseLessonDTO::fromJson(const Json& json) { return readRecord<CourseLessonDTO>(json, courseLessonFields); }
Json CourseLessonDTO::toJson() const { return writeRecord(*this, courseLessonFields); }

LessonVocabItemDTO LessonVocabItemDTO::fromJson(const Json& json) {
    return readRecord<LessonVocabItemDTO>(json, lessonVocabFields);
}

Json LessonVocabItemDTO::toJson() const { return writeRecord(*this, lessonVocabFields); }

LessonKanjiItemDTO LessonKanjiItemDTO::fromJson(const Json& json) {
    return readRecord<LessonKanjiItemDTO>(json, lessonKanjiFields);
}

Json LessonKanjiItemDTO::toJson() const { return writeRecord(*this, lessonKanjiFields); }

LessonGrammarExampleDTO LessonGrammarExampleDTO::fromJson(const Json& json) {
    return readRecord<LessonGrammarExampleDTO>(json, lessonExampleFields);
}

Json LessonGrammarExampleDTO::toJson() const { return writeRecord(*this, lessonExampleFields); }

LessonGrammarItemDTO LessonGrammarItemDTO::fromJson(const Json& json) {
    return readRecord<LessonGrammarItemDTO>(json, lessonGrammarFields);
}

Json LessonGrammarItemDTO::toJson() const { return writeRecord(*this, lessonGrammarFields); }

LessonReadingDTO LessonReadingDTO::fromJson(const Json& json) { return readRecord<LessonReadingDTO>(json, lessonReadingFields); }
Json LessonReadingDTO::toJson() const { return writeRecord(*this, lessonReadingFields); }

// For example, correct 2 with three options gives 2, while correct 3 or -1 gives none.
std::optional<std::size_t> LessonQuizDTO::correctIndex() const { return optionIndex(correct, options.size()); }

LessonQuizDTO LessonQuizDTO::fromJson(const Json& json) {
    // The fields are read first so the check can see both correct and options. A quiz whose index
    // falls outside throws DecodeError naming the "correct" key and the option count, so no
    // decoded quiz breaks the header's invariant.
    LessonQuizDTO dto = readRecord<LessonQuizDTO>(json, lessonQuizFields);
    if (!dto.correctIndex())
        throw DecodeError("correct", "không trỏ tới lựa chọn nào trong " + std::to_string(dto.options.size()));
    return dto;
}

Json LessonQuizDTO::toJson() const { return writeRecord(*this, lessonQuizFields); }

LessonWorkspaceDTO LessonWorkspaceDTO::fromJson(const Json& json) {
    return readRecord<LessonWorkspaceDTO>(json, lessonWorkspaceFields);
}

Json LessonWorkspaceDTO::toJson() const { return writeRecord(*this, lessonWorkspaceFields); }

}  // namespace velmarin
