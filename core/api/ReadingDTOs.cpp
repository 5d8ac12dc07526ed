/*
 * Decodes and encodes reading passages with their comprehension questions, listening items, and
 * conversations with their dialogue turns, each through a field-list lambda given to both
 * readRecord and writeRecord. The two records that carry an answer index, comprehension questions
 * and listening items, are read first and then passed to checkAnswer, which throws when the index
 * names none of the options. answerOption() repeats the same optionIndex test on demand, so a
 * value built in code still answers none for a bad index.
 */
#include "api/ReadingDTOs.h"

#include "api/ExamDTOs.h"

namespace velmarin {

using namespace wire;

namespace {

// Shared by both answer-bearing records, so their errors name the same key, answer_index, and
// report the option count. For example, index 4 against four options throws, while index 3 passes.
void checkAnswer(std::int64_t index, std::size_t count) {
    if (!optionIndex(index, count))
        throw DecodeError("answer_index", "không trỏ tới lựa chọn nào trong " + std::to_string(count));
}

// question_vi and explanation_vi are optional here, whereas the listening item requires
// explanation_vi.
constexpr auto comprehensionFields = [](auto& f, auto& question) {
    f.required("q_no", question.qNo);
    f.required("question_ja", question.questionJa);
    f.optional("question_vi", question.questionVi);
    f.required("options", question.options);
    f.required("answer_index", question.answerIndex);
    f.optional("explanation_vi", question.explanationVi);
};

constexpr auto readingPassageFields = [](auto& f, auto& passage) {
    f.required("id", passage.id);
    f.required("level", passage.level);
    f.required("genre", passage.genre);
    f.required("topic", passage.topic);
    f.required("passage_ja", passage.passageJa);
    f.optional("passage_vi", passage.passageVi);
    f.nested("questions", passage.questions);
};

// The options and answer index sit on the item itself, not on nested questions as in a reading
// passage.
constexpr auto listeningFields = [](auto& f, auto& passage) {
    f.required("id", passage.id);
    f.required("level", passage.level);
    f.required("type_name", passage.typeName);
    f.required("situation_vi", passage.situationVi);
    f.required("script_ja", passage.scriptJa);
    f.required("script_vi", passage.scriptVi);
    f.required("options", passage.options);
    f.required("answer_index", passage.answerIndex);
    f.required("explanation_vi", passage.explanationVi);
};

constexpr auto dialogueTurnFields = [](auto& f, auto& turn) {
    f.required("speaker", turn.speaker);
    f.required("text_ja", turn.textJa);
    f.optional("reading", turn.reading);
    f.required("text_vi", turn.textVi);
};

// key_points_vi is a plain list of strings read as a required field, while turns is a list of
// records read through nested.
constexpr auto conversationFields = [](auto& f, auto& conversation) {
    f.required("id", conversation.id);
    f.required("level", conversation.level);
    f.required("category_name", conversation.categoryName);
    f.required("title", conversation.title);
    f.required("situation_vi", conversation.situationVi);
    f.nested("turns", conversation.turns);
    f.required("key_points_vi", conversation.keyPointsVi);
    f.optional("cultural_tips_vi", conversation.culturalTipsVi);
};

}  // namespace

std::optional<std::size_t> ComprehensionQuestionDTO::answerOption() const {
    return optionIndex(answerIndex, options.size());
}

ComprehensionQuestionDTO ComprehensionQuestionDTO::fromJson(const Json& json) {
    // The check runs after the read so both options and answerIndex are known. toJson does not
    // repeat the check, so a value built in code can be written with an out-of-range index.
    ComprehensionQuestionDTO dto = readRecord<ComprehensionQuestionDTO>(json, comprehensionFields);
    checkAnswer(dto.answerIndex, dto.options.size());
    return dto;
}

Json ComprehensionQuestionDTO::toJson() const { return writeRecord(*this, comprehensionFields); }

ReadingPassageDTO ReadingPassageDTO::fromJson(const Json& json) {
    return readRecord<ReadingPassageDTO>(json, readingPassageFields);
}

Json ReadingPassageDTO::toJson() const { return writeRecord(*this, readingPassageFields); }

std::optional<std::size_t> ListeningPassageDTO::answerOption() const {
    return optionIndex(answerIndex, options.size());
}

ListeningPassageDTO ListeningPassageDTO::fromJson(const Json& json) {
    ListeningPassageDTO dto = readRecord<ListeningPassageDTO>(json, listeningFields);
    checkAnswer(dto.answerIndex, dto.options.size());
    return dto;
}

Json ListeningPassageDTO::toJson() const { return writeRecord(*this, listeningFields); }

DialogueTurnDTO DialogueTurnDTO::fromJson(const Json& json) { return readRecord<DialogueTurnDTO>(json, dialogueTurnFields); }
Json DialogueTurnDTO::toJson() const { return writeRecord(*this, dialogueTurnFields); }

ConversationDTO ConversationDTO::fromJson(const Json& json) { return readRecord<ConversationDTO>(json, conversationFields); }
Json ConversationDTO::toJson() const { return writeRecord(*this, conversationFields); }

}  // namespace velmarin
