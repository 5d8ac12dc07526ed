// VelmarinAPI::download: one file by address, as the picture cache fetches it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "ScriptedServer.h"
#include "TestStudyServer.h"
#include "api/VelmarinAPI.h"

using namespace velmarin;
namespace vt = velmarin::testing;

namespace {
// The stroke-order drawing of 日 (drawn from stroke data; the server's word pictures go through
// fontconfig, whose caches the leak checker of the sanitizer build reports).
const std::string kSunDrawing = "/assets/kanji/%E6%97%A5.svg";
}

TEST(VelmarinAPIDownload, AnswersStatusTypeAndBytesWithoutTheClientsHeader) {
    vt::LocalStudyServer local;
    auto picture = VelmarinAPI::download(local.server().rootUrl() + kSunDrawing);
    ASSERT_TRUE(picture) << picture.error().message();
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->contentType, "image/svg+xml");
    EXPECT_EQ(picture->body.substr(0, 4), "<svg");
    EXPECT_EQ(local.server().lastRequest().clientHeader, "");  // an ordinary GET

    // Any status is an answer; judging it is the caller's.
    auto missing = VelmarinAPI::download(local.server().rootUrl() + "/assets/kanji/x.svg");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->contentType.find("application/json"), std::string::npos);
}

TEST(VelmarinAPIDownload, ABodyPastTheCapIsATransportError) {
    vt::LocalStudyServer local;
    const std::string address = local.server().rootUrl() + kSunDrawing;
    auto whole = VelmarinAPI::download(address);
    ASSERT_TRUE(whole);
    auto capped = VelmarinAPI::download(address, {.maxBytes = whole->body.size() - 1});
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().kind(), APIError::Kind::transport);
    EXPECT_TRUE(VelmarinAPI::download(address, {.maxBytes = whole->body.size()}));

    auto refused = VelmarinAPI::download("file:///etc/hostname");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), APIError::Kind::transport);
}

// The server holds its answer until the test lets it go: the client gives up at its timeout.
TEST(VelmarinAPIDownload, ASlowAnswerTimesOut) {
    vt::ScriptedServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.on("GET", "slow.png", [released](const vt::ScriptedServer::Request&) {
        released.wait();
        return vt::ScriptedServer::Reply{200, "late", "image/png"};
    });
    auto answer = VelmarinAPI::download(server.base() + "/slow.png", {.timeout = std::chrono::milliseconds(200)});
    release.set_value();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind(), APIError::Kind::transport);
}
