// velmarin-load: a load run against the local study server and the application's page server.
//   velmarin-load [--build DIR] [--clients N] [--seconds S] [--think-ms T] [--slow-clients K]
//                 [--large-bodies B] [--tokenless-posts P] [--after A]
// Starts build/tools/study-server/velmarin-study-server and build/app/velmarin (data in a temporary
// folder), then for S seconds (60):
// - N learners (200), each on a keep-alive connection of its own, wait 0..T ms (200) between requests
//   and send a search (vocabulary, kanji or grammar; three in four requests) or a sync push of 1–5 new
//   review logs with the last server time they were answered;
// - 8 tabs keep the page's event stream open; K slow clients (8) begin a request without the token,
//   half of them then fall silent and half send one byte a second; the owner clicks (an event with the
//   token) four times a second;
// - B connections (0) each send a 4 MiB sync push to the study server at 160 KiB/s, and P connections
//   (0) each post 256 KiB to the page without the token; each begins again at once when the server
//   answers or closes it.
// Prints the latencies per kind, the errors, and the resident memory of both programs every 10 s, and
// for A seconds (0) after the run, while both programs stand idle.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>
#include <latch>
#include <iostream>
#include <random>
#include <string_view>
#include <thread>

#include <httplib.h>

#include "Latencies.h"
#include "Programs.h"
#include "api/SyncDTOs.h"
#include "system/DateCoding.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using velmarin::load::Latencies;

namespace {

struct Settings {
    fs::path build = "build";
    int clients = 200;
    int seconds = 60;
    int thinkMs = 200;
    int slowClients = 8;
    int largeBodies = 0;
    int tokenlessPosts = 0;
    int after = 0;
};

Settings parse(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--build") settings.build = value;
        else if (flag == "--clients") settings.clients = std::stoi(value);
        else if (flag == "--seconds") settings.seconds = std::stoi(value);
        else if (flag == "--think-ms") settings.thinkMs = std::stoi(value);
        else if (flag == "--slow-clients") settings.slowClients = std::stoi(value);
        else if (flag == "--large-bodies") settings.largeBodies = std::stoi(value);
        else if (flag == "--tokenless-posts") settings.tokenlessPosts = std::stoi(value);
        else if (flag == "--after") settings.after = std::stoi(value);
        else {
            std::cerr << "usage: velmarin-load [--build DIR] [--clients N] [--seconds S] [--think-ms T] [--slow-clients K] "
                         "[--large-bodies B] [--tokenless-posts P] [--after A]\n";
            std::exit(2);
        }
    }
    return settings;
}

const httplib::Headers kClientHeader = {{"x-velmarin-client", "velmarin-apple"}};

// The item keys of the server's sample content, so pushes move real cards.
std::vector<std::string> itemKeys(int port) {
    httplib::Client client("127.0.0.1", port);
    std::vector<std::string> keys;
    if (auto kanji = client.Get("/api/v1/kanji/search?q=&limit=40", kClientHeader); kanji && kanji->status == 200)
        for (const auto& row : nlohmann::json::parse(kanji->body)) keys.push_back("kanji:" + row.value("ch", ""));
    if (auto vocab = client.Get("/api/v1/vocab/search?q=&limit=40", kClientHeader); vocab && vocab->status == 200)
        for (const auto& row : nlohmann::json::parse(vocab->body)) keys.push_back("vocab:" + std::to_string(row.value("id", 0)));
    if (keys.empty()) keys.push_back("kanji:日");
    return keys;
}

void learner(int index, int port, const Settings& settings, const std::vector<std::string>& keys, std::latch& connected,
             std::shared_future<steady_clock::time_point> endOf, Latencies& searches, Latencies& syncs) {
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 1u);
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    // As the application's client: a request's body leaves without waiting for the headers' acknowledgement.
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(10, 0);
    client.set_write_timeout(10, 0);
    const std::string user = "load-" + std::to_string(index) + "@x.vn";
    // Connected before the measured minute, as learners who opened the application earlier.
    if (!client.Get("/api/v1/health", kClientHeader)) searches.fail(microseconds(0), "no connection");
    connected.count_down();
    const steady_clock::time_point end = endOf.get();
    const char* searchKinds[] = {"vocab", "kanji", "grammar"};
    const char* queries[] = {"", "a", "nhật", "日", "たべ", "học", "N5"};
    std::optional<velmarin::runtime::WallTime> lastSynced;
    int logNumber = 0;
    auto reviewedAt = velmarin::platform::fromSecondsSince1970(1767225600.0 + index);  // 2026-01-01
    while (steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<int>(0, settings.thinkMs)(random)));
        const bool sync = std::uniform_int_distribution<int>(0, 3)(random) == 0;
        const auto started = steady_clock::now();
        if (sync) {
            velmarin::SyncPushRequest request{"load", user, lastSynced, {}, {}, {}, {}};
            const int count = std::uniform_int_distribution<int>(1, 5)(random);
            for (int i = 0; i < count; ++i) {
                reviewedAt += hours(1);
                request.newLogs.emplace_back(user + "-" + std::to_string(logNumber++),
                                             keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(random)],
                                             velmarin::Rating::good, reviewedAt);
            }
            auto reply = client.Post("/api/v1/sync/push", kClientHeader, request.toJson().dump(), "application/json");
            const auto took = duration_cast<microseconds>(steady_clock::now() - started);
            if (reply && reply->status == 200) {
                lastSynced = velmarin::SyncPushResponse::fromJson(velmarin::Json::parse(reply->body)).serverTime;
                syncs.add(took, true);
            } else {
                syncs.fail(took, reply ? "status " + std::to_string(reply->status) : httplib::to_string(reply.error()));
            }
        } else {
            const std::string path = std::string("/api/v1/") + searchKinds[random() % 3] + "/search?limit=20&q=" +
                                     httplib::detail::encode_query_param(queries[random() % 7]);
            auto reply = client.Get(path, kClientHeader);
            const auto took = duration_cast<microseconds>(steady_clock::now() - started);
            if (reply && reply->status == 200) searches.add(took, true);
            else searches.fail(took, reply ? "status " + std::to_string(reply->status) : httplib::to_string(reply.error()));
        }
    }
}

// A tab of the page: its event stream stays open until the run ends.
void tab(int port, const std::string& token, const std::atomic<bool>& stop, std::atomic<int>& open) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    bool counted = false;
    client.Get("/events?t=" + token, [&](const char*, std::size_t) {
        if (!counted) {
            counted = true;
            ++open;
        }
        return !stop.load();
    });
}

// A connection to 127.0.0.1:port, or -1 when none could be made.
int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A slow client without the token: a request begun and then either silence or a byte a second,
// reconnecting whenever the server closes the connection. Counts the connections the server cut.
void slowClient(int port, bool dribble, const std::atomic<bool>& stop, std::atomic<int>& cut) {
    while (!stop) {
        const int fd = connectLoopback(port);
        if (fd < 0) return;
        const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        bool open = ::send(fd, start.data(), start.size(), MSG_NOSIGNAL) > 0;
        while (open && !stop) {
            std::this_thread::sleep_for(seconds(1));
            if (dribble) open = ::send(fd, "a", 1, MSG_NOSIGNAL) == 1;
            char byte;
            // An answer (the server's 400 for a request that never came whole) or a close: cut.
            if (open && ::recv(fd, &byte, 1, MSG_DONTWAIT) >= 0) open = false;
        }
        if (!open) ++cut;
        ::close(fd);
    }
}

// A body of `size` bytes posted to `path` at `perSecond` bytes a second, in tenths of a second, begun
// again whenever the server answers (its 503, 403 or reply) or closes the connection. Counts the
// answers by their first digit of status and the connections cut.
struct BodyCounts {
    std::atomic<int> answered[6]{};
    std::atomic<int> cut{0};
};

void bodySender(int port, const std::string& path, std::size_t size, std::size_t perSecond, const std::atomic<bool>& stop,
                BodyCounts& counts) {
    const std::string tenth(perSecond / 10, '1');
    const std::string head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
    while (!stop) {
        const int fd = connectLoopback(port);
        if (fd < 0) {
            std::this_thread::sleep_for(milliseconds(100));
            continue;
        }
        bool open = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        if (!open) ++counts.cut;
        std::size_t sent = 0;
        while (open && !stop) {
            char answer[16];
            const ssize_t got = ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
            if (got >= 12 && std::string_view(answer, 9) == "HTTP/1.1 " && answer[9] >= '1' && answer[9] <= '5') {
                ++counts.answered[answer[9] - '0'];
                break;
            }
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ++counts.cut;
                break;
            }
            if (sent < size) {
                const ssize_t part = ::send(fd, tenth.data(), std::min(tenth.size(), size - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (part > 0) sent += static_cast<std::size_t>(part);
                else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    open = false;
                    ++counts.cut;
                }
            }
            std::this_thread::sleep_for(milliseconds(100));
        }
        ::close(fd);
    }
}

void owner(int port, const std::string& token, steady_clock::time_point end, Latencies& clicks) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(10, 0);
    const httplib::Headers headers = {{"X-Velmarin-Token", token}};
    bool dark = false;
    while (steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(250));
        dark = !dark;
        const std::string event = std::string(R"({"type":"env","visible":true,"width":390,"dark":)") + (dark ? "true" : "false") + "}";
        const auto started = steady_clock::now();
        auto reply = client.Post("/event", headers, event, "application/json");
        const auto took = duration_cast<microseconds>(steady_clock::now() - started);
        if (reply && reply->status == 200) clicks.add(took, true);
        else clicks.fail(took, reply ? "status " + std::to_string(reply->status) : httplib::to_string(reply.error()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    const fs::path home = fs::temp_directory_path() / ("velmarin-load-" + std::to_string(::getpid()));
    fs::create_directories(home);
    const std::string homeVar = "VELMARIN_HOME=" + home.string();

    auto study = velmarin::load::startProgram(
        {(settings.build / "tools/study-server/velmarin-study-server").string(), "--port", "0", "--data", (home / "study").string()},
        {homeVar}, "port ");
    const int studyPort = std::stoi(study.line.substr(5));
    auto app = velmarin::load::startProgram(
        {(settings.build / "app/velmarin").string(), "--no-browser", "--port", "0"},
        {homeVar, "VELMARIN_SERVER_URL=http://127.0.0.1:" + std::to_string(studyPort) + "/api/v1"}, "Velmarin: ");
    const std::string url = app.line.substr(std::string("Velmarin: ").size());  // http://127.0.0.1:P/?t=TOKEN
    const int pagePort = std::stoi(url.substr(url.rfind(':') + 1));
    const std::string token = url.substr(url.find("t=") + 2);

    const auto keys = itemKeys(studyPort);
    Latencies searches, syncs, clicks;
    std::atomic<bool> stop{false};
    std::atomic<int> openTabs{0}, cutSilent{0}, cutDribbling{0};
    std::latch connected(settings.clients);
    std::promise<steady_clock::time_point> ending;
    std::shared_future<steady_clock::time_point> endOf = ending.get_future().share();
    std::vector<std::thread> learners;
    for (int i = 0; i < settings.clients; ++i)
        learners.emplace_back(learner, i, studyPort, std::cref(settings), std::cref(keys), std::ref(connected), endOf,
                              std::ref(searches), std::ref(syncs));
    connected.wait();
    const auto start = steady_clock::now();
    const auto end = start + seconds(settings.seconds);
    ending.set_value(end);

    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back(tab, pagePort, token, std::cref(stop), std::ref(openTabs));
    for (int i = 0; i < settings.slowClients; ++i)
        threads.emplace_back(slowClient, pagePort, i % 2 == 1, std::cref(stop), std::ref(i % 2 == 1 ? cutDribbling : cutSilent));
    BodyCounts largeBodies, tokenlessPosts;
    std::vector<std::thread> senders;
    for (int i = 0; i < settings.largeBodies; ++i)
        senders.emplace_back(bodySender, studyPort, "/api/v1/sync/push", std::size_t{4} << 20, std::size_t{160} << 10,
                             std::cref(stop), std::ref(largeBodies));
    for (int i = 0; i < settings.tokenlessPosts; ++i)
        senders.emplace_back(bodySender, pagePort, "/event", std::size_t{256} << 10, std::size_t{1} << 20, std::cref(stop),
                             std::ref(tokenlessPosts));
    threads.emplace_back(owner, pagePort, token, end, std::ref(clicks));

    std::printf("resident memory (KiB): second, study server, application\n");
    for (int second = 0; second <= settings.seconds; second += 10) {
        std::this_thread::sleep_until(start + seconds(second));
        std::printf("  %3d  %7ld  %7ld\n", second, velmarin::load::residentKiB(study.child.pid), velmarin::load::residentKiB(app.child.pid));
        std::fflush(stdout);
    }
    stop = true;
    for (auto& thread : senders) thread.join();
    for (auto& thread : learners) thread.join();
    for (int second = 10; second <= settings.after; second += 10) {
        std::this_thread::sleep_until(end + seconds(second));
        std::printf("  %3d  %7ld  %7ld  (%d s after)\n", settings.seconds + second, velmarin::load::residentKiB(study.child.pid),
                    velmarin::load::residentKiB(app.child.pid), second);
        std::fflush(stdout);
    }
    // The tabs' streams and the slow clients end with the application.
    threads.back().join();
    velmarin::load::stopProgram(app);
    for (std::size_t i = 0; i + 1 < threads.size(); ++i) threads[i].join();
    velmarin::load::stopProgram(study);

    std::printf("\n%d learners for %d s, think time 0–%d ms; 8 tabs (%d streams opened); %d slow clients without the "
                "token: connections cut by the server, %d silent: %d, %d sending a byte a second: %d\n\n",
                settings.clients, settings.seconds, settings.thinkMs, openTabs.load(), settings.slowClients,
                (settings.slowClients + 1) / 2, cutSilent.load(), settings.slowClients / 2, cutDribbling.load());
    auto bodies = [](const char* what, int senders, const BodyCounts& counts) {
        if (senders == 0) return;
        std::printf("%d connections %s: answered 2xx %d, 4xx %d, 5xx %d; cut %d\n", senders, what, counts.answered[2].load(),
                    counts.answered[4].load(), counts.answered[5].load(), counts.cut.load());
    };
    bodies("sending 4 MiB sync pushes at 160 KiB/s", settings.largeBodies, largeBodies);
    bodies("posting 256 KiB to the page without the token", settings.tokenlessPosts, tokenlessPosts);
    std::printf("\n| requests | count | errors | p50 ms | p99 ms | p99.9 ms | max ms |\n|---|---|---|---|---|---|---|\n");
    std::printf("%s\n%s\n%s\n", searches.summary("search").c_str(), syncs.summary("sync push").c_str(),
                clicks.summary("owner's event").c_str());
    for (const Latencies* kind : {&searches, &syncs, &clicks})
        if (kind->errors() > 0) std::printf("failures:\n%s", kind->failures().c_str());
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return searches.errors() + syncs.errors() + clicks.errors() == 0 ? 0 : 1;
}
