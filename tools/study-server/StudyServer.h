#pragma once
// StudyServer: the local study server, a development tool. It answers every endpoint of the study
// server's API under /api/v1 on a loopback HTTP port with the sample content of a content folder,
// keeps accounts and learners' progress in a SQLite database in a data folder (taking in the JSON
// files of earlier versions once), and serves the assets under the server
// root: kanji stroke-order drawings (/assets/kanji/<kanji>.svg), card pictures (/img/vocab/<id>.png)
// and the stroke-data documents of the installed hanzi-writer-data packages, the Japanese edition
// (/npm/hanzi-writer-data-jp@0/<kanji>.json) and the Chinese one (/npm/hanzi-writer-data@2.0/<kanji>.json).
// It serves this machine's programs only: a request addressed to another host name than the loopback
// address at its port (or localhost), or carrying an Origin (a web page's), is refused 403; a write
// whose Content-Type is not application/json is refused 415. Bodies are capped at 4 MiB (413), and the
// bodies of all requests in flight at 32 MiB (large ones at 16 MiB, four at once from this machine;
// past it, 503 before the body is read).
// One data folder serves one server: a start on a folder another server holds is refused
// (DataFolderLock), after the port is bound and before anything in the folder is touched.
// Tests start it on port 0 and read back the requests as the server saw them (seenRequests(): the
// latest few thousand, unless options.keepRequests is off).
// Thread safety: start/stop from one thread; requests are served on the server's own threads;
// seenRequests() from any thread.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Accounts.h"
#include "Passwords.h"
#include "Reply.h"
#include "api/ApiUrl.h"
#include "runtime/Clock.h"
#include "system/Error.h"

namespace httplib {
struct Request;
}
namespace velmarin::platform {
class HttpServer;
}

namespace velmarin::studyserver {

class Content;
class DataFolderLock;
class Database;
class Progress;

struct ServerOptions {
    std::filesystem::path contentFolder;     // the sample content (tools/study-server/content)
    std::filesystem::path dataFolder;        // study.sqlite; created when missing
    std::filesystem::path strokeDataFolder;  // node_modules/hanzi-writer-data
    std::filesystem::path japaneseStrokeDataFolder;  // node_modules/hanzi-writer-data-jp
    std::string host = "127.0.0.1";
    int port = 8085;  // 0: any free port
    std::function<runtime::WallTime()> now = [] { return runtime::SystemClock::shared().wallNow(); };
    // PBKDF2 rounds for new and upgraded password hashes.
    std::int64_t passwordRounds = kPasswordRounds;
    // How much hashing runs at once and how guessing is slowed.
    LoginLimits login{};
    // When positive, the database holds at most this many pages: a full disk on cue for tests.
    std::int64_t maxDatabasePages = 0;
    // Whether seenRequests() remembers requests, for tests that read them; the executable, which no
    // one asks, keeps none.
    bool keepRequests = true;
    // How many (card, language) pairs of explanations are remembered as written before; past it, the
    // oldest is forgotten, so callers naming ever new cards cannot grow the server without bound.
    std::size_t rememberedExplanations = 10'000;

    // The folders of this source tree (content and node_modules) and a data folder under the app folder;
    // VELMARIN_STUDY_SERVER_PASSWORD_ROUNDS, when set, lowers the rounds for test runs, which hash
    // hundreds of passwords.
    static ServerOptions defaults();
};

// One request as it reached the server: the query items in the order they were sent, names and
// values decoded as a server decodes a form ("%2B" is "+", a bare "+" is a space).
struct SeenRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query exactly as sent
    QueryItems query;
    std::string clientHeader;  // x-velmarin-client
    std::string contentType;
    std::string body;
};

class StudyServer {
public:
    static Expected<std::unique_ptr<StudyServer>> start(ServerOptions options);
    ~StudyServer();
    StudyServer(const StudyServer&) = delete;
    StudyServer& operator=(const StudyServer&) = delete;

    int port() const { return port_; }
    std::string rootUrl() const;  // http://127.0.0.1:<port>
    std::string apiBase() const;  // http://127.0.0.1:<port>/api/v1

    // What the server answers a POST to one of its routes that read a JSON object body ("auth/login",
    // "sync/push" …, under /api/v1/), as the HTTP path answers it: a body that is not a JSON object is
    // a 400, a route that reads no body a 404. A handler's exception comes out of here; on the HTTP path
    // it would be a 500, which no body may cause.
    // `client`: the caller's address, as the HTTP path has it (login failures are counted under it).
    Reply answerBody(std::string_view route, std::string_view body, const std::string& client = "local") const;

    std::vector<SeenRequest> seenRequests() const;
    SeenRequest lastRequest() const;  // an empty record when none came

    void stop();
    void waitUntilStopped();

private:
    explicit StudyServer(ServerOptions options);
    using BodyRoute = std::function<Reply(const Json&, const std::string& client)>;
    void routes();
    void screenRequests();
    void routeAccounts();
    void routeContent();
    void routeProgress();
    void routeExplanations();
    void routeAssets();
    void postBody(const std::string& route, BodyRoute handle);
    void postBody(const std::string& route, std::function<Reply(const Json&)> handle);
    void record(const httplib::Request& request);

    ServerOptions options_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<DataFolderLock> dataLock_;  // held while the database is open
    std::unique_ptr<Database> database_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Progress> progress_;
    std::map<std::string, BodyRoute, std::less<>> bodyRoutes_;  // Constant once started.
    std::unique_ptr<platform::HttpServer> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex seenMutex_;
    std::vector<SeenRequest> seen_;  // Guarded by seenMutex_.
};

}  // namespace velmarin::studyserver
