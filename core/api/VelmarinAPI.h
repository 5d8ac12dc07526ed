#pragma once
// VelmarinAPI: the one client of the study server. Every endpoint is a blocking call that answers its
// decoded record or an APIError; callers run it off the main actor (runtime::background / onBackground).
//   Requests: reads are GET with query items in the address, in the order each endpoint gives; writes
//   are POST with a compact JSON object body and "Content-Type: application/json". Every request
//   carries "x-velmarin-client: velmarin-apple", follows redirects and gives up after the timeout
//   (60 s unless a test shortens it). There is no authorisation header: identity travels in bodies
//   and queries. Nothing is retried or cached.
//   Answers: only 200..299 succeed; the body is the record itself (no envelope), decoded strictly
//   (WireCoding.h); one bad element fails a whole list. Each endpoint reads at most its reply cap
//   (below), counted after decompression: a reply past it, whatever its status, is a transport error
//   and nothing of it is decoded.
// Invariants: the base and the server root never change after construction.
// Thread safety: every member is const and each call uses its own libcurl handle, so any number of
// calls may run at once from any threads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/APIError.h"
#include "api/AccountDTOs.h"
#include "api/ApiUrl.h"
#include "api/CollectionDTOs.h"
#include "api/ExamDTOs.h"
#include "api/ExplainDTOs.h"
#include "api/LessonDTOs.h"
#include "api/ReadingDTOs.h"
#include "api/SearchDTOs.h"
#include "api/ServiceDTOs.h"
#include "api/SyncDTOs.h"
#include "api/WrongAnswerEntry.h"
#include "models/Card.h"

namespace velmarin {

// One file fetched by address (VelmarinAPI::download): whatever status the server gave, with its
// content type ("" when it sent none) and the bytes.
struct RawDownload {
    long status = 0;
    std::string contentType;
    std::string body;
};

struct DownloadLimits {
    std::size_t maxBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds timeout{30'000};
};

class VelmarinAPI {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{60'000};

    // The reply caps, by what an endpoint answers. One record: health, an account (sign-in,
    // registration), a sign-out, a passive card, an explanation.
    static constexpr std::size_t kRecordReply = 256 * 1024;
    // Content asked for by a limit, a level or a lesson: searches, courses and lessons, passages and
    // dialogues, exams, patterns, collocations, annotations, bottlenecks.
    static constexpr std::size_t kContentReply = 8 * 1024 * 1024;
    // The learner's own data, which grows with their study: a sync (every card's state on the first),
    // saved items, wrong answers.
    static constexpr std::size_t kLearnerReply = 64 * 1024 * 1024;

    // https://<production host>/api/v1; the host is a build setting (VELMARIN_PROD_HOST).
    static const std::string& prodBase();
    // http://127.0.0.1:8085/api/v1: the local study server (tools/study-server).
    static const std::string& devBase();
    // The base of a client built without one: VELMARIN_SERVER_URL when set and not empty, else
    // prodBase(). Read here and nowhere else.
    static std::string configuredBase();

    explicit VelmarinAPI(std::string base = configuredBase(), std::chrono::milliseconds timeout = kDefaultTimeout);

    const std::string& base() const { return base_; }
    // The server root: the base without path and query; images and assets live under it.
    const std::string& assetBase() const { return assetBase_; }

    // Absent or empty: none. "http…": that address unchanged when it parses. Anything else: resolved
    // against the server root, so "img/a.png" and "/img/a.png" give <root>/img/a.png (no /api/v1).
    std::optional<std::string> imageURL(const std::optional<std::string>& path) const;

    // An ordinary GET of any http(s) address (a card's picture): no headers of the client's own,
    // redirects followed. Every status is an answer, for the caller to judge. A transport error when
    // the body grows past limits.maxBytes or the whole exchange outlasts limits.timeout (nothing of
    // such a body is handed back). Independent of the base; any thread.
    static APIResult<RawDownload> download(const std::string& url, DownloadLimits limits = {});

    APIResult<HealthDTO> health() const;

    APIResult<UserDTO> login(const std::string& email, const std::string& password, const std::string& deviceId,
                             const std::string& deviceType, const std::string& deviceName,
                             const std::string& osName) const;
    // "name", "provider_token" and "avatar_url" are sent only when given (an empty text is sent).
    APIResult<UserDTO> loginOAuth(const std::string& provider, const std::string& email,
                                  const std::optional<std::string>& name, const std::optional<std::string>& token,
                                  const std::optional<std::string>& avatarUrl, const std::string& deviceId,
                                  const std::string& deviceType, const std::string& deviceName,
                                  const std::string& osName) const;
    // The server's "auth/register" (register is a reserved word in C++).
    APIResult<UserDTO> registerAccount(const std::string& email, const std::string& password,
                                       const std::string& name, const std::string& targetLevel) const;
    // The reply, an object of booleans, is checked and dropped.
    APIResult<void> logout(const std::string& email, const std::string& deviceId) const;

    APIResult<std::vector<VocabDTO>> searchVocab(const std::string& query, const std::optional<std::string>& level,
                                                 std::int64_t limit, bool withExamples) const;
    APIResult<std::vector<KanjiDTO>> searchKanji(const std::string& query, const std::optional<std::string>& level,
                                                 std::int64_t limit) const;
    APIResult<std::vector<GrammarDTO>> searchGrammar(const std::string& query,
                                                     const std::optional<std::string>& level,
                                                     std::int64_t limit) const;

    // courseId is "jlpt-" + the level in lower case, e.g. "jlpt-n5".
    APIResult<std::vector<CourseLessonDTO>> courseLessons(const std::string& courseId) const;
    APIResult<LessonWorkspaceDTO> lessonWorkspace(const std::string& courseId, std::int64_t lessonNo) const;

    // JSON null answers no card.
    APIResult<std::optional<PassiveCardDTO>> passiveNext(const std::optional<std::string>& level) const;

    APIResult<std::vector<ConversationDTO>> conversations(const std::optional<std::string>& level,
                                                          std::int64_t limit) const;
    APIResult<std::vector<ReadingPassageDTO>> readingPassages(const std::optional<std::string>& level,
                                                              const std::optional<std::string>& genre,
                                                              std::int64_t limit, bool hasQuestions) const;
    APIResult<std::vector<ListeningPassageDTO>> listeningPassages(const std::optional<std::string>& level,
                                                                  std::int64_t limit) const;

    APIResult<std::vector<ExamTaskSummaryDTO>> examTasks(const std::string& level) const;
    APIResult<std::vector<ExamQuestionDTO>> generateExam(const std::string& level, std::int64_t count,
                                                         const std::optional<std::string>& task) const;

    // A request holding a number that is not finite fails with APIError::encoding and is not sent.
    APIResult<SyncPushResponse> syncPush(const SyncPushRequest& request) const;
    APIResult<std::vector<SavedItemDTO>> savedPull(const std::string& userId) const;
    APIResult<std::vector<SavedItemDTO>> savedPush(const std::string& userId,
                                                   const std::vector<SavedItemDTO>& items) const;
    APIResult<std::vector<WrongAnswerEntry>> wrongbookPull(const std::string& userId) const;
    APIResult<std::vector<WrongAnswerEntry>> wrongbookPush(const std::string& userId,
                                                           const std::vector<WrongAnswerEntry>& items) const;

    // An empty level is sent as an empty "level"; collocations leaves an empty vocab or level out.
    APIResult<std::vector<SentencePatternDTO>> sentencePatterns(const std::optional<std::string>& level,
                                                                std::optional<std::int64_t> lessonNo,
                                                                std::int64_t limit) const;
    APIResult<std::vector<AnnotatedTokenDTO>> annotate(const std::string& text) const;
    APIResult<std::vector<CollocationDTO>> collocations(const std::optional<std::string>& vocab,
                                                        const std::optional<std::string>& level,
                                                        std::optional<std::int64_t> lessonNo,
                                                        std::int64_t limit) const;
    APIResult<std::vector<RootBottleneckDTO>> bottlenecks() const;

    APIResult<ExplainResponseDTO> explainCloud(const std::string& email, const std::string& deviceId,
                                               const Card& card, const std::string& lang) const;

    struct Reply {
        long status = 0;
        std::string body;
    };

private:
    APIResult<Reply> get(std::string_view path, const QueryItems& query, std::size_t cap) const;
    APIResult<Reply> post(std::string_view path, const Json& body, std::size_t cap) const;
    APIResult<Reply> perform(const std::string& url, const std::string* body, std::size_t cap) const;

    // Constant after construction.
    std::string base_;
    std::string assetBase_;
    std::chrono::milliseconds timeout_;
};

}  // namespace velmarin
