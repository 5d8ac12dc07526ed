#include "api/ReadingDTOs.h"

#include "api/ExamDTOs.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

namespace {

void checkAnswer(std::int64_t index, std::size_t count) {
    if (!optionIndex(index, count))
        throw DecodeError("answer_index", "không trỏ tới lựa chọn nào trong " + std::to_string(count));
}

}  // namespace

std::optional<std::size_t> ComprehensionQuestionDTO::answerOption() const {
    return optionIndex(answerIndex, options.size());
}

ComprehensionQuestionDTO ComprehensionQuestionDTO::fromJson(const Json& json) {
    requireObject(json);
    ComprehensionQuestionDTO dto{requireInt64(json, "q_no"),       requireString(json, "question_ja"),
                                 optionalString(json, "question_vi"), requireStringList(json, "options"),
                                 requireInt64(json, "answer_index"),    optionalString(json, "explanation_vi")};
    checkAnswer(dto.answerIndex, dto.options.size());
    return dto;
}

Json ComprehensionQuestionDTO::toJson() const {
    Json json = {{"q_no", qNo}, {"question_ja", questionJa}};
    putOptional(json, "question_vi", questionVi);
    json["options"] = options;
    json["answer_index"] = answerIndex;
    putOptional(json, "explanation_vi", explanationVi);
    return json;
}

ReadingPassageDTO ReadingPassageDTO::fromJson(const Json& json) {
    requireObject(json);
    ReadingPassageDTO dto;
    dto.id = requireString(json, "id");
    dto.level = requireString(json, "level");
    dto.genre = requireString(json, "genre");
    dto.topic = requireString(json, "topic");
    dto.passageJa = requireString(json, "passage_ja");
    dto.passageVi = optionalString(json, "passage_vi");
    dto.questions = requireNested(json, "questions", [](const Json& list) {
        return readList<ComprehensionQuestionDTO>(list, ComprehensionQuestionDTO::fromJson);
    });
    return dto;
}

Json ReadingPassageDTO::toJson() const {
    Json json = {{"id", id}, {"level", level}, {"genre", genre}, {"topic", topic}, {"passage_ja", passageJa}};
    putOptional(json, "passage_vi", passageVi);
    json["questions"] = writeAll(questions);
    return json;
}

std::optional<std::size_t> ListeningPassageDTO::answerOption() const {
    return optionIndex(answerIndex, options.size());
}

ListeningPassageDTO ListeningPassageDTO::fromJson(const Json& json) {
    requireObject(json);
    ListeningPassageDTO dto{requireString(json, "id"),           requireString(json, "level"),
                            requireString(json, "type_name"),    requireString(json, "situation_vi"),
                            requireString(json, "script_ja"),    requireString(json, "script_vi"),
                            requireStringList(json, "options"),     requireInt64(json, "answer_index"),
                            requireString(json, "explanation_vi")};
    checkAnswer(dto.answerIndex, dto.options.size());
    return dto;
}

Json ListeningPassageDTO::toJson() const {
    return {{"id", id},
            {"level", level},
            {"type_name", typeName},
            {"situation_vi", situationVi},
            {"script_ja", scriptJa},
            {"script_vi", scriptVi},
            {"options", options},
            {"answer_index", answerIndex},
            {"explanation_vi", explanationVi}};
}

DialogueTurnDTO DialogueTurnDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "speaker"), requireString(json, "text_ja"), optionalString(json, "reading"),
            requireString(json, "text_vi")};
}

Json DialogueTurnDTO::toJson() const {
    Json json = {{"speaker", speaker}, {"text_ja", textJa}};
    putOptional(json, "reading", reading);
    json["text_vi"] = textVi;
    return json;
}

ConversationDTO ConversationDTO::fromJson(const Json& json) {
    requireObject(json);
    ConversationDTO dto;
    dto.id = requireString(json, "id");
    dto.level = requireString(json, "level");
    dto.categoryName = requireString(json, "category_name");
    dto.title = requireString(json, "title");
    dto.situationVi = requireString(json, "situation_vi");
    dto.turns = requireNested(json, "turns", [](const Json& list) {
        return readList<DialogueTurnDTO>(list, DialogueTurnDTO::fromJson);
    });
    dto.keyPointsVi = requireStringList(json, "key_points_vi");
    dto.culturalTipsVi = optionalString(json, "cultural_tips_vi");
    return dto;
}

Json ConversationDTO::toJson() const {
    Json json = {{"id", id},       {"level", level},           {"category_name", categoryName},
                 {"title", title}, {"situation_vi", situationVi}, {"turns", writeAll(turns)},
                 {"key_points_vi", keyPointsVi}};
    putOptional(json, "cultural_tips_vi", culturalTipsVi);
    return json;
}

}  // namespace velmarin
