// The page's kept address: stored owner-only, read back, and anything else read as no address; a
// server given a kept token answers it.
#include "ui/PageAddress.h"

#include <httplib.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "runtime/MainActor.h"
#include "ui/Views.h"
#include "ui/WebServer.h"

namespace ui = velmarin::ui;
using namespace std::chrono_literals;

namespace {

// Thirty-two lowercase hex characters; the load cases below refuse a shorter token, an uppercase
// one and one holding a quote, so this is the shape a kept token takes.
const std::string kToken = "0123456789abcdef0123456789abcdef";

TEST(PageAddress, IsKeptOwnerOnlyAndReadBack) {
    velmarin::testing::TempFolder folder;
    const auto file = folder / ui::PageAddress::kFileName;
    EXPECT_FALSE(ui::PageAddress::load(file)) << "no file, no address";
    // The extra parentheses keep the comma inside the designated initializer from splitting the
    // macro's argument.
    ASSERT_TRUE((ui::PageAddress{.port = 41234, .token = kToken}.save(file)));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits; 0600 is read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the token opens the learner's page";
    const auto read = ui::PageAddress::load(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->port, 41234);
    EXPECT_EQ(read->token, kToken);

    // The same address again replaces nothing (no wait for the disk at start); another one does.
    ASSERT_TRUE((ui::PageAddress{.port = 41234, .token = kToken}.save(file)));
    struct stat again {};
    ASSERT_EQ(stat(file.c_str(), &again), 0);
    // An unchanged inode number shows the repeated save left the existing file in place.
    EXPECT_EQ(again.st_ino, info.st_ino);
    ASSERT_TRUE((ui::PageAddress{.port = 41235, .token = kToken}.save(file)));
    EXPECT_EQ(ui::PageAddress::load(file)->port, 41235);
}

TEST(PageAddress, AnythingButAPortAndAWholeTokenIsNoAddress) {
    velmarin::testing::TempFolder folder;
    const auto file = folder / ui::PageAddress::kFileName;
    // Each text must load as no address: empty, not JSON, an array, no token, a port given as a
    // string, ports 0 and 70000 outside a port's range, a fractional port, a short token, an
    // uppercase token, and a token ending in an escaped quote.
    const std::string cases[] = {
        "",
        "not json",
        "[41234]",
        R"({"port": 41234})",
        R"({"port": "41234", "token": ")" + kToken + R"("})",
        R"({"port": 0, "token": ")" + kToken + R"("})",
        R"({"port": 70000, "token": ")" + kToken + R"("})",
        R"({"port": 41234.5, "token": ")" + kToken + R"("})",
        R"({"port": 41234, "token": "0123"})",
        R"({"port": 41234, "token": "0123456789ABCDEF0123456789ABCDEF"})",
        R"({"port": 41234, "token": "0123456789abcdef0123456789abcde\""})",
    };
    for (const auto& text : cases) {
        // The temporary stream truncates the file and closes at the end of the statement, so load
        // reads exactly this text.
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_FALSE(ui::PageAddress::load(file)) << text;
    }
}

// Another user who made the folder first, or put a link in the file's place, cannot hand the program
// their port and token: the page would be served where they hold the token.
TEST(PageAddress, APlantedAddressIsNoAddress) {
    velmarin::testing::TempFolder folder;
    const std::string theirs = R"({"port": 41234, "token": ")" + kToken + R"("})";
    velmarin::testing::writeText(folder / "elsewhere" / ui::PageAddress::kFileName, theirs);
    ASSERT_TRUE(ui::PageAddress::load(folder / "elsewhere" / ui::PageAddress::kFileName)) << "a sound address";
    std::filesystem::create_directory(folder / "mine");
    // The link's target loaded above as a sound address, so the refusal below comes from reading
    // through a link, not from its content.
    std::filesystem::create_symlink(folder / "elsewhere" / ui::PageAddress::kFileName, folder / "mine" / ui::PageAddress::kFileName);
    EXPECT_FALSE(ui::PageAddress::load(folder / "mine" / ui::PageAddress::kFileName)) << "read through a link";

    const auto shared = folder / "shared";
    velmarin::testing::writeText(shared / ui::PageAddress::kFileName, theirs);
    // Without the rights to hand the folder over, the test stops here, and the save check below is
    // skipped as well.
    if (!velmarin::testing::giveToAnotherUser(shared)) GTEST_SKIP() << "only root can make a folder of another user";
    EXPECT_FALSE(ui::PageAddress::load(shared / ui::PageAddress::kFileName)) << "read from another user's folder";
    EXPECT_FALSE((ui::PageAddress{.port = 41235, .token = kToken}.save(shared / ui::PageAddress::kFileName)));
}

struct Blank {
    ui::View body() const { return ui::Text("Trang"); }
};

TEST(PageAddress, AServerGivenAKeptTokenAnswersIt) {
    velmarin::testing::TestRuntime rt;
    ui::Host host{Blank{}};
    // The token given in the options is the one the server answers to, as the next checks confirm.
    ui::WebServer server{host, {.token = kToken}};
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.token(), kToken);
    EXPECT_NE(server.url().find("t=" + kToken), std::string::npos);
    // The request runs on another thread because this thread must turn the runtime loop; posting
    // an empty task wakes that loop so it checks the future again. A failed request yields 0.
    auto status = std::async(std::launch::async, [port = server.port()] {
        httplib::Client c("127.0.0.1", port);
        auto answer = c.Get("/client.js?t=" + kToken);
        velmarin::runtime::MainActor::post([] {});
        return answer ? answer->status : 0;
    });
    // runUntil turns the main actor until the request's future is ready; then get returns its
    // status.
    EXPECT_TRUE(rt.runUntil([&] { return status.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(status.get(), 200);
    server.stop();
}

}  // namespace
