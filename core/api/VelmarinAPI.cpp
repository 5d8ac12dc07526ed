/*
 * Sends every request of the study client over libcurl and turns each answer into a typed result.
 * An endpoint method builds its query items or JSON body and calls get or post; these build the
 * URL from base_ and the path, and post also checks and serializes the body. perform then runs one
 * blocking transfer on a fresh easy handle, with the reply capped at a size chosen per endpoint,
 * and decodeReply maps status and body to the record or an APIError. base_, timeout_ and
 * assetBase_ are fixed at construction; the only state shared between calls is libcurl's global
 * setup, done once.
 */
#include "api/VelmarinAPI.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "api/ReplyDecoding.h"
#include "api/TransportError.h"
#include "models/JsonCoder.h"
#include "system/CappedReply.h"
#include "system/Log.h"
#include "system/TransferEnding.h"

#ifndef VELMARIN_PROD_HOST
// Build-time default for the production host; a build may define VELMARIN_PROD_HOST to point
// prodBase elsewhere.
#define VELMARIN_PROD_HOST "api.velmarin.app"
#endif

namespace velmarin {

namespace {

using Reply = VelmarinAPI::Reply;

void ensureCurlReady() {
    // curl_global_init is not thread-safe; it must run once before the first handle on any thread.
    static std::once_flag once;
    // call_once also makes any thread arriving during the first setup wait until it has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Handles and header lists live in unique_ptr with these deleters, so every early return in
// perform and download frees them.
struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What every transfer sets: the address, a thread-safe timeout, redirects within http(s), compressed
// answers accepted, and an end when the program ends.
void setCommonOptions(CURL* handle, const std::string& url, std::chrono::milliseconds timeout, char* errorText) {
    // libcurl copies the URL string, so url may go out of scope after this; errorText is not
    // copied and must stay alive until the transfer ends, which the callers' stack arrays do.
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // several threads; no SIGALRM for timeouts
    // The timeout covers the whole transfer, connection and body together; the milliseconds are
    // narrowed to long as libcurl expects.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // Both the first request and every redirect are limited to http and https, so a Location
    // header cannot lead to another scheme.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty string offers every encoding this libcurl build supports, and libcurl decodes the
    // body before the reply buffer receives it.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    platform::endWithTheProgram(handle);
}

std::string decimal(std::int64_t number) { return std::to_string(number); }

// An empty value is still sent, as "level=" for example; addIfNotEmpty below drops it instead.
void addIfGiven(QueryItems& query, const char* name, const std::optional<std::string>& value) {
    if (value) query.push_back({name, *value});
}

// Used by collocations, so an empty vocab or level means no filter at all.
void addIfNotEmpty(QueryItems& query, const char* name, const std::optional<std::string>& value) {
    if (value && !value->empty()) query.push_back({name, *value});
}

}  // namespace

const std::string& VelmarinAPI::prodBase() {
    // Built on first use and kept for the program's life, so the returned reference stays valid.
    static const std::string base = std::string("https://") + VELMARIN_PROD_HOST + "/api/v1";
    return base;
}

const std::string& VelmarinAPI::devBase() {
    static const std::string base = "http://127.0.0.1:8085/api/v1";
    return base;
}

std::string VelmarinAPI::configuredBase() {
    // A set but empty VELMARIN_SERVER_URL counts as unset and gives the production base.
    const char* override = std::getenv("VELMARIN_SERVER_URL");
    if (override && *override) return override;
    return prodBase();
}

VelmarinAPI::VelmarinAPI(std::string base, std::chrono::milliseconds timeout)
    : base_(std::move(base)), timeout_(timeout) {
    // A base that cannot be split keeps itself as the root; every call on it then fails as transport.
    assetBase_ = serverRootOf(base_).value_or(base_);
}

std::optional<std::string> VelmarinAPI::imageURL(const std::optional<std::string>& path) const {
    // No path or an empty one means no image; otherwise the path is resolved against the server
    // root found at construction, not against the API base.
    if (!path || path->empty()) return std::nullopt;
    return resolveImageUrl(assetBase_, *path);
}

// ---- the pipeline

APIResult<Reply> VelmarinAPI::get(std::string_view path, const QueryItems& query, std::size_t cap) const {
    auto url = endpointUrl(base_, path, query);
    // A URL that endpointUrl cannot build fails before any handle is made, with base and path in
    // the message.
    if (!url) return tl::unexpected(APIError::transport("Địa chỉ không hợp lệ: " + base_ + " + " + std::string(path)));
    return perform(*url, nullptr, cap);
}

APIResult<Reply> VelmarinAPI::post(std::string_view path, const Json& body, std::size_t cap) const {
    auto url = endpointUrl(base_, path, {});
    if (!url) return tl::unexpected(APIError::transport("Địa chỉ không hợp lệ: " + base_ + " + " + std::string(path)));
    // JSON has no spelling for NaN or infinity, and the default writer would put a silent null in.
    if (auto where = firstNonFiniteNumber(body))
        return tl::unexpected(APIError::encoding("Không mã hoá được yêu cầu: số không hữu hạn tại " + *where));
    // Serialization comes after the non-finite check, so a NaN is reported with where it sits
    // instead of reaching the text as null.
    std::string text;
    try {
        text = body.dump();  // compact; throws on text that is not UTF-8
    } catch (const Json::exception& error) {
        return tl::unexpected(APIError::encoding("Không mã hoá được yêu cầu: " + withoutExceptionTag(error.what())));
    }
    // perform hands a pointer into text to CURLOPT_POSTFIELDS, which libcurl does not copy; text
    // lives until perform returns.
    return perform(*url, &text, cap);
}

APIResult<Reply> VelmarinAPI::perform(const std::string& url, const std::string* body, std::size_t cap) const {
    ensureCurlReady();
    // A fresh handle per call: no option carries over between requests, and concurrent calls never
    // share a handle.
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return tl::unexpected(APIError::transport("Không khởi tạo được kết nối"));

    // Every request names the client in this header; a body adds the JSON type and turns off the
    // Expect header.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(nullptr, "x-velmarin-client: velmarin-apple"));
    if (body) {
        curl_slist_append(headers.get(), "Content-Type: application/json");
        curl_slist_append(headers.get(), "Expect:");  // no 100-continue round trip for larger bodies
    }
    // Collects the body up to cap bytes; passedCap reports afterwards whether the reply went past
    // it.
    platform::CappedReply answer(cap);
    // Zeroed so that, when libcurl writes no message, transportFailure sees an empty text and uses
    // curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    setCommonOptions(handle, url, timeout_, errorText);
    // The header list must outlive curl_easy_perform, which holding it in headers until the
    // function returns ensures.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    answer.readBy(handle);
    if (body) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // The explicit size makes libcurl send exactly body->size() bytes instead of measuring the
        // data with strlen.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }

    CURLcode code = curl_easy_perform(handle);
    // Checked before the general code test, so a reply stopped at the cap gets its own message
    // naming the cap rather than a generic transport sentence.
    if (answer.passedCap(code)) {
        platform::Log::info("api", "a reply past its cap of " + std::to_string(cap) + " bytes was refused");
        return tl::unexpected(APIError::transport("Máy chủ trả lời quá dài (hơn " + std::to_string(cap) + " byte)."));
    }
    if (code != CURLE_OK)
        return tl::unexpected(transportFailure(code, errorText));
    Reply reply;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    // Status 0 means no HTTP status line arrived; any positive status, 404 or 500 included, is
    // returned as a reply and judged by decodeReply.
    if (reply.status <= 0) return tl::unexpected(APIError::transport("Máy chủ trả lời không theo giao thức HTTP."));
    // The body is taken only once every other check has passed.
    reply.body = answer.take();
    return reply;
}

// The same steps as perform without custom headers or a body, with cap and timeout from limits;
// the answer also carries the Content-Type.
APIResult<RawDownload> VelmarinAPI::download(const std::string& url, DownloadLimits limits) {
    ensureCurlReady();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return tl::unexpected(APIError::transport("Không khởi tạo được kết nối"));
    platform::CappedReply body(limits.maxBytes);
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    setCommonOptions(handle, url, limits.timeout, errorText);
    body.readBy(handle);

    CURLcode code = curl_easy_perform(handle);
    // The message names the limit: a cap of 5000000 reads "Tệp lớn hơn 5000000 byte".
    if (body.passedCap(code))
        return tl::unexpected(APIError::transport("Tệp lớn hơn " + std::to_string(limits.maxBytes) + " byte"));
    if (code != CURLE_OK)
        return tl::unexpected(transportFailure(code, errorText));
    RawDownload answer;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    if (answer.status <= 0) return tl::unexpected(APIError::transport("Máy chủ trả lời không theo giao thức HTTP."));
    char* contentType = nullptr;
    // The content-type text belongs to the handle and is freed with it, so it is copied into
    // answer before cleanup; a reply without the header leaves contentType as RawDownload starts
    // it.
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType) answer.contentType = contentType;
    answer.body = body.take();
    return answer;
}

// ---- endpoints

APIResult<HealthDTO> VelmarinAPI::health() const { return decodeReply(get("health", {}, kRecordReply), HealthDTO::fromJson); }

APIResult<UserDTO> VelmarinAPI::login(const std::string& email, const std::string& password,
                                      const std::string& deviceId, const std::string& deviceType,
                                      const std::string& deviceName, const std::string& osName) const {
    // Password login; the password and device description travel in the JSON body, never in the
    // URL.
    Json body = {{"email", email},           {"password", password},     {"device_id", deviceId},
                 {"device_type", deviceType}, {"device_name", deviceName}, {"os_name", osName}};
    return decodeReply(post("auth/login", body, kRecordReply), UserDTO::fromJson);
}

APIResult<UserDTO> VelmarinAPI::loginOAuth(const std::string& provider, const std::string& email,
                                           const std::optional<std::string>& name,
                                           const std::optional<std::string>& token,
                                           const std::optional<std::string>& avatarUrl, const std::string& deviceId,
                                           const std::string& deviceType, const std::string& deviceName,
                                           const std::string& osName) const {
    // Same endpoint as password login, told apart by provider and the lack of a password; name,
    // token and avatar go through putOptional.
    Json body = {{"email", email},           {"provider", provider},     {"device_id", deviceId},
                 {"device_type", deviceType}, {"device_name", deviceName}, {"os_name", osName}};
    wire::putOptional(body, "name", name);
    wire::putOptional(body, "provider_token", token);
    wire::putOptional(body, "avatar_url", avatarUrl);
    return decodeReply(post("auth/login", body, kRecordReply), UserDTO::fromJson);
}

APIResult<UserDTO> VelmarinAPI::registerAccount(const std::string& email, const std::string& password,
                                                const std::string& name, const std::string& targetLevel) const {
    // target_level is sent as given, without checking it against the known levels.
    Json body = {{"email", email}, {"password", password}, {"name", name}, {"target_level", targetLevel}};
    return decodeReply(post("auth/register", body, kRecordReply), UserDTO::fromJson);
}

APIResult<void> VelmarinAPI::logout(const std::string& email, const std::string& deviceId) const {
    // Success means an object whose values are all booleans: {} passes, {"ok":"yes"} fails with a
    // decoding error naming "ok". The decoded value is dropped; only success or the error is kept.
    auto reply = decodeReply(post("auth/logout", {{"email", email}, {"device_id", deviceId}}, kRecordReply), [](const Json& json) {
        json_fields::requireObject(json);
        for (auto it = json.begin(); it != json.end(); ++it)
            if (!it.value().is_boolean()) throw wire::DecodeError(it.key(), "cần true hoặc false");
        return true;
    });
    if (!reply) return tl::unexpected(reply.error());
    return {};
}

APIResult<std::vector<VocabDTO>> VelmarinAPI::searchVocab(const std::string& query,
                                                          const std::optional<std::string>& level,
                                                          std::int64_t limit, bool withExamples) const {
    // limit always travels as decimal text; examples=1 is added only when asked for, otherwise the
    // key is absent.
    QueryItems items{{"q", query}, {"limit", decimal(limit)}};
    addIfGiven(items, "level", level);
    if (withExamples) items.push_back({"examples", "1"});
    return decodeReply(get("vocab/search", items, kContentReply), listOf<VocabDTO>());
}

APIResult<std::vector<KanjiDTO>> VelmarinAPI::searchKanji(const std::string& query,
                                                          const std::optional<std::string>& level,
                                                          std::int64_t limit) const {
    QueryItems items{{"q", query}, {"limit", decimal(limit)}};
    addIfGiven(items, "level", level);
    return decodeReply(get("kanji/search", items, kContentReply), listOf<KanjiDTO>());
}

APIResult<std::vector<GrammarDTO>> VelmarinAPI::searchGrammar(const std::string& query,
                                                              const std::optional<std::string>& level,
                                                              std::int64_t limit) const {
    QueryItems items{{"q", query}, {"limit", decimal(limit)}};
    addIfGiven(items, "level", level);
    return decodeReply(get("grammar/search", items, kContentReply), listOf<GrammarDTO>());
}

namespace {

// A course identifier is one segment of the path: one holding "/" (or a dot segment) would ask the
// server for another address than the course's, so it is refused before anything is sent. Other
// characters (a quote, a space, "<") travel percent-encoded and the server answers for that id.
APIResult<std::string> coursePath(const std::string& courseId) {
    // "n5" gives "courses/n5/lessons", while "a/b", "." and ".." are refused as encoding errors
    // before any request.
    if (courseId.find('/') != std::string::npos || courseId == "." || courseId == "..")
        return tl::unexpected(APIError::encoding("Không mã hoá được yêu cầu: mã khoá học không hợp lệ: " + courseId));
    return "courses/" + courseId + "/lessons";
}

}  // namespace

APIResult<std::vector<CourseLessonDTO>> VelmarinAPI::courseLessons(const std::string& courseId) const {
    auto path = coursePath(courseId);
    if (!path) return tl::unexpected(path.error());
    return decodeReply(get(*path, {}, kContentReply), listOf<CourseLessonDTO>());
}

APIResult<LessonWorkspaceDTO> VelmarinAPI::lessonWorkspace(const std::string& courseId, std::int64_t lessonNo) const {
    auto path = coursePath(courseId);
    if (!path) return tl::unexpected(path.error());
    // The lesson number is one more path segment, e.g. courses/n5/lessons/3.
    return decodeReply(get(*path + "/" + decimal(lessonNo), {}, kContentReply), LessonWorkspaceDTO::fromJson);
}

APIResult<std::optional<PassiveCardDTO>> VelmarinAPI::passiveNext(const std::optional<std::string>& level) const {
    QueryItems items;
    addIfGiven(items, "level", level);
    // A JSON null body with a 2xx status is a valid answer, returned as an empty optional rather
    // than an error.
    return decodeReply(get("passive/next", items, kRecordReply), [](const Json& json) -> std::optional<PassiveCardDTO> {
        if (json.is_null()) return std::nullopt;
        return PassiveCardDTO::fromJson(json);
    });
}

APIResult<std::vector<ConversationDTO>> VelmarinAPI::conversations(const std::optional<std::string>& level,
                                                                   std::int64_t limit) const {
    QueryItems items{{"limit", decimal(limit)}};
    addIfGiven(items, "level", level);
    return decodeReply(get("conversations", items, kContentReply), listOf<ConversationDTO>());
}

APIResult<std::vector<ReadingPassageDTO>> VelmarinAPI::readingPassages(const std::optional<std::string>& level,
                                                                       const std::optional<std::string>& genre,
                                                                       std::int64_t limit, bool hasQuestions) const {
    // has_questions is always sent, as the text true or false.
    QueryItems items{{"limit", decimal(limit)}, {"has_questions", hasQuestions ? "true" : "false"}};
    addIfGiven(items, "level", level);
    addIfGiven(items, "genre", genre);
    return decodeReply(get("reading", items, kContentReply), listOf<ReadingPassageDTO>());
}

APIResult<std::vector<ListeningPassageDTO>> VelmarinAPI::listeningPassages(const std::optional<std::string>& level,
                                                                           std::int64_t limit) const {
    QueryItems items{{"limit", decimal(limit)}};
    addIfGiven(items, "level", level);
    return decodeReply(get("listening", items, kContentReply), listOf<ListeningPassageDTO>());
}

APIResult<std::vector<ExamTaskSummaryDTO>> VelmarinAPI::examTasks(const std::string& level) const {
    // level is required here and always sent, even when empty.
    return decodeReply(get("exam/tasks", {{"level", level}}, kContentReply), listOf<ExamTaskSummaryDTO>());
}

APIResult<std::vector<ExamQuestionDTO>> VelmarinAPI::generateExam(const std::string& level, std::int64_t count,
                                                                  const std::optional<std::string>& task) const {
    QueryItems items{{"level", level}, {"count", decimal(count)}};
    // task is sent only when given; level and count always.
    addIfGiven(items, "task", task);
    return decodeReply(get("exam/generate", items, kContentReply), listOf<ExamQuestionDTO>());
}

APIResult<SyncPushResponse> VelmarinAPI::syncPush(const SyncPushRequest& request) const {
    // Read under kLearnerReply, the same cap as the saved and wrongbook requests.
    return decodeReply(post("sync/push", request.toJson(), kLearnerReply), SyncPushResponse::fromJson);
}

APIResult<std::vector<SavedItemDTO>> VelmarinAPI::savedPull(const std::string& userId) const {
    // The server wraps the list in a response record; only its items reach the caller, moved out
    // of it.
    auto response = decodeReply(get("saved", {{"user_id", userId}}, kLearnerReply), SavedPullResponse::fromJson);
    if (!response) return tl::unexpected(response.error());
    return std::move(response->items);
}

APIResult<std::vector<SavedItemDTO>> VelmarinAPI::savedPush(const std::string& userId,
                                                            const std::vector<SavedItemDTO>& items) const {
    // The whole given list is pushed, and the list in the server's answer is what the caller gets
    // back.
    auto response = decodeReply(post("saved", SavedPushRequest{userId, items}.toJson(), kLearnerReply), SavedPullResponse::fromJson);
    if (!response) return tl::unexpected(response.error());
    return std::move(response->items);
}

APIResult<std::vector<WrongAnswerEntry>> VelmarinAPI::wrongbookPull(const std::string& userId) const {
    auto response = decodeReply(get("wrongbook", {{"user_id", userId}}, kLearnerReply), WrongBookResponse::fromJson);
    if (!response) return tl::unexpected(response.error());
    return std::move(response->items);
}

APIResult<std::vector<WrongAnswerEntry>> VelmarinAPI::wrongbookPush(const std::string& userId,
                                                                    const std::vector<WrongAnswerEntry>& items) const {
    // Same shape as savedPush: the full list goes up and the answer's items come back.
    auto response =
        decodeReply(post("wrongbook", WrongBookPushRequest{userId, items}.toJson(), kLearnerReply), WrongBookResponse::fromJson);
    if (!response) return tl::unexpected(response.error());
    return std::move(response->items);
}

APIResult<std::vector<SentencePatternDTO>> VelmarinAPI::sentencePatterns(const std::optional<std::string>& level,
                                                                         std::optional<std::int64_t> lessonNo,
                                                                         std::int64_t limit) const {
    QueryItems items{{"limit", decimal(limit)}};
    addIfGiven(items, "level", level);
    // lesson_no is sent only when given; level goes through addIfGiven, so an empty level is still
    // sent.
    if (lessonNo) items.push_back({"lesson_no", decimal(*lessonNo)});
    return decodeReply(get("/patterns", items, kContentReply), listOf<SentencePatternDTO>());
}

APIResult<std::vector<AnnotatedTokenDTO>> VelmarinAPI::annotate(const std::string& text) const {
    // The text travels in a JSON body rather than the query, and the answer is a list of tokens.
    return decodeReply(post("/annotate", {{"text", text}}, kContentReply), listOf<AnnotatedTokenDTO>());
}

APIResult<std::vector<CollocationDTO>> VelmarinAPI::collocations(const std::optional<std::string>& vocab,
                                                                 const std::optional<std::string>& level,
                                                                 std::optional<std::int64_t> lessonNo,
                                                                 std::int64_t limit) const {
    QueryItems items{{"limit", decimal(limit)}};
    // Empty filters are dropped here, unlike the other endpoints, so an empty vocab means no vocab
    // filter.
    addIfNotEmpty(items, "vocab", vocab);
    addIfNotEmpty(items, "level", level);
    if (lessonNo) items.push_back({"lesson_no", decimal(*lessonNo)});
    return decodeReply(get("/collocations", items, kContentReply), listOf<CollocationDTO>());
}

APIResult<std::vector<RootBottleneckDTO>> VelmarinAPI::bottlenecks() const {
    // No parameters; the server chooses which diagnostic items to return.
    return decodeReply(get("/roadmap/diagnostic/bottlenecks", {}, kContentReply), listOf<RootBottleneckDTO>());
}

APIResult<ExplainResponseDTO> VelmarinAPI::explainCloud(const std::string& email, const std::string& deviceId,
                                                        const Card& card, const std::string& lang) const {
    // The body comes from explainRequestBody with the learner's email, device, card and the
    // language for the explanation.
    return decodeReply(post("ai/explain", explainRequestBody(email, deviceId, card, lang), kRecordReply),
                       ExplainResponseDTO::fromJson);
}

}  // namespace velmarin
