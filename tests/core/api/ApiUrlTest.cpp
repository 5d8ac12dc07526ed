/*
 * Checks how the client builds addresses. Endpoint paths join the base with one slash and are
 * percent-escaped. Query items keep their order and have their reserved characters escaped. The
 * asset root is derived from the base, and image paths are resolved against it. The default base
 * can be overridden by an environment variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/ApiUrl.h"
#include "api/VelmarinAPI.h"

namespace velmarin::testing {
namespace {

// A slash on either side of the join collapses to one. A trailing slash on the path is kept.
// Spaces and '?' inside a segment are escaped, while the separating slashes stay.
TEST(ApiUrl, PathsJoinTheBasePath) {
    struct Case {
        const char *base, *path, *expected;
    };
    const Case cases[] = {
        {"https://h.vn/api/v1", "patterns", "https://h.vn/api/v1/patterns"},
        {"https://h.vn/api/v1", "/patterns", "https://h.vn/api/v1/patterns"},
        {"https://h.vn/api/v1/", "patterns", "https://h.vn/api/v1/patterns"},
        {"https://h.vn/api/v1", "courses/jlpt-n5/lessons", "https://h.vn/api/v1/courses/jlpt-n5/lessons"},
        {"https://h.vn/api/v1", "saved/", "https://h.vn/api/v1/saved/"},
        {"http://127.0.0.1:8085/api/v1", "courses/a b?/lessons", "http://127.0.0.1:8085/api/v1/courses/a%20b%3F/lessons"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.path);
        EXPECT_EQ(endpointUrl(c.base, c.path, {}), std::optional<std::string>(c.expected));
    }
}

// '+', '@', space, '&', '=' and non-ASCII bytes in values are escaped. An empty value still writes
// "q=".
TEST(ApiUrl, QueryItemsKeepOrderAndEscapeEverythingReserved) {
    EXPECT_EQ(endpointUrl("https://h.vn/api/v1", "x", {{"level", "N3"}, {"limit", "20"}}),
              "https://h.vn/api/v1/x?level=N3&limit=20");
    EXPECT_EQ(endpointUrl("https://h.vn/api/v1", "x", {{"user_id", "a+b@x.vn"}, {"q", "日 &="}}),
              "https://h.vn/api/v1/x?user_id=a%2Bb%40x.vn&q=%E6%97%A5%20%26%3D");
    EXPECT_EQ(endpointUrl("https://h.vn/api/v1", "x", {{"q", ""}}), "https://h.vn/api/v1/x?q=");
}

// The asset root keeps the scheme, host and port, and drops the path and query. A missing or empty
// image path gives nullopt. A relative path, with or without a leading slash, joins the root and
// is escaped. An absolute address passes through only if it parses.
TEST(ApiUrl, ServerRootAndImageAddresses) {
    VelmarinAPI api("http://127.0.0.1:8085/api/v1?debug=1");
    EXPECT_EQ(api.assetBase(), "http://127.0.0.1:8085");  // port kept, path and query gone
    struct Case {
        std::optional<std::string> path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"img/a.png", "http://127.0.0.1:8085/img/a.png"},
        {"/img/a.png", "http://127.0.0.1:8085/img/a.png"},
        {"https://cdn.vn/x.png", "https://cdn.vn/x.png"},
        {"http://cdn.vn/a b.png", std::nullopt},  // an address that does not parse
        {"img/ảnh 1.png", "http://127.0.0.1:8085/img/%E1%BA%A3nh%201.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or("<none>"));
        EXPECT_EQ(api.imageURL(c.path), c.expected);
    }
}

TEST(ApiUrl, BasesBuiltIn) {
    EXPECT_EQ(VelmarinAPI::devBase(), "http://127.0.0.1:8085/api/v1");
    EXPECT_EQ(VelmarinAPI::prodBase().rfind("https://", 0), 0u);
    // The production base is its own asset root plus "/api/v1", so it carries that path and no
    // query.
    EXPECT_EQ(VelmarinAPI(VelmarinAPI::prodBase()).assetBase() + "/api/v1", VelmarinAPI::prodBase());
}

// The previous value is saved and put back so later tests see the same environment. An empty value
// behaves like an unset one: both fall back to the production base.
TEST(ApiUrl, TheServerUrlVariablePointsADefaultClientElsewhere) {
    const char* saved = std::getenv("VELMARIN_SERVER_URL");
    std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("VELMARIN_SERVER_URL", "http://127.0.0.1:9000/api/v1", 1);
    EXPECT_EQ(VelmarinAPI().base(), "http://127.0.0.1:9000/api/v1");
    EXPECT_EQ(VelmarinAPI().assetBase(), "http://127.0.0.1:9000");
    setenv("VELMARIN_SERVER_URL", "", 1);
    EXPECT_EQ(VelmarinAPI().base(), VelmarinAPI::prodBase());
    unsetenv("VELMARIN_SERVER_URL");
    EXPECT_EQ(VelmarinAPI().base(), VelmarinAPI::prodBase());
    if (previous) setenv("VELMARIN_SERVER_URL", previous->c_str(), 1);
}

}  // namespace
}  // namespace velmarin::testing
