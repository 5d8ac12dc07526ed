#include "StudyServer.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>

#include <httplib.h>

#include "Accounts.h"
#include "Assets.h"
#include "Content.h"
#include "DataFolderLock.h"
#include "Database.h"
#include "LegacyFiles.h"
#include "Progress.h"
#include "TextBounds.h"
#include "system/AppPaths.h"
#include "system/BoundedJson.h"
#include "system/ClientKey.h"
#include "system/HttpServer.h"
#include "system/Log.h"

#ifndef VELMARIN_STUDY_SERVER_CONTENT
#define VELMARIN_STUDY_SERVER_CONTENT "tools/study-server/content"
#endif
#ifndef VELMARIN_STROKE_DATA
#define VELMARIN_STROKE_DATA "node_modules/hanzi-writer-data"
#endif
#ifndef VELMARIN_STROKE_DATA_JP
#define VELMARIN_STROKE_DATA_JP "node_modules/hanzi-writer-data-jp"
#endif

namespace velmarin::studyserver {

namespace {

using httplib::Request;
using httplib::Response;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

QueryItems queryOf(const std::string& target) {
    QueryItems items;
    auto mark = target.find('?');
    if (mark == std::string::npos) return items;
    std::string_view query(target);
    query.remove_prefix(mark + 1);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        auto eq = pair.find('=');
        items.push_back({formDecode(pair.substr(0, eq)), eq == std::string_view::npos ? "" : formDecode(pair.substr(eq + 1))});
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

void send(Response& response, const Reply& reply) {
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    response.set_content(reply.body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

std::optional<std::string> param(const Request& request, const char* name) {
    if (!request.has_param(name)) return std::nullopt;
    return request.get_param_value(name);
}

// A decimal integer parameter; nullopt when absent, an error reply when it is not a number.
struct IntParam {
    std::optional<std::int64_t> value;
    bool bad = false;
};

IntParam intParam(const Request& request, const char* name) {
    auto text = param(request, name);
    if (!text) return {};
    try {
        std::size_t used = 0;
        long long value = std::stoll(*text, &used);
        if (used != text->size()) return {std::nullopt, true};
        return {value, false};
    } catch (const std::exception&) {
        return {std::nullopt, true};
    }
}

std::optional<Json> jsonBody(std::string_view text) {
    auto body = platform::parseBounded<Json>(text);
    if (!body || !body->is_object()) return std::nullopt;
    return std::move(*body);
}

const char* kBadBody = "Thân yêu cầu phải là một đối tượng JSON";

// The server serves this machine's programs, never a web page: a page another site put in the learner's
// browser could otherwise write to it (a form or a text/plain fetch needs no preflight), and a page on
// a rebinding name could read from it. A browser names the page's origin in `Origin` on every request
// a page's script makes to another origin (an <img> sends none, so pictures still show); the Host is
// the name the request was addressed to; and a write that says it is JSON cannot come from another
// origin without a preflight, which this server never grants.
std::optional<Reply> refusal(const Request& request, const std::string& boundHost, int port) {
    const std::string suffix = ":" + std::to_string(port);
    std::string host = request.get_header_value("Host");
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool local = host == "127.0.0.1" + suffix || host == "localhost" + suffix || host == "[::1]" + suffix ||
                       host == boundHost + suffix;
    if (!local || request.has_header("Origin"))
        return Reply::failure(403, "Máy chủ học chỉ phục vụ các chương trình trên máy này");
    if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH" || request.method == "DELETE") {
        std::string type = request.get_header_value("Content-Type");
        type = type.substr(0, type.find(';'));
        while (!type.empty() && type.back() == ' ') type.pop_back();
        for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (type != "application/json") return Reply::failure(415, "Yêu cầu ghi phải có Content-Type: application/json");
    }
    return std::nullopt;
}

// Limits of a development server that may face a careless or hostile local caller: the largest body
// (413 above it), the longest text annotated at once, and how many requests it remembers for tests.
constexpr std::size_t kMaxBody = 4 * 1024 * 1024;
// The bodies of all requests in flight: 32 MiB in all, of which large ones (past 64 KiB: a learner's
// push after weeks offline, never a day's sync) take at most half and one client (this machine's
// programs are one) at most four at once; past it, 503 at once (a client retries).
constexpr platform::BodyBudget::Limits kBodyBudget{.total = 32u << 20, .smallBody = 64u << 10, .largePerClient = 4};
constexpr std::size_t kMaxAnnotatedText = 64 * 1024;
constexpr std::size_t kMaxSeenRequests = 4096;
const std::string kApi = "/api/v1/";

// A worker serves one whole request at a time (connections wait for their next request in the reading
// stage, holding none): the pool is sized for a few hundred learners syncing at once (idle workers cost
// a stack each, little of it touched), and a connection silent for longer than kIdleClient is closed. A connection serves many requests
// before it is closed: a client reconnecting every few requests leaves a socket waiting out its close
// for a minute each time, and a few hundred clients would run out of local ports.
constexpr std::size_t kWorkers = 256;
constexpr std::chrono::seconds kIdleClient{5};
// The longest one request (line, headers and a body of at most kMaxBody) may take to arrive.
constexpr std::chrono::seconds kWholeRequest{10};
constexpr std::size_t kRequestsPerConnection = 1000;

}  // namespace

ServerOptions ServerOptions::defaults() {
    ServerOptions options;
    options.contentFolder = VELMARIN_STUDY_SERVER_CONTENT;
    options.strokeDataFolder = VELMARIN_STROKE_DATA;
    options.japaneseStrokeDataFolder = VELMARIN_STROKE_DATA_JP;
    options.dataFolder = platform::AppPaths::appFolder() / "study-server";
    if (const char* rounds = std::getenv("VELMARIN_STUDY_SERVER_PASSWORD_ROUNDS")) {
        std::int64_t value = 0;
        const std::string_view text(rounds);
        if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc() && value > 0)
            options.passwordRounds = value;
    }
    return options;
}

StudyServer::StudyServer(ServerOptions options) : options_(std::move(options)) {}

Expected<std::unique_ptr<StudyServer>> StudyServer::start(ServerOptions options) {
    auto content = Content::load(options.contentFolder);
    if (!content) return tl::unexpected(content.error());
    std::unique_ptr<StudyServer> server(new StudyServer(std::move(options)));
    server->content_ = std::make_unique<Content>(std::move(*content));
    server->server_ = std::make_unique<platform::HttpServer>(kWholeRequest, kWorkers);
    platform::HttpServer& http = *server->server_;
    // Keep-alive requests would wait for the client's delayed acknowledgement without it.
    http.set_tcp_nodelay(true);
    http.set_payload_max_length(kMaxBody);
    http.setBodyBudget(kBodyBudget);
    http.set_write_timeout(kIdleClient);
    http.set_keep_alive_timeout(kIdleClient.count());
    http.set_keep_alive_max_count(kRequestsPerConnection);

    // The port first: a start that is refused (another server listens there) touches no data. Clients
    // that come meanwhile wait in the bound socket's queue.
    const ServerOptions& given = server->options_;
    server->port_ = given.port == 0 ? http.bindAnyPort(given.host) : http.bindPort(given.host, given.port);
    if (server->port_ <= 0)
        return fail("bind", "cannot listen on " + given.host + ":" + std::to_string(given.port) + ": " + http.bindFailure());

    if (auto folder = platform::ensureFolder(given.dataFolder); !folder)
        return fail(folder.error().code, platform::unusableFoldersText(folder.error()));
    auto held = DataFolderLock::take(given.dataFolder);
    if (!held) return tl::unexpected(held.error());
    server->dataLock_ = std::make_unique<DataFolderLock>(std::move(*held));
    auto database = Database::open({given.dataFolder / "study.sqlite", given.maxDatabasePages});
    if (!database) return tl::unexpected(database.error());
    server->database_ = std::move(*database);
    if (auto imported = importLegacyFiles(*server->database_, given.dataFolder); !imported)
        return tl::unexpected(imported.error());
    server->accounts_ = std::make_unique<Accounts>(*server->database_, given.passwordRounds, given.login);
    server->progress_ = std::make_unique<Progress>(*server->database_, *server->content_);
    server->routes();

    server->thread_ = std::thread([&http] { http.listen_after_bind(); });
    // stop() only reaches a server that is already listening; the bound socket queues clients meanwhile.
    while (!http.is_running()) std::this_thread::yield();
    return server;
}

StudyServer::~StudyServer() {
    stop();
    waitUntilStopped();
}

void StudyServer::stop() {
    if (server_) server_->stop();
}

void StudyServer::waitUntilStopped() {
    if (thread_.joinable()) thread_.join();
}

Reply StudyServer::answerBody(std::string_view route, std::string_view body, const std::string& client) const {
    auto handle = bodyRoutes_.find(route);
    if (handle == bodyRoutes_.end()) return Reply::failure(404, "Không có đường dẫn này");
    auto json = jsonBody(body);
    if (!json) return Reply::failure(400, kBadBody);
    if (auto key = overlongText(*json)) return Reply::failure(400, "Trường \"" + *key + "\" quá dài");
    return handle->second(*json, client);
}

std::string StudyServer::rootUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }
std::string StudyServer::apiBase() const { return rootUrl() + "/api/v1"; }

std::vector<SeenRequest> StudyServer::seenRequests() const {
    std::lock_guard lock(seenMutex_);
    return seen_;
}

SeenRequest StudyServer::lastRequest() const {
    std::lock_guard lock(seenMutex_);
    return seen_.empty() ? SeenRequest{} : seen_.back();
}

void StudyServer::record(const Request& request) {
    SeenRequest seen{request.method,
                     request.path,
                     request.target,
                     queryOf(request.target),
                     request.get_header_value("x-velmarin-client"),
                     request.get_header_value("Content-Type"),
                     request.body};
    std::lock_guard lock(seenMutex_);
    // Tests read the latest requests; a long-running server keeps a bounded window of them.
    if (seen_.size() >= kMaxSeenRequests) seen_.erase(seen_.begin(), seen_.begin() + kMaxSeenRequests / 2);
    seen_.push_back(std::move(seen));
}

// The routes by area: how every request is screened, then what each area answers.
void StudyServer::routes() {
    screenRequests();
    routeAccounts();
    routeContent();
    routeProgress();
    routeExplanations();
    routeAssets();
}

// Every request is screened before routing (refusal) and recorded after its body was read and before
// its reply is written, so a test sees it once the reply has arrived; a handler's exception is a 500.
void StudyServer::screenRequests() {
    httplib::Server& http = *server_;
    http.set_pre_routing_handler([this](const Request& request, Response& response) {
        auto refused = refusal(request, options_.host, port_);
        if (!refused) return httplib::Server::HandlerResponse::Unhandled;
        send(response, *refused);
        return httplib::Server::HandlerResponse::Handled;
    });
    if (options_.keepRequests)
        http.set_post_routing_handler([this](const Request& request, Response&) { record(request); });
    http.set_exception_handler([](const Request&, Response& response, std::exception_ptr error) {
        std::string what = "unknown";
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        }
        platform::Log::error("study-server", "handler failed: " + what);
        send(response, Reply::failure(500, "Lỗi máy chủ: " + what));
    });
}

// A POST under /api/v1/ that reads a JSON object body: answered by answerBody, which the HTTP path shares.
void StudyServer::postBody(const std::string& route, BodyRoute handle) {
    bodyRoutes_.emplace(route, std::move(handle));
    server_->Post(kApi + route, [this, route](const Request& req, Response& res) {
        send(res, answerBody(route, req.body, platform::clientKey(req.remote_addr)));
    });
}

void StudyServer::postBody(const std::string& route, std::function<Reply(const Json&)> handle) {
    postBody(route, BodyRoute([handle = std::move(handle)](const Json& b, const std::string&) { return handle(b); }));
}

void StudyServer::routeAccounts() {
    Accounts& accounts = *accounts_;
    auto now = options_.now;
    server_->Get(kApi + "health", [](const Request&, Response& res) { send(res, Reply::ok({{"status", "ok"}})); });
    postBody("auth/register", [&accounts, now](const Json& b) { return accounts.registerUser(b, now()); });
    postBody("auth/login", BodyRoute([&accounts, now](const Json& b, const std::string& client) {
                 return accounts.login(b, now(), client);
             }));
    postBody("auth/logout", [&accounts](const Json& b) { return accounts.logout(b); });
}

namespace {

using Lesson = std::optional<std::int64_t>;

// A read of the content: "limit" defaults to 20; "lesson_no" and "count" are passed as they came; an
// integer parameter that is not one is a 400.
template <class Handle>
auto contentRead(Handle handle) {
    return [handle](const Request& req, Response& res) {
        IntParam limit = intParam(req, "limit");
        IntParam lesson = intParam(req, "lesson_no");
        IntParam count = intParam(req, "count");
        if (limit.bad || lesson.bad || count.bad) return send(res, Reply::failure(400, "Tham số số nguyên không hợp lệ"));
        send(res, handle(req, limit.value.value_or(20), lesson.value, count.value));
    };
}

bool flagged(const Request& request, const char* name, const char* on) {
    return param(request, name) == std::optional<std::string>(on);
}

}  // namespace

void StudyServer::routeContent() {
    httplib::Server& http = *server_;
    Content& content = *content_;
    http.Get(kApi + "vocab/search", contentRead([&content](const Request& r, std::int64_t limit, Lesson, Lesson) {
                 return Reply::ok(content.searchVocab(param(r, "q").value_or(""), param(r, "level"), limit,
                                                      flagged(r, "examples", "1")));
             }));
    http.Get(kApi + "kanji/search", contentRead([&content](const Request& r, std::int64_t limit, Lesson, Lesson) {
                 return Reply::ok(content.searchKanji(param(r, "q").value_or(""), param(r, "level"), limit));
             }));
    http.Get(kApi + "grammar/search", contentRead([&content](const Request& r, std::int64_t limit, Lesson, Lesson) {
                 return Reply::ok(content.searchGrammar(param(r, "q").value_or(""), param(r, "level"), limit));
             }));
    http.Get(kApi + "courses/([^/]+)/lessons", [&content](const Request& req, Response& res) {
        auto rows = content.courseLessons(req.matches[1]);
        send(res, rows ? Reply::ok(*rows) : Reply::failure(404, "Không có khóa học " + std::string(req.matches[1])));
    });
    http.Get(kApi + "courses/([^/]+)/lessons/(-?[0-9]+)", [&content](const Request& req, Response& res) {
        // A number past any lesson's (even past 64 bits) is simply no lesson.
        std::int64_t number = 0;
        const std::string digits = req.matches[2];
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        auto lesson = error == std::errc() ? content.lessonWorkspace(req.matches[1], number) : std::nullopt;
        send(res, lesson ? Reply::ok(*lesson) : Reply::failure(404, "Không có bài học này"));
    });
    auto passiveTurn = std::make_shared<std::atomic<std::uint64_t>>(0);
    http.Get(kApi + "passive/next", [&content, passiveTurn](const Request& req, Response& res) {
        send(res, Reply::ok(content.passiveCard(param(req, "level"), passiveTurn->fetch_add(1))));
    });
    http.Get(kApi + "conversations", contentRead([&content](const Request& r, std::int64_t limit, Lesson, Lesson) {
                 return Reply::ok(content.conversations(param(r, "level"), limit));
             }));
    http.Get(kApi + "reading", contentRead([&content](const Request& r, std::int64_t limit, Lesson, Lesson) {
                 return Reply::ok(content.readingPassages(param(r, "level"), param(r, "genre"), limit,
                                                          flagged(r, "has_questions", "true")));
             }));
    http.Get(kApi + "listening", contentRead([&content](const Request& r, std::int64_t limit, Lesson, Lesson) {
                 return Reply::ok(content.listeningPassages(param(r, "level"), limit));
             }));
    http.Get(kApi + "exam/tasks", [&content](const Request& req, Response& res) {
        auto level = param(req, "level");
        send(res, level ? Reply::ok(content.examTasks(*level)) : Reply::failure(400, "Thiếu level"));
    });
    http.Get(kApi + "exam/generate", contentRead([&content](const Request& r, std::int64_t, Lesson, Lesson count) {
                 auto level = param(r, "level");
                 if (!level || !count) return Reply::failure(400, "Thiếu level hoặc count");
                 return Reply::ok(content.generateExam(*level, *count, param(r, "task")));
             }));
    http.Get(kApi + "patterns", contentRead([&content](const Request& r, std::int64_t limit, Lesson lesson, Lesson) {
                 return Reply::ok(content.sentencePatterns(param(r, "level"), lesson, limit));
             }));
    http.Get(kApi + "collocations", contentRead([&content](const Request& r, std::int64_t limit, Lesson lesson, Lesson) {
                 return Reply::ok(content.collocations(param(r, "vocab"), param(r, "level"), lesson, limit));
             }));
    http.Get(kApi + "roadmap/diagnostic/bottlenecks",
             [&content](const Request&, Response& res) { send(res, Reply::ok(content.bottlenecks())); });
    postBody("annotate", [&content](const Json& b) {
        auto text = b.find("text");
        if (text == b.end() || !text->is_string()) return Reply::failure(400, "Thiếu text");
        // The answer grows about forty-fold with the text: a passage is a few kilobytes.
        if (text->get_ref<const std::string&>().size() > kMaxAnnotatedText)
            return Reply::failure(413, "Văn bản quá dài để chú thích");
        return Reply::ok(content.annotate(text->get<std::string>()));
    });
}

void StudyServer::routeProgress() {
    httplib::Server& http = *server_;
    Progress& progress = *progress_;
    auto now = options_.now;
    postBody("sync/push", [&progress, now](const Json& b) { return progress.syncPush(b, now()); });
    http.Get(kApi + "saved", [&progress](const Request& req, Response& res) {
        send(res, progress.savedPull(param(req, "user_id").value_or("")));
    });
    postBody("saved", [&progress](const Json& b) { return progress.savedPush(b); });
    http.Get(kApi + "wrongbook", [&progress](const Request& req, Response& res) {
        send(res, progress.wrongbookPull(param(req, "user_id").value_or("")));
    });
    postBody("wrongbook", [&progress](const Json& b) { return progress.wrongbookPush(b); });
}

// The same card and language explained again is answered from what was written before; the latest
// pairs are remembered, the oldest forgotten first.
void StudyServer::routeExplanations() {
    struct Explained {
        std::mutex mutex;
        std::set<std::string> keys;
        std::deque<std::string> order;
    };
    auto explained = std::make_shared<Explained>();
    Content& content = *content_;
    postBody("ai/explain", [&content, explained, limit = options_.rememberedExplanations](const Json& b) {
        for (const char* key : {"email", "device_id", "item_key", "expression", "reading", "meaning", "kind", "level", "lang"})
            if (!b.contains(key) || !b[key].is_string()) return Reply::failure(400, std::string("Thiếu ") + key);
        std::string cacheKey = b["item_key"].get<std::string>() + "|" + b["lang"].get<std::string>();
        bool cached;
        {
            std::lock_guard lock(explained->mutex);
            cached = explained->keys.contains(cacheKey);
            if (!cached && limit > 0) {
                if (explained->order.size() >= limit) {
                    explained->keys.erase(explained->order.front());
                    explained->order.pop_front();
                }
                explained->keys.insert(cacheKey);
                explained->order.push_back(std::move(cacheKey));
            }
        }
        return Reply::ok({{"explanation", content.explanation(b)}, {"cached", cached}});
    });
}

// Assets under the server root: stroke data of both editions, stroke-order drawings, word pictures.
void StudyServer::routeAssets() {
    httplib::Server& http = *server_;
    std::filesystem::path strokes = options_.strokeDataFolder;
    std::filesystem::path japaneseStrokes = options_.japaneseStrokeDataFolder;
    for (const auto& edition : {std::pair{std::string("/npm/hanzi-writer-data@2.0/"), strokes},
                                std::pair{std::string("/npm/hanzi-writer-data-jp@0/"), japaneseStrokes}}) {
        http.Get(edition.first + "(.+)\\.json", [folder = edition.second](const Request& req, Response& res) {
            auto document = strokeDocument(folder, req.matches[1]);
            if (!document) return send(res, Reply::failure(404, "Chưa có dữ liệu nét cho " + std::string(req.matches[1])));
            res.set_content(*document, "application/json; charset=utf-8");
        });
    }
    // A sample drawing of the content folder first (one carries a script that must never run), then
    // one built from the Japanese edition, then from the Chinese one.
    std::filesystem::path drawings = options_.contentFolder / "drawings";
    http.Get("/assets/kanji/(.+)\\.svg", [strokes, japaneseStrokes, drawings](const Request& req, Response& res) {
        std::optional<std::string> svg;
        if (auto sample = characterFile(drawings, req.matches[1], ".svg")) svg = std::move(sample);
        else svg = strokeOrderSvg({japaneseStrokes, strokes}, req.matches[1]);
        if (!svg) return send(res, Reply::failure(404, "Chưa có sơ đồ nét cho " + std::string(req.matches[1])));
        // Opened on its own, a drawing is a document: it may draw with its own styles, never run a script.
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
        res.set_content(*svg, "image/svg+xml");
    });
    Content& content = *content_;
    http.Get("/img/vocab/([0-9]+)\\.png", [&content](const Request& req, Response& res) {
        std::string id = req.matches[1];
        for (const VocabDTO& word : content.vocab())
            if (std::to_string(word.id) == id) {
                auto png = wordPicture(word);
                if (png) return res.set_content(*png, "image/png");
            }
        send(res, Reply::failure(404, "Không có hình cho từ này"));
    });
}

}  // namespace velmarin::studyserver
