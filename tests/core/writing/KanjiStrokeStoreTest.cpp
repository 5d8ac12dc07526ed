// KanjiStrokeStore against the local study server (its request log) and, for statuses it never
// answers with, a scripted server: the two editions in order, what counts as an answer, and the
// cache of successes and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <httplib.h>

#include "ScriptedServer.h"
#include "StudyServer.h"
#include "TempFolder.h"
#include "TestStudyServer.h"
#include "writing/KanjiStrokeStore.h"

using namespace velmarin;
namespace vt = velmarin::testing;

namespace {

constexpr const char* kJapanese = "/npm/hanzi-writer-data-jp@0/";
constexpr const char* kChinese = "/npm/hanzi-writer-data@2.0/";
const std::string kDocument = R"({"strokes": ["M 0 0 L 10 10"], "medians": [[[0, 0], [10, 10]]]})";

// The local study server on a free port, serving the given stroke-data folders (the installed
// packages unless told otherwise).
class StrokeServer {
public:
    explicit StrokeServer(std::optional<std::filesystem::path> japanese = std::nullopt,
                          std::optional<std::filesystem::path> chinese = std::nullopt, int port = 0)
        : local_([&](studyserver::ServerOptions& options) {
              options.port = port;
              if (japanese) options.japaneseStrokeDataFolder = *japanese;
              if (chinese) options.strokeDataFolder = *chinese;
          }) {}
    studyserver::StudyServer& server() { return local_.server(); }

    // The stroke-data requests so far, as "<path as sent>".
    std::vector<std::string> strokeTargets() const {
        std::vector<std::string> targets;
        for (const auto& seen : local_.server().seenRequests())
            if (seen.path.rfind("/npm/", 0) == 0) targets.push_back(seen.target);
        return targets;
    }

private:
    vt::LocalStudyServer local_;
};

void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

TEST(KanjiStrokeStore, AsksTheJapaneseEditionFirstAndRemembersWhatItGot) {
    StrokeServer local;
    KanjiStrokeStore store(local.server().rootUrl());

    // 駅 is in the Japanese edition only; 这 in the Chinese one only.
    auto station = store.strokes("駅");
    ASSERT_TRUE(station);
    EXPECT_EQ(station->strokeCount(), 14);
    EXPECT_EQ(station->medians().size(), 14u);
    auto chinese = store.strokes("这");
    ASSERT_TRUE(chinese);
    EXPECT_EQ(chinese->strokeCount(), 7);
    EXPECT_EQ(local.strokeTargets(), (std::vector<std::string>{std::string(kJapanese) + "%E9%A7%85.json",
                                                                std::string(kJapanese) + "%E8%BF%99.json",
                                                                std::string(kChinese) + "%E8%BF%99.json"}));
    EXPECT_EQ(local.server().lastRequest().clientHeader, "");  // a plain GET, no header of the client

    // Asked again, by the same text or a canonically equivalent one (the compatibility ideograph
    // U+F9D1 is 六 in canonical form), the answer comes from memory.
    ASSERT_TRUE(store.strokes("六"));
    const std::size_t asked = local.strokeTargets().size();
    EXPECT_EQ(store.strokes("駅"), station);
    EXPECT_EQ(store.strokes("这"), chinese);
    EXPECT_EQ(store.strokes("\xEF\xA7\x91"), store.strokes("六"));
    EXPECT_EQ(local.strokeTargets().size(), asked);
}

TEST(KanjiStrokeStore, A404OrADocumentItRejectsLeadsToTheSecondAddress) {
    vt::TempFolder japanese;
    write(japanese.path() / "日.json", "<html>not JSON</html>");
    write(japanese.path() / "山.json", R"({"strokes": [], "medians": []})");
    StrokeServer local(japanese.path());
    KanjiStrokeStore store(local.server().rootUrl());

    for (const char* character : {"日", "山", "人"}) {  // not JSON, rejected, 404
        SCOPED_TRACE(character);
        const std::size_t before = local.strokeTargets().size();
        auto data = store.strokes(character);
        ASSERT_TRUE(data);
        EXPECT_GT(data->strokeCount(), 1);
        const auto targets = local.strokeTargets();
        ASSERT_EQ(targets.size(), before + 2);
        EXPECT_EQ(targets[before].rfind(kJapanese, 0), 0u);
        EXPECT_EQ(targets[before + 1].rfind(kChinese, 0), 0u);
    }
}

TEST(KanjiStrokeStore, BothFailingIsNotFoundAndIsNeverAskedAgain) {
    vt::TempFolder empty;
    StrokeServer local(empty.path(), empty.path());
    KanjiStrokeStore store(local.server().rootUrl());
    EXPECT_EQ(store.strokes("日"), tl::unexpected(KanjiStrokeError::notFound));
    EXPECT_EQ(local.strokeTargets().size(), 2u);
    EXPECT_EQ(store.strokes("日"), tl::unexpected(KanjiStrokeError::notFound));
    EXPECT_EQ(local.strokeTargets().size(), 2u);

    // Text that is not UTF-8 names no character: nothing is asked.
    EXPECT_EQ(store.strokes("\xE6\x97"), tl::unexpected(KanjiStrokeError::notFound));
    EXPECT_EQ(local.strokeTargets().size(), 2u);
}

// Only a status of exactly 200 carries a document; the scripted server answers what the study server
// never does.
TEST(KanjiStrokeStore, OnlyStatus200Counts) {
    struct Case {
        int first, second;
        bool found;
    };
    const Case cases[] = {{201, 200, true}, {304, 200, true}, {204, 200, true}, {201, 304, false}, {200, 500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        vt::ScriptedServer scripted;
        const std::string second = R"({"strokes": ["a", "b"]})";
        scripted.on("GET", "npm/hanzi-writer-data-jp@0/日.json", [&](const vt::ScriptedServer::Request&) {
            return vt::ScriptedServer::Reply{c.first, kDocument};
        });
        scripted.on("GET", "npm/hanzi-writer-data@2.0/日.json", [&](const vt::ScriptedServer::Request&) {
            return vt::ScriptedServer::Reply{c.second, second};
        });
        KanjiStrokeStore store(scripted.base());  // the store's paths go below the scripted prefix
        auto data = store.strokes("日");
        ASSERT_EQ(data.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(data->strokeCount(), c.first == 200 ? 1 : 2);
        }
        EXPECT_EQ(scripted.requests().size(), c.first == 200 ? 1u : 2u);
    }
}

TEST(KanjiStrokeStore, ARefusedConnectionIsNotFoundAndRemembered) {
    int port = 0;
    {
        StrokeServer gone;
        port = gone.server().port();
    }
    KanjiStrokeStore store("http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(store.strokes("日"), tl::unexpected(KanjiStrokeError::notFound));

    // The server is back on that port: the failure is remembered, while another kanji is fetched.
    StrokeServer back(std::nullopt, std::nullopt, port);
    EXPECT_EQ(store.strokes("日"), tl::unexpected(KanjiStrokeError::notFound));
    EXPECT_TRUE(back.strokeTargets().empty());
    EXPECT_TRUE(store.strokes("口"));
    EXPECT_EQ(back.strokeTargets().size(), 1u);
}

// Everything outside A-Z a-z 0-9 - . _ ~ is percent-encoded, so no text can step out of the
// edition's folder or turn into a query or a fragment.
TEST(KanjiStrokeStore, TheCharacterCannotChangeThePath) {
    StrokeServer local;
    KanjiStrokeStore store(local.server().rootUrl());
    struct Case {
        const char* character;
        const char* encoded;
    };
    const Case cases[] = {
        {"/", "%2F"}, {"?", "%3F"}, {"#", "%23"}, {"../../package", "..%2F..%2Fpackage"}, {"%", "%25"},
        {".", "."}, {" ", "%20"}, {"a+b", "a%2Bb"}, {"日", "%E6%97%A5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const std::size_t before = local.strokeTargets().size();
        auto answer = store.strokes(c.character);
        EXPECT_EQ(answer.has_value(), std::string(c.character) == "日");
        const auto targets = local.strokeTargets();
        ASSERT_GT(targets.size(), before);
        EXPECT_EQ(targets[before], std::string(kJapanese) + c.encoded + ".json");
    }
}

// The built-in service, or the root of the study server the client is pointed at.
TEST(KanjiStrokeStore, TheOriginFollowsTheServerTheClientUses) {
    const char* before = std::getenv("VELMARIN_SERVER_URL");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::unsetenv("VELMARIN_SERVER_URL");
    EXPECT_EQ(KanjiStrokeStore::configuredOrigin(), KanjiStrokeStore::builtInOrigin());
    EXPECT_EQ(KanjiStrokeStore::builtInOrigin().rfind("https://", 0), 0u);
    ::setenv("VELMARIN_SERVER_URL", "http://127.0.0.1:8085/api/v1", 1);
    EXPECT_EQ(KanjiStrokeStore::configuredOrigin(), "http://127.0.0.1:8085");
    if (saved) ::setenv("VELMARIN_SERVER_URL", saved->c_str(), 1);
    else ::unsetenv("VELMARIN_SERVER_URL");
}
