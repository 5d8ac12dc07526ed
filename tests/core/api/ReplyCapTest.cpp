// The study server's replies are read within the cap of their endpoint, counted after decompression,
// whatever their status and however they are framed: a byte past it is a transport error in the
// learner's language, and nothing of the reply is decoded. Replies are written by hand, so a test can
// declare 4 GB, stream without end or send a small compressed body that inflates past the cap.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <optional>

#include "RawHttp.h"
#include "api/VelmarinAPI.h"

namespace velmarin::testing {
namespace {

using Send = HandWrittenServer::Send;

// `json` followed by spaces up to `size` bytes: the same record to a JSON reader.
std::string padded(std::string json, std::size_t size) {
    json.resize(size, ' ');
    return json;
}

std::string deflated(const std::string& text) {
    uLongf length = compressBound(text.size());
    std::string out(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9), Z_OK);
    out.resize(length);
    return out;
}

HandWrittenServer::Answer whole(int status, std::string body, std::string headers = "") {
    return [status, body = std::move(body), headers = std::move(headers)](const Send& send) {
        send("HTTP/1.1 " + std::to_string(status) + " Any\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body);
    };
}

// Sent by a stream that would not end: enough that a client reading it all is told from one that stopped.
constexpr std::size_t kStreamed = 64 * 1024 * 1024;

// A reply that declares `declared` bytes (chunks when none) and streams `[` until kStreamed or the
// client has gone.
HandWrittenServer::Answer streaming(std::optional<std::string> declared) {
    return [declared](const Send& send) {
        const std::string framing = declared ? "Content-Length: " + *declared : "Transfer-Encoding: chunked";
        if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + framing + "\r\n\r\n")) return;
        const std::string piece(64 * 1024, '[');
        const std::string chunk = declared ? piece : "10000\r\n" + piece + "\r\n";
        for (std::size_t sent = 0; sent < kStreamed; sent += piece.size())
            if (!send(chunk)) return;
        if (!declared) send("0\r\n\r\n");
    };
}

std::string userJson() {
    UserDTO user;
    user.id = 7;
    user.email = "lan@x.vn";
    user.name = "Lan";
    user.targetLevel = "N5";
    user.provider = "email";
    return user.toJson().dump();
}

template <class T>
std::optional<APIError> errorOf(const APIResult<T>& result) {
    if (result) return std::nullopt;
    return result.error();
}

std::string pastCapText(std::size_t cap) {
    return "Lỗi kết nối: Máy chủ trả lời quá dài (hơn " + std::to_string(cap) + " byte).";
}

}  // namespace

// A sign-in's reply is one record: past its cap it signs nobody in, however the bytes come.
TEST(ReplyCap, ASignInReplyPastItsCapIsRefusedHoweverItComes) {
    constexpr std::size_t kCap = VelmarinAPI::kRecordReply;
    struct Case {
        const char* name;
        HandWrittenServer::Answer answer;
        bool accepted;
    };
    const Case cases[] = {
        {"a record of exactly the cap", whole(200, padded(userJson(), kCap)), true},
        {"a byte past the cap", whole(200, padded(userJson(), kCap + 1)), false},
        {"past the cap with a failing status", whole(500, padded(userJson(), kCap + 1)), false},
        {"small once compressed, past the cap inflated", whole(200, deflated(padded(userJson(), kCap + 1)), "Content-Encoding: deflate\r\n"), false},
        {"declaring 4 GB and streaming", streaming("4294967296"), false},
        {"in chunks without end", streaming(std::nullopt), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandWrittenServer server(c.answer);
        const VelmarinAPI api(server.base(), std::chrono::seconds(20));
        auto user = api.login("lan@x.vn", "matkhau", "thiet-bi", "ios", "M", "iOS");
        if (c.accepted) {
            ASSERT_TRUE(user) << user.error().errorDescription();
            EXPECT_EQ(user->email, "lan@x.vn");
            continue;
        }
        if (user) {
            ADD_FAILURE() << "signed in past the cap";
            continue;
        }
        EXPECT_EQ(user.error().kind(), APIError::Kind::transport);
        EXPECT_EQ(user.error().errorDescription(), pastCapText(kCap));
        EXPECT_LT(server.bytesSent(), kStreamed / 2) << "the client read on past its cap";
    }
}

// Each endpoint's cap fits what it answers: the learner's own data may run past a record's cap, content
// past a record's too, but neither past its own.
TEST(ReplyCap, EachEndpointReadsWithinItsOwnCap) {
    using Call = std::function<std::optional<APIError>(const VelmarinAPI&)>;
    const Call health = [](const VelmarinAPI& api) { return errorOf(api.health()); };
    const Call search = [](const VelmarinAPI& api) { return errorOf(api.searchVocab("", std::nullopt, 20, false)); };
    const Call saved = [](const VelmarinAPI& api) { return errorOf(api.savedPull("lan@x.vn")); };
    const std::string items = R"({"items":[]})";
    struct Case {
        const char* name;
        Call call;
        std::string body;
        std::size_t cap;  // the endpoint's, for a refusal's text
        bool accepted;
    };
    const Case cases[] = {
        {"health past a record", health, padded(R"({"status":"ok"})", VelmarinAPI::kRecordReply + 1), VelmarinAPI::kRecordReply, false},
        {"a search at the content cap", search, padded("[]", VelmarinAPI::kContentReply), VelmarinAPI::kContentReply, true},
        {"a search past it", search, padded("[]", VelmarinAPI::kContentReply + 1), VelmarinAPI::kContentReply, false},
        {"saved items past the content cap", saved, padded(items, VelmarinAPI::kContentReply + 1), VelmarinAPI::kLearnerReply, true},
        {"saved items past their own", saved, padded(items, VelmarinAPI::kLearnerReply + 1), VelmarinAPI::kLearnerReply, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandWrittenServer server(whole(200, c.body));
        const auto error = c.call(VelmarinAPI(server.base(), std::chrono::seconds(20)));
        if (c.accepted) {
            EXPECT_FALSE(error) << error->errorDescription();
        } else if (!error) {
            ADD_FAILURE() << "accepted past the cap";
        } else {
            EXPECT_EQ(error->errorDescription(), pastCapText(c.cap));
        }
    }
}

}  // namespace velmarin::testing
