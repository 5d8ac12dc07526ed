/*
 * Tests UrlOpener, which hands a link to the running application or starts the program with it.
 * accepts admits only links in the application's own scheme, whatever its case, and refuses
 * control characters, NUL, leading spaces, empty text and over-long links. open refuses those
 * links with the code "refused". Given a socket that answers, open writes "open <url>\n" to it and
 * succeeds only on "ok\n". With no socket, it starts the program and passes "open" and the link as
 * separate arguments. FakeInstance plays the socket side on a thread inside a temporary folder.
 */
#include "system/UrlOpener.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "TempFolder.h"

using namespace velmarin;
using velmarin::platform::UrlOpener;
namespace vt = velmarin::testing;

namespace {

TEST(UrlOpenerTest, AcceptsOnlyTheApplicationsOwnLinks) {
    struct Case {
        std::string url;
        bool accepted;
    } cases[] = {
        {"velmarin://study", true},
        {"VelMarin://rapid", true},
        {"velmarin://study?q=$(touch x);rm -rf ~", true},  // never reaches a shell
        {"velmarin:", false},
        {"http://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" velmarin://study", false},
        {"velmarin://study\nopen velmarin://rapid", false},  // would be a second request line
        {"velmarin://study\r", false},
        {std::string("velmarin://st\0udy", 17), false},
        {"velmarin://" + std::string(UrlOpener::kMaxURLBytes, 'a'), false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlOpener::accepts(c.url), c.accepted) << c.url;
        if (!c.accepted) {
            // The socket path and program given here are never used, because a refused link fails
            // before either one is tried.
            EXPECT_EQ(UrlOpener::open(c.url, {"/nonexistent.sock", "/bin/true"}).error().code, "refused");
        }
    }
}

// A stand-in for the running application: listens on the socket and answers one request.
struct FakeInstance {
    vt::TempFolder folder;
    std::filesystem::path path = folder / "velmarin.sock";
    int listener = -1;
    std::string heard;
    std::thread thread;

    explicit FakeInstance(std::string answer) {
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener, 1), 0);
        // The thread accepts one client and reads until a line break has arrived or the client
        // stops sending. It then writes the answer once and closes the client, so tests must join
        // it before they read heard.
        thread = std::thread([this, answer] {
            const int client = accept(listener, nullptr, nullptr);
            char buffer[512];
            ssize_t n = 0;
            while (heard.find('\n') == std::string::npos && (n = read(client, buffer, sizeof buffer)) > 0) heard.append(buffer, n);
            (void)!write(client, answer.data(), answer.size());
            close(client);
        });
    }
    // The join runs only if the test has not joined already, and it comes before the listener
    // closes so the thread is not left waiting on it.
    ~FakeInstance() {
        if (thread.joinable()) thread.join();
        close(listener);
    }
};

TEST(UrlOpenerTest, TheRunningInstanceTakesTheLink) {
    FakeInstance instance("ok\n");
    // The program path does not exist, so success can only come from the socket answering "ok".
    EXPECT_TRUE(UrlOpener::open("velmarin://rapid", {instance.path, "/nonexistent/velmarin"}));
    instance.thread.join();
    EXPECT_EQ(instance.heard, "open velmarin://rapid\n");
}

TEST(UrlOpenerTest, AnInstanceThatDoesNotTakeTheLinkIsAnErrorAndStartsNothing) {
    FakeInstance instance("what?\n");
    // Any answer other than "ok" gives the error code "answer", and the program is not started
    // instead.
    auto opened = UrlOpener::open("velmarin://rapid", {instance.path, "/nonexistent/velmarin"});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, "answer");
}

TEST(UrlOpenerTest, WithNoInstanceTheProgramStartsWithOpenAndTheLinkAsPlainArguments) {
    vt::TempFolder folder;
    const auto fifo = folder / "arguments";
    // A FIFO makes the test wait until the script has actually run and written its output.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto program = folder / "velmarin";
    {
        std::ofstream script(program);
        // The script writes each argument followed by "|", so the output shows where one argument
        // ends and the next begins.
        script << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << fifo.string() << "'\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    // If the link went through a shell, the "$(touch …)" part would create the file "pwned". The
    // check below expects that file never to appear.
    const std::string url = "velmarin://study?q=$(touch " + (folder / "pwned").string() + ")";
    ASSERT_TRUE(UrlOpener::open(url, {folder / "nobody.sock", program}));
    std::ifstream arguments(fifo);  // blocks until the program writes
    std::string heard((std::istreambuf_iterator<char>(arguments)), std::istreambuf_iterator<char>());
    EXPECT_EQ(heard, "open|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
}

TEST(UrlOpenerTest, AProgramThatCannotStartIsReported) {
    vt::TempFolder folder;
    // A program path under a folder that does not exist makes starting fail, and open reports this
    // with the code "spawn".
    auto opened = UrlOpener::open("velmarin://study", {folder / "nobody.sock", folder / "missing/velmarin"});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, "spawn");
}

}  // namespace
