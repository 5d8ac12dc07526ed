// The page server over loopback: token, Host check, binding, events and pushed renders.
#include "ui/WebServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RawHttp.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "runtime/MainActor.h"
#include "ui/FileChooser.h"
#include "ui/Symbols.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;
using namespace std::chrono_literals;

namespace {
struct Page {
    std::shared_ptr<std::string> ticker{};
    struct State { int taps = 0; };
    ui::View body(State& s) const {
        return ui::VStack({ui::Button("Chạm", [&s] { ++s.taps; }),
                           ui::Text("Đã chạm: " + std::to_string(s.taps) + " lần <script>"),
                           ui::Text(*ticker)});
    }
};

// The address an attribute of the page holds, from where `opening` (`src="image?`) starts, as the
// browser reads it (entities decoded); empty when the page has none.
std::string addressIn(const std::string& page, const std::string& opening) {
    const auto start = page.find(opening);
    if (start == std::string::npos) return {};
    const auto from = page.find('"', start) + 1;
    std::string address = page.substr(from, page.find('"', from) - from);
    for (auto at = address.find("&amp;"); at != std::string::npos; at = address.find("&amp;")) address.replace(at, 5, "&");
    return address;
}

// A connected socket to the page server's port on 127.0.0.1, or -1.
int connectTo(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return socket;
    ::close(socket);
    return -1;
}

class WebServerTest : public ::testing::Test {
protected:
    velmarin::testing::TestRuntime rt;
    std::shared_ptr<std::string> ticker = std::make_shared<std::string>("Nhịp 0");
    ui::Host host{Page{.ticker = ticker}};
    ui::WebServer server{host, {.title = "Thử"}};

    void SetUp() override { ASSERT_TRUE(server.start()); }

    template <class F>
    auto call(F f) { return rt.callOffMain(std::move(f)); }
    httplib::Client client() {
        httplib::Client c("127.0.0.1", server.port());
        c.set_read_timeout(5, 0);
        return c;
    }

    // A page's event stream read on another thread until `enough` holds for what it has sent; the
    // main actor is served until its first message has come.
    struct StreamReader {
        std::thread thread;
        std::future<std::string> seen;
    };
    StreamReader readStream(std::function<bool(const std::string&)> enough) {
        auto listening = std::make_shared<std::atomic<bool>>(false);
        auto received = std::make_shared<std::promise<std::string>>();
        StreamReader reader{{}, received->get_future()};
        reader.thread = std::thread([this, listening, received, enough = std::move(enough)] {
            std::string seen;
            client().Get(("/events?t=" + server.token()).c_str(), [&](const char* data, size_t size) {
                *listening = true;
                seen.append(data, size);
                velmarin::runtime::MainActor::post([] {});
                return !enough(seen);
            });
            received->set_value(seen);
            velmarin::runtime::MainActor::post([] {});
        });
        EXPECT_TRUE(rt.runUntil([&] { return listening->load(); }));
        return reader;
    }
    // The stream's text once it has ended, or nullopt when it does not end in time.
    std::optional<std::string> finish(StreamReader& reader) {
        const bool arrived = rt.runUntil([&] { return reader.seen.wait_for(0s) == std::future_status::ready; });
        reader.thread.join();
        if (!arrived) return std::nullopt;
        return reader.seen.get();
    }
};
}  // namespace

TEST_F(WebServerTest, EveryRequestNeedsTheTokenAndALocalHost) {
    struct Case { const char* what; std::string path; httplib::Headers headers; int status; };
    const std::string port = std::to_string(server.port());
    const Case cases[] = {
        {"no token", "/", {}, 403},
        {"wrong token", "/?t=" + std::string(32, '0'), {}, 403},
        {"token of another length", "/?t=" + server.token() + "0", {}, 403},
        {"foreign host", "/?t=" + server.token(), {{"Host", "evil.example:" + port}}, 403},
        {"right host, other port", "/?t=" + server.token(), {{"Host", "127.0.0.1:1"}}, 403},
        {"token in the query", "/?t=" + server.token(), {}, 200},
        {"localhost", "/?t=" + server.token(), {{"Host", "localhost:" + port}}, 200},
        {"token in the header", "/client.js", {{"X-Velmarin-Token", server.token()}}, 200},
        {"static file without token", "/style.css", {}, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = call([&] { return client().Get(c.path.c_str(), c.headers); });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
    }
}

// The client is several scripts that the page runs in the order it lists them: the connection first,
// which makes what the others share, and the start last, which opens the event stream. Each one is
// served with the token and refused without it, and every script in the client's folder but the
// microphone's worklet (which the worklet loads on its own) is among them: a part the page left out
// would leave the others calling what never came.
TEST_F(WebServerTest, ServesEveryScriptThePageListsAndListsEveryPart) {
    auto page = call([&] { return client().Get(("/?t=" + server.token()).c_str()); });
    ASSERT_TRUE(page);
    std::vector<std::string> listed;
    const std::string opening = "<script src=\"";
    for (auto at = page->body.find(opening); at != std::string::npos; at = page->body.find(opening, at + 1)) {
        const auto from = at + opening.size();
        const std::string source = page->body.substr(from, page->body.find('"', from) - from);
        const auto query = source.find("?t=");
        ASSERT_NE(query, std::string::npos) << source;
        EXPECT_EQ(source.substr(query + 3), server.token()) << source;
        listed.push_back(source.substr(0, query));
    }
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(listed[0], "morphdom.js");  // the library the connection morphs the page whole with
    EXPECT_EQ(listed[1], "client.js");
    EXPECT_EQ(listed.back(), "start.js");
    for (std::size_t i = 1; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i]);
        auto served = call([&] { return client().Get(("/" + listed[i] + "?t=" + server.token()).c_str()); });
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200);
        EXPECT_EQ(served->get_header_value("Content-Type").rfind("text/javascript", 0), 0u);
        EXPECT_NE(served->body.find("(() => {"), std::string::npos);  // a part of the client, not another file
        auto refused = call([&] { return client().Get(("/" + listed[i]).c_str()); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
    }
    for (const auto& entry : std::filesystem::directory_iterator(ui::webClientFolder())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".js" || name == "microphone-worklet.js") continue;
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name << " is not on the page";
    }
}

// A caller without the token is refused on its head, before it has sent its body: the page server
// never holds what it would refuse, and the refusal is the same page with the same safety headers.
TEST_F(WebServerTest, ARequestWithoutTheTokenIsRefusedBeforeItsBodyIsRead) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const std::string heads[] = {
        "POST /event HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nContent-Length: 262144\r\n\r\n",
        "POST /event?t=" + std::string(32, '0') + " HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n",
        "POST /choose?k=x HTTP/1.1\r\n" + host + "X-Velmarin-Token: nope\r\nContent-Length: 200000\r\n\r\n",
    };
    for (const std::string& head : heads) {
        SCOPED_TRACE(head);
        const int socket = connectTo(server.port());
        ASSERT_GE(socket, 0);
        ASSERT_EQ(::send(socket, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
        // The body never comes: an answer must not wait for it (the request's deadline is 5 s).
        timeval wait{3, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
        ::close(socket);
        EXPECT_EQ(answer.rfind("HTTP/1.1 403 ", 0), 0u) << answer;
        EXPECT_NE(answer.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
        EXPECT_NE(answer.find("Không mở được trang này"), std::string::npos);
    }
}

// A chunked event whose trailer the HTTP library would refuse while keeping the connection is refused 400
// and the connection closed, so the request pipelined behind it is never answered; a well-formed trailer
// is read past, and the event and the page behind it are both served.
TEST_F(WebServerTest, ARefusedTrailerClosesItsConnectionAndASoundOneIsReadPast) {
    const std::string hostLine = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const std::string event = nlohmann::json{{"type", "tap"}, {"k", host.root().children[0].node().children[0].node().key}}.dump();
    char size[16];
    std::snprintf(size, sizeof size, "%zx", event.size());
    const std::string post = "POST /event HTTP/1.1\r\n" + hostLine + "X-Velmarin-Token: " + server.token() +
                             "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + event +
                             "\r\n0\r\n";
    const std::string page = "GET /?t=" + server.token() + " HTTP/1.1\r\n" + hostLine + "\r\n";
    int taps = 0;  // the events served so far, each a tap on the counter
    for (const velmarin::testing::TrailerCase& c : velmarin::testing::trailerCases()) {
        SCOPED_TRACE(c.name);
        const auto ending = call([&] { return velmarin::testing::exchangeRaw(server.port(), post + c.ending + page, c.served ? 1s : 2s); });
        if (c.served) {
            EXPECT_EQ(ending.answers(200), 2u) << ending.said.substr(0, 300);
            EXPECT_NE(ending.said.find("Đã chạm: " + std::to_string(++taps) + " lần"), std::string::npos) << "the tap was handled";
            EXPECT_FALSE(ending.closed);
        } else {
            EXPECT_EQ(ending.said.rfind("HTTP/1.1 400 ", 0), 0u) << ending.said.substr(0, 80);
            EXPECT_EQ(ending.answers(200), 0u) << ending.said.substr(0, 300);
            EXPECT_TRUE(ending.closed);
        }
    }
}

TEST_F(WebServerTest, ServesAnEscapedPageOnLoopbackOnly) {
    auto page = call([&] { return client().Get(("/?t=" + server.token()).c_str()); });
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Đã chạm: 0 lần &lt;script&gt;"), std::string::npos);
    EXPECT_EQ(page->body.find("lần <script>"), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
    // Bound to 127.0.0.1, not to the loopback network or any other address.
    httplib::Client other("127.0.0.2", server.port());
    other.set_connection_timeout(1, 0);
    EXPECT_FALSE(other.Get("/"));
}

// The page links an icon only where the program gives one, so no load asks for an address that answers
// 404 (the widget board has none).
TEST_F(WebServerTest, ThePageLinksItsIconOnlyWhereItHasOne) {
    ui::Host other{Page{.ticker = ticker}};
    ui::WebServer withIcon{other, {.title = "Ảnh", .iconSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}};
    ASSERT_TRUE(withIcon.start());
    for (ui::WebServer* pages : {&server, &withIcon}) {
        const bool hasIcon = pages == &withIcon;
        httplib::Client c("127.0.0.1", pages->port());
        auto page = call([&] { return c.Get(("/?t=" + pages->token()).c_str()); });
        ASSERT_TRUE(page);
        EXPECT_EQ(page->body.find("href=\"icon.svg\"") != std::string::npos, hasIcon) << page->body.substr(0, 900);
        auto icon = call([&] { return c.Get(("/icon.svg?t=" + pages->token()).c_str()); });
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->status, hasIcon ? 200 : 404);
    }
    withIcon.stop();
}

// Pictures of a plain-http study server are allowed by its exact origin; nothing else is loosened and
// nothing but a bare origin reaches the policy.
TEST_F(WebServerTest, PicturesFromTheNamedOriginsOnly) {
    ui::Host other{Page{.ticker = ticker}};
    ui::WebServer pictures{other, {.title = "Ảnh",
                                   .imageOrigins = {"http://127.0.0.1:8787", "http://x; script-src *", "javascript:x",
                                                    "http://"}}};
    ASSERT_TRUE(pictures.start());
    auto page = call([&] {
        httplib::Client c("127.0.0.1", pictures.port());
        return c.Get(("/?t=" + pictures.token()).c_str());
    });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
              "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' https: data: http://127.0.0.1:8787; connect-src 'self'; font-src 'self'");
    pictures.stop();
}

// A picture from a local file is asked for by its <img>, which sends no header: its address carries
// the token, and the file is served by the image's identity.
TEST_F(WebServerTest, PicturesFromLocalFilesAreServedToThePage) {
    velmarin::testing::TempFolder folder;
    const auto file = folder / "cat.png";
    velmarin::testing::writeText(file, "\x89PNG\r\n\x1a\n picture bytes");
    ui::Host pictured{ui::VStack({ui::ImageFile(file.string()).id("#1 ảnh")})};  // a key with "#", a space and UTF-8
    ui::WebServer pictures{pictured, {.title = "Ảnh"}};
    ASSERT_TRUE(pictures.start());
    httplib::Client c("127.0.0.1", pictures.port());
    auto page = call([&] { return c.Get(("/?t=" + pictures.token()).c_str()); });
    ASSERT_TRUE(page);
    const std::string src = addressIn(page->body, "src=\"image?");
    ASSERT_FALSE(src.empty());
    EXPECT_NE(src.find("t=" + pictures.token()), std::string::npos) << src;
    auto image = call([&] { return c.Get(("/" + src).c_str()); });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->body, velmarin::testing::readText(file));
    pictures.stop();
}

// A shared file is a download link on the page; the server hands out only the file a share link on
// screen names, under the file's own name.
TEST_F(WebServerTest, ASharedFileIsDownloadedByItsLinkOnly) {
    velmarin::testing::TempFolder folder;
    const auto file = folder / "velmarin-luyenviet-N5.pdf";
    velmarin::testing::writeText(file, "%PDF-1.5 worksheet");
    velmarin::testing::writeText(folder / "secret.txt", "not shared");
    ui::Host sharing{ui::VStack({ui::ShareLink(ui::ShareFile{file}, ui::Text("Chia sẻ PDF")).id("pdf"),
                                 ui::ImageFile((folder / "secret.txt").string()).id("other")})};
    ui::WebServer pages{sharing, {.title = "Tệp"}};
    ASSERT_TRUE(pages.start());
    httplib::Client c("127.0.0.1", pages.port());
    auto page = call([&] { return c.Get(("/?t=" + pages.token()).c_str()); });
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("download=\"velmarin-luyenviet-N5.pdf\""), std::string::npos);
    const std::string href = addressIn(page->body, "href=\"file?");
    ASSERT_FALSE(href.empty());
    auto download = call([&] { return c.Get(("/" + href).c_str()); });
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->body, "%PDF-1.5 worksheet");
    EXPECT_EQ(download->get_header_value("Content-Type"), "application/pdf");
    EXPECT_NE(download->get_header_value("Content-Disposition").find("velmarin-luyenviet-N5.pdf"), std::string::npos);

    // A picture's identity, a made-up one or no token: nothing.
    const auto src = page->body.find("src=\"image?");
    ASSERT_NE(src, std::string::npos);
    const auto keyAt = page->body.find("k=", src);
    const std::string pictureKey = page->body.substr(keyAt, page->body.find('"', keyAt) - keyAt);
    const std::string token = "t=" + pages.token();
    const std::string linkKey = href.substr(href.find("k="));
    for (const std::string& query : {token + "&" + pictureKey, token + "&k=nothing", linkKey}) {
        auto refused = call([&] { return c.Get(("/file?" + query).c_str()); });
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->status, 200) << query;
        EXPECT_EQ(refused->body.find("not shared"), std::string::npos);
    }
    pages.stop();
}

// Another file in the same place (another kanji's drawing where the last one stood, a new worksheet) is
// another address, so the browser never shows the picture it keeps for the first; the first address
// serves nothing once its view names another file.
TEST_F(WebServerTest, AnotherFileInTheSamePlaceIsAnotherAddress) {
    velmarin::testing::TempFolder folder;
    for (const char* name : {"a.png", "b.png", "a.pdf", "b.pdf"}) velmarin::testing::writeText(folder / name, std::string("bytes of ") + name);
    struct Shown {
        std::shared_ptr<std::string> name;
        ui::View body() const {
            return ui::VStack({ui::ImageFile(*name + ".png").id("picture"),
                               ui::ShareLink(ui::ShareFile{*name + ".pdf"}, ui::Text("Chia sẻ PDF")).id("pdf")});
        }
    };
    const auto name = std::make_shared<std::string>((folder / "a").string());
    ui::Host shown{Shown{.name = name}};
    ui::WebServer pages{shown, {.title = "Tệp"}};
    ASSERT_TRUE(pages.start());
    httplib::Client c("127.0.0.1", pages.port());
    auto addresses = [&] {
        auto page = call([&] { return c.Get(("/?t=" + pages.token()).c_str()); });
        return page ? std::vector<std::string>{addressIn(page->body, "src=\"image?"), addressIn(page->body, "href=\"file?")}
                    : std::vector<std::string>{};
    };
    auto get = [&](const std::string& address) {
        auto answer = call([&] { return c.Get(("/" + address).c_str()); });
        return answer && answer->status == 200 ? answer->body : "status " + std::to_string(answer ? answer->status : 0);
    };
    const auto first = addresses();
    ASSERT_EQ(first.size(), 2u);
    *name = (folder / "b").string();
    const auto second = addresses();
    ASSERT_EQ(second.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(first[i], second[i]) << "the same address for another file: " << first[i];
        EXPECT_EQ(get(second[i]), std::string("bytes of b.") + (i == 0 ? "png" : "pdf"));
        EXPECT_EQ(get(first[i]), "status 404") << "an address stands for one file";
    }
    pages.stop();
}

// A file chooser's upload goes by the chooser's identity, with the token in its header and a loopback
// Host: a body up to the choosers' cap (far past the events' 256 KB) reaches the chooser whole, one past
// it or without the token is refused before it is read, and the page's own refusal arrives as an error.
TEST_F(WebServerTest, AChosenFileReachesItsChooserWithinItsCap) {
    std::vector<std::string> chosen;  // each file's size, or its error's code
    ui::Host choosing{ui::VStack({ui::FileChooser(ui::Text("Chọn ảnh"), "image/png,image/jpeg",
                                                  [&](ui::ChosenFile file) {
                                                      chosen.push_back(file ? std::to_string(file->size()) : file.error().code);
                                                  }),
                                  ui::Button("Khác", [] {})})};
    ui::WebServer pages{choosing, {.title = "Tệp"}};
    ASSERT_TRUE(pages.start());
    httplib::Client c("127.0.0.1", pages.port());
    c.set_read_timeout(10, 0);
    auto page = call([&] { return c.Get(("/?t=" + pages.token()).c_str()); });
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<input type=\"file\" data-file accept=\"image/png,image/jpeg\">"), std::string::npos);
    EXPECT_NE(page->body.find("data-max=\"" + std::to_string(ui::kMaxChosenFileBytes) + "\""), std::string::npos);
    const std::string chooser = choosing.root().children[0].node().key;
    const std::string button = choosing.root().children[1].node().key;

    struct Case {
        const char* name;
        std::string query;
        bool token;
        std::size_t size;
        int status;
        const char* heard;  // what the chooser hears; null: nothing
    };
    const std::string me = "k=" + chooser;
    const Case cases[] = {
        {"a photo of 1 MB", me, true, 1u << 20, 200, "1048576"},
        {"the page's refusal", me + "&refused=too-large", true, 0, 200, "too-large"},
        {"an unknown refusal", me + "&refused=later", true, 0, 400, nullptr},
        {"a large body with the token in the query only", me + "&t=" + pages.token(), false, 1u << 20, 413, nullptr},
        {"no token", me, false, 10, 403, nullptr},
        {"no chooser", "k=" + button, true, 10, 404, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        chosen.clear();
        const httplib::Headers headers = k.token ? httplib::Headers{{"X-Velmarin-Token", pages.token()}} : httplib::Headers{};
        auto answer = call([&] { return c.Post(("/choose?" + k.query).c_str(), headers, std::string(k.size, 'x'), "application/octet-stream"); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, k.status);
        if (k.heard) EXPECT_EQ(chosen, std::vector<std::string>{k.heard});
        else EXPECT_TRUE(chosen.empty());
    }

    // A file announced past the cap is refused on its head, before a byte of it is read.
    const std::string head = "POST /choose?" + me + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(pages.port()) +
                             "\r\nX-Velmarin-Token: " + pages.token() + "\r\nContent-Length: " +
                             std::to_string(ui::kMaxChosenFileBytes + 1) + "\r\n\r\n";
    const std::string refused = call([&] {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(pages.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::send(socket, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
            timeval wait{2, 0};
            ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char buffer[512];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
        }
        ::close(socket);
        return answer;
    });
    EXPECT_EQ(refused.rfind("HTTP/1.1 413 ", 0), 0u) << refused;
    EXPECT_TRUE(chosen.empty());
    pages.stop();
}

TEST_F(WebServerTest, EventsAnswerTheNewPage) {
    const nlohmann::json tap = {{"type", "tap"}, {"k", host.root().children[0].node().children[0].node().key}};
    auto result = call([&] {
        return client().Post("/event", {{"X-Velmarin-Token", server.token()}}, tap.dump(), "application/json");
    });
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    auto reply = nlohmann::json::parse(result->body);
    EXPECT_NE(reply["html"].get<std::string>().find("Đã chạm: 1 lần"), std::string::npos);
    auto bad = call([&] { return client().Post("/event", {{"X-Velmarin-Token", server.token()}}, "{not json", "application/json"); });
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}

// A page whose event stream is open gets the new render from the stream: the answer names its version
// without carrying the page a second time.
TEST_F(WebServerTest, AnEventFromAPageWithItsStreamOpenIsAnsweredByTheStream) {
    // Until the whole message with the tap has come.
    auto stream = readStream([](const std::string& seen) { return seen.find("Đã chạm: 1 lần") != std::string::npos && seen.ends_with("\n\n"); });
    const nlohmann::json tap = {{"type", "tap"}, {"k", host.root().children[0].node().children[0].node().key}};
    auto result = call([&] {
        return client().Post("/event", {{"X-Velmarin-Token", server.token()}, {"X-Velmarin-Stream", "open"}}, tap.dump(), "application/json");
    });
    const auto seen = finish(stream);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    const auto reply = nlohmann::json::parse(result->body);
    EXPECT_FALSE(reply.contains("html")) << result->body;
    ASSERT_TRUE(seen);
    const auto last = seen->rfind("data: ");
    const auto pushed = nlohmann::json::parse(seen->substr(last + 6));
    EXPECT_EQ(pushed["v"], reply["v"]) << "the stream carries the version the answer names";
    // The page whole, or the changes since the version the stream sent before: either carries the tap.
    const std::string carried = pushed.contains("html") ? pushed["html"].get<std::string>() : pushed["ops"].dump();
    EXPECT_NE(carried.find("Đã chạm: 1 lần"), std::string::npos) << pushed.dump();
}

TEST_F(WebServerTest, TimerDrivenRendersArePushedAsServerSentEvents) {
    auto timer = velmarin::runtime::MainActor::after(2s, [this] { *ticker = "Nhịp 1"; });
    // The first message is the page as it is.
    auto stream = readStream([](const std::string& seen) { return seen.find("Nhịp 1") != std::string::npos; });
    rt.advance(2s);
    const auto seen = finish(stream);
    ASSERT_TRUE(seen);
    EXPECT_NE(seen->find("Nhịp 1"), std::string::npos);
}

TEST_F(WebServerTest, MalformedAndOversizedEventsAreRefusedAndTheServerGoesOn) {
    const httplib::Headers token{{"X-Velmarin-Token", server.token()}};
    const std::string deep = R"({"type":"tap","k":)" + std::string(50000, '[') + std::string(50000, ']') + "}";
    for (const std::string& body : {std::string(R"({"type":1})"), std::string(R"({"type":"drag","dx":"x"})"),
                                    std::string(R"({"type":"select","index":-1})"), deep}) {
        SCOPED_TRACE(body.substr(0, 40));
        auto refused = call([&] { return client().Post("/event", token, body, "application/json"); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
    }
    auto oversized = call([&] { return client().Post("/event", token, std::string(1 << 20, ' '), "application/json"); });
    ASSERT_TRUE(oversized);
    EXPECT_EQ(oversized->status, 413);
    // The same sent in chunks, with no length said beforehand.
    auto chunked = call([&] {
        auto sent = std::make_shared<int>(0);
        return client().Post(
            "/event", token,
            [sent](size_t, httplib::DataSink& sink) {
                const std::string chunk(64 * 1024, ' ');
                if ((*sent)++ < 16) return sink.write(chunk.data(), chunk.size());
                sink.done();
                return true;
            },
            "application/json");
    });
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 413);
    const nlohmann::json tap = {{"type", "tap"}, {"k", host.root().children[0].node().children[0].node().key}};
    auto good = call([&] { return client().Post("/event", token, tap.dump(), "application/json"); });
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    EXPECT_NE(good->body.find("Đã chạm: 1 lần"), std::string::npos);
}

// Open pages (each holding an event stream) and silent connections leave room for the owner's events.
TEST_F(WebServerTest, OpenPagesAndSlowClientsDoNotStopTheOwnersEvents) {
    std::atomic<bool> stop{false};
    std::atomic<int> streaming{0}, refusedStreams{0};
    std::vector<std::thread> pages;
    for (int i = 0; i < 20; ++i) {
        pages.emplace_back([&] {
            auto c = client();
            bool counted = false;
            auto result = c.Get(("/events?t=" + server.token()).c_str(), [&](const char*, size_t) {
                if (!counted) counted = true, ++streaming;
                velmarin::runtime::MainActor::post([] {});
                return !stop.load();
            });
            if (result && result->status == 429) ++refusedStreams;
            velmarin::runtime::MainActor::post([] {});
        });
    }
    // Slow clients: a request line and then silence, without a token.
    std::vector<int> slow;
    for (int i = 0; i < 8; ++i) {
        const int socket = connectTo(server.port());
        ASSERT_GE(socket, 0);
        const char partial[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        ASSERT_GT(::send(socket, partial, sizeof partial - 1, 0), 0);
        slow.push_back(socket);
    }
    EXPECT_TRUE(rt.runUntil([&] { return streaming.load() + refusedStreams.load() == 20; }));
    EXPECT_EQ(refusedStreams.load(), 4) << "at most sixteen streams at once";

    const nlohmann::json tap = {{"type", "tap"}, {"k", host.root().children[0].node().children[0].node().key}};
    const auto started = std::chrono::steady_clock::now();
    auto result = call([&] {
        return client().Post("/event", {{"X-Velmarin-Token", server.token()}}, tap.dump(), "application/json");
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

    stop = true;
    velmarin::runtime::MainActor::after(10ms, [] {});
    for (auto socket : slow) ::close(socket);
    EXPECT_TRUE(rt.runUntil([&] { return true; }));
    server.stop();
    for (auto& page : pages) page.join();
}

// A page reloaded again and again closes its stream each time and opens another: every new stream is
// served, because a closed one gives its slot back at once rather than at its next ping.
TEST_F(WebServerTest, QuickReloadsAllGetTheirStream) {
    const int reloads = 24;  // more than the streams open at once
    auto served = call([&] {
        int got = 0;
        for (int i = 0; i < reloads; ++i) {
            bool first = false;
            auto result = client().Get(("/events?t=" + server.token()).c_str(), [&](const char* data, size_t size) {
                first = std::string_view(data, size).find("data: ") != std::string_view::npos;
                return false;  // the page goes away after its first render
            });
            if (first) ++got;
            else ADD_FAILURE() << "reload " << i << ": " << (result ? std::to_string(result->status) : "no answer");
        }
        return got;
    });
    EXPECT_EQ(served, reloads);
}

// Clients without the token that send their request a byte at a time (reconnecting when cut), twice as
// many as the workers, leave the owner's events as quick as ever.
TEST_F(WebServerTest, SlowClientsWithoutTheTokenDoNotDelayTheOwnersEvents) {
    constexpr int kSlowClients = 64;
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nX-Filler: ";
    auto connectSlow = [&] {
        const int socket = connectTo(server.port());
        EXPECT_GE(socket, 0);
        return socket;
    };
    std::vector<int> slow;
    std::vector<std::size_t> sentBytes(kSlowClients, 0);
    for (int i = 0; i < kSlowClients; ++i) slow.push_back(connectSlow());
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        while (!stop) {
            for (int i = 0; i < kSlowClients; ++i) {
                const char byte = sentBytes[i] < head.size() ? head[sentBytes[i]] : 'x';
                if (::send(slow[i], &byte, 1, MSG_NOSIGNAL) != 1) {
                    ::close(slow[i]);
                    slow[i] = connectSlow();
                    sentBytes[i] = 0;
                } else {
                    ++sentBytes[i];
                }
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    std::this_thread::sleep_for(200ms);  // every slow client has begun its request

    const nlohmann::json tap = {{"type", "tap"}, {"k", host.root().children[0].node().children[0].node().key}};
    auto latencies = call([&] {
        std::vector<std::chrono::steady_clock::duration> took;
        auto owner = client();
        // The owner's page was open before: its connection and the worker that first served it are
        // not what the slow clients could delay, so the first event goes untimed.
        if (auto first = owner.Post("/event", {{"X-Velmarin-Token", server.token()}}, tap.dump(), "application/json");
            !first || first->status != 200)
            ADD_FAILURE() << "the first event not answered";
        for (int i = 0; i < 50; ++i) {
            const auto started = std::chrono::steady_clock::now();
            auto result = owner.Post("/event", {{"X-Velmarin-Token", server.token()}}, tap.dump(), "application/json");
            took.push_back(std::chrono::steady_clock::now() - started);
            if (!result || result->status != 200) ADD_FAILURE() << "event " << i << " not answered";
        }
        return took;
    });
    stop = true;
    trickle.join();
    for (int socket : slow) ::close(socket);
    // Workers held by the slow clients would delay most events, not one: the 90th percentile says so,
    // where the slowest of 50 is one hiccup of a loaded machine (it passed the bound under the
    // sanitizers beside a full build).
    std::sort(latencies.begin(), latencies.end());
    const auto p90 = latencies[latencies.size() * 90 / 100];
    EXPECT_LT(p90, 100ms) << std::chrono::duration_cast<std::chrono::milliseconds>(p90).count() << " ms at p90";
}

// A closed tab ends its event stream; with no page left open the scene is in the background.
TEST(WebServerScenePhase, ClosingTheLastPageSendsTheSceneToTheBackground) {
    velmarin::testing::TestRuntime rt;
    auto ticker = std::make_shared<std::string>("");
    ui::Host host{Page{.ticker = ticker}};
    ui::WebServer server{host, {.streamPing = 50ms}};
    ASSERT_TRUE(server.start());
    ASSERT_EQ(host.values().scenePhase, ui::ScenePhase::active);

    std::atomic<int> pagesSeen{0};
    auto openAndClose = [&] {
        httplib::Client c("127.0.0.1", server.port());
        c.Get(("/events?t=" + server.token()).c_str(), [&](const char*, size_t) {
            ++pagesSeen;
            velmarin::runtime::MainActor::post([] {});
            return false;  // the tab goes away after its first page
        });
    };
    std::thread first(openAndClose);
    EXPECT_TRUE(rt.runUntil([&] { return host.values().scenePhase == ui::ScenePhase::background; }));
    first.join();
    EXPECT_EQ(pagesSeen, 1);
    server.stop();
}
