// The server client's decoding of the study server's replies, through the step every call ends with
// (decodeReply), for every record the client reads. The first byte chooses the record (and, when its
// top bit is set, a failure status); the rest is the body. Whatever the body, the answer is a record
// or an APIError: nothing throws. A decoded record holds its invariants (the answer index of a quiz,
// a reading question or a listening item names an option; an exam question's may not, by design), and
// written again it reads back as the same record.

#include <cstdint>
#include <string>

#include "Require.h"
#include "api/ReplyDecoding.h"
#include "system/Utf8.h"

using namespace velmarin;

namespace {

using Reply = APIResult<VelmarinAPI::Reply>;

// What the client writes of a record, it reads back: no field is lost, added or changed on the way.
template <class T>
void readsBack(const T& record) {
    const Json written = record.toJson();
    const T again = T::fromJson(written);  // a throw here fails the target: the record's own form
    require(again.toJson() == written, "a record written and read again is the same: " + written.dump());
}

void holdsInvariants(const LessonWorkspaceDTO& lesson) {
    for (const LessonQuizDTO& quiz : lesson.quiz) require(quiz.correctIndex().has_value(), "a quiz's answer names an option");
    (void)lesson.deckCards();
}
void holdsInvariants(const ReadingPassageDTO& passage) {
    for (const auto& question : passage.questions)
        require(question.answerOption().has_value(), "a reading question's answer names an option");
}
void holdsInvariants(const ListeningPassageDTO& passage) {
    require(passage.answerOption().has_value(), "a listening item's answer names an option");
}
template <class T>
void holdsInvariants(const T&) {}

template <class T>
void check(const T& record) {
    holdsInvariants(record);
    readsBack(record);
}

template <class T>
void record(const Reply& reply) {
    if (auto decoded = decodeReply(reply, T::fromJson)) check(*decoded);
}

template <class T>
void list(const Reply& reply) {
    if (auto decoded = decodeReply(reply, listOf<T>()))
        for (const T& item : *decoded) check(item);
}

// The passive card answer may be null: no card.
void passiveCard(const Reply& reply) {
    if (auto decoded = decodeReply(reply, [](const Json& json) -> std::optional<PassiveCardDTO> {
            if (json.is_null()) return std::nullopt;
            return PassiveCardDTO::fromJson(json);
        });
        decoded && *decoded)
        check(**decoded);
}

constexpr void (*kReaders[])(const Reply&) = {
    record<HealthDTO>,          record<UserDTO>,          passiveCard,
    list<VocabDTO>,             list<KanjiDTO>,           list<GrammarDTO>,
    list<CourseLessonDTO>,      record<LessonWorkspaceDTO>, list<ConversationDTO>,
    list<ReadingPassageDTO>,    list<ListeningPassageDTO>, list<ExamTaskSummaryDTO>,
    list<ExamQuestionDTO>,      record<SyncPushResponse>, record<SavedPullResponse>,
    record<WrongBookResponse>,  list<SentencePatternDTO>, list<AnnotatedTokenDTO>,
    list<CollocationDTO>,       list<RootBottleneckDTO>,  record<ExplainResponseDTO>,
};
constexpr std::size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    VelmarinAPI::Reply reply{choice & 0x80 ? 500 : 200, std::string(reinterpret_cast<const char*>(data + 1), size - 1)};
    if (reply.status != 200) {
        // A failure answers the start of its body when that is text, and nothing of it when not.
        auto failed = decodeReply(Reply(reply), HealthDTO::fromJson);
        require(!failed && failed.error().kind() == APIError::Kind::http, "a failure status is an HTTP error");
        const std::string& excerpt = failed.error().message();
        require(platform::isValidUtf8(excerpt) && reply.body.compare(0, excerpt.size(), excerpt) == 0,
                "an error's excerpt is whole characters from the body's start");
        return 0;
    }
    kReaders[(choice & 0x7f) % kReaderCount](Reply(reply));
    return 0;
}
