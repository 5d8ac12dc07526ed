// The study server's framing of a chunked body's trailer, over a raw socket: a trailer the HTTP library
// would refuse while keeping the connection is refused 400 and the connection closed, so the request
// pipelined behind it is never answered; a well-formed trailer is read past and both are served.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "RawHttp.h"
#include "TestStudyServer.h"

namespace velmarin::testing {

TEST(StudyServerFraming, ARefusedTrailerClosesItsConnectionAndASoundOneIsReadPast) {
    LocalStudyServer local;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(local.server().port()) + "\r\n";
    const std::string body = R"({"text":"日本"})";
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    const std::string annotate = "POST /api/v1/annotate HTTP/1.1\r\n" + host +
                                 "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + body +
                                 "\r\n0\r\n";
    const std::string health = "GET /api/v1/health HTTP/1.1\r\n" + host + "\r\n";
    for (const TrailerCase& c : trailerCases()) {
        SCOPED_TRACE(c.name);
        const RawEnding ending = exchangeRaw(local.server().port(), annotate + c.ending + health, c.served ? std::chrono::milliseconds(500) : std::chrono::seconds(2));
        if (c.served) {
            EXPECT_EQ(ending.answers(200), 2u) << ending.said.substr(0, 300);
            EXPECT_NE(ending.said.find(R"("surface":"本")"), std::string::npos) << "the text was annotated: " << ending.said;
            EXPECT_FALSE(ending.closed);
        } else {
            EXPECT_EQ(ending.said.rfind("HTTP/1.1 400 ", 0), 0u) << ending.said.substr(0, 80);
            EXPECT_EQ(ending.answers(200), 0u) << ending.said.substr(0, 300);
            EXPECT_TRUE(ending.closed);
        }
    }
}

}  // namespace velmarin::testing
