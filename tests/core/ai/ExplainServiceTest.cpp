/*
 * Tests the explanation service from the prompt it builds to the events its stream yields. A
 * fixture pairs a fake language model with a file-backed cache in a temporary folder. Each test
 * drains the stream up to its first non-text event, then checks the texts, how the stream ended,
 * the calls the model recorded and the cache count. Restart cases build a second cache on the same
 * file and call load before explain, so any answer they get without the model must have been
 * written to disk by the first service.
 */
#include <gtest/gtest.h>

#include "Cards.h"
#include "ScriptedServer.h"
#include "TempFolder.h"
#include "TestStudyServer.h"
#include "ai/ExplainPrompt.h"
#include "ai/ExplainService.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using Reason = platform::LanguageModelAvailability::Reason;

namespace {
// Every card built here has the same expression, meaning, level N5 and reading, and no Han-Viet or
// examples, so the prompt the model receives ends right after the meaning.
Card card(std::string itemKey = "vocab:1", CardKind kind = CardKind::vocab) {
    Card c = vt::makeCard(std::move(itemKey), "犬", "con chó", "N5", kind);
    c.reading = "いぬ";
    return c;
}

// Holds the text events in arrival order, plus the one event that ended the stream (finished or
// failed).
struct Drained {
    std::vector<std::string> texts;
    ExplainStream::Event end;
};

// Waits up to 10 seconds for each event. A timeout records a failure and returns early with end
// left at its default value, so the callers' checks on end.kind still run and fail.
Drained drain(const ExplainStream& stream) {
    Drained out;
    for (;;) {
        auto event = stream.waitNext(10s);
        if (!event) {
            ADD_FAILURE() << "the stream did not end";
            return out;
        }
        if (event->kind != ExplainStream::Event::Kind::text) {
            out.end = *event;
            return out;
        }
        out.texts.push_back(event->text);
    }
}

// Members initialise in declaration order: file depends on folder, and cache depends on file. The
// model is shared, so a test can script it after the service already holds it.
struct ServiceFixture {
    vt::TempFolder folder;
    std::filesystem::path file = folder / "explain_cache.json";
    std::shared_ptr<platform::FakeLanguageModel> model = std::make_shared<platform::FakeLanguageModel>();
    std::shared_ptr<ExplainCache> cache = std::make_shared<ExplainCache>(file);
    ExplainService service{cache, model};
    // Nothing listens on port 1: every call fails in transport, quickly.
    std::shared_ptr<const VelmarinAPI> deadServer = std::make_shared<VelmarinAPI>("http://127.0.0.1:1/api/v1", 2000ms);
};
}  // namespace

// The expected strings show which optional parts are appended. An empty Han-Viet adds nothing, but
// an empty Japanese example still adds the example label. An empty reading keeps its parentheses.
// A Vietnamese example without a Japanese one adds nothing.
TEST(ExplainPrompt, BuildsTheCardsPrompt) {
    struct Case {
        const char* name;
        std::string expression, reading, meaning;
        CardKind kind;
        std::optional<std::string> hanViet, exampleJa, exampleVi;
        std::string level, expected;
    };
    const Case cases[] = {
        {"full", "犬", "いぬ", "con chó", CardKind::vocab, "KHUYỂN", "犬がいる。", "Có con chó.", "N5",
         "Giải thích cho học viên trình độ N5: từ vựng 「犬」 (đọc: いぬ) — nghĩa: con chó. Hán-Việt: KHUYỂN. "
         "Ví dụ: 犬がいる。 (Có con chó.)"},
        {"kana word, empty Han-Viet", "これ", "これ", "cái này", CardKind::vocab, "", std::nullopt, std::nullopt, "N3",
         "Giải thích cho học viên trình độ N3: từ vựng 「これ」 — nghĩa: cái này."},
        {"grammar, empty reading, Vietnamese example alone", "〜ながら", "", "vừa … vừa", CardKind::grammar,
         std::nullopt, std::nullopt, "Vừa ăn vừa xem.", "N4",
         "Giải thích cho học viên trình độ N4: mẫu ngữ pháp 「〜ながら」 (đọc: ) — nghĩa: vừa … vừa."},
        {"kanji, empty Japanese example counts", "山", "やま", "núi", CardKind::kanji, std::nullopt, "", std::nullopt,
         "N5", "Giải thích cho học viên trình độ N5: chữ Hán 「山」 (đọc: やま) — nghĩa: núi. Ví dụ: "},
    };
    // SCOPED_TRACE puts the case name into any failure message from inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExplainPrompt::build(c.expression, c.reading, c.meaning, c.kind, c.hanViet, c.exampleJa, c.exampleVi,
                                       c.level),
                  c.expected);
    }
}

// While the framework exists, each unavailability reason has its own message. Without the
// framework the message is the same whatever the reason. Once the cloud is set, every case reports
// ready.
TEST(ExplainService, AvailabilityNamesWhyNothingCanExplain) {
    struct Case { bool framework; Reason reason; const char* text; };
    const Case cases[] = {
        {true, Reason::deviceNotEligible, "Máy này không có AI trên thiết bị — đăng nhập để dùng giải thích từ máy chủ"},
        {true, Reason::appleIntelligenceNotEnabled, "Bật Apple Intelligence trong Cài đặt để dùng giải thích AI"},
        {true, Reason::modelNotReady, "Model đang tải — thử lại sau ít phút"},
        {true, Reason::other, "AI on-device chưa sẵn sàng"},
        {false, Reason::modelNotReady, "Cần iOS 26 / macOS 26 trở lên"},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, so the availability set on one model cannot leak into the next
        // case.
        ServiceFixture f;
        f.model->setAvailability(platform::LanguageModelAvailability::unavailable(c.reason));
        ExplainService service(f.cache, f.model, c.framework);
        EXPECT_EQ(service.availability(), ExplainAvailability::unavailable(c.text));
        service.setCloud(f.deadServer, "a@b.vn", "device-1", "vi");
        EXPECT_EQ(service.availability(), ExplainAvailability::makeReady()) << "a signed-in learner asks the server";
    }
    // The fixture's untouched fake model reports itself available, so no cloud is needed.
    ServiceFixture f;
    EXPECT_EQ(f.service.availability(), ExplainAvailability::makeReady()) << "a working on-device model";
}

// A service given only a cache has no on-device model. Explain ends at once as failed, of kind
// unavailable, with no text.
TEST(ExplainService, LinuxSystemModelSendsLearnersToTheServer) {
    ServiceFixture f;
    ExplainService service(f.cache);
    EXPECT_EQ(service.availability(), ExplainAvailability::unavailable("Máy này không có AI trên thiết bị — đăng nhập để dùng giải thích từ máy chủ"));
    auto drained = drain(service.explain(card()));
    EXPECT_TRUE(drained.texts.empty());
    ASSERT_EQ(drained.end.kind, ExplainStream::Event::Kind::failed);
    EXPECT_EQ(drained.end.failure->kind, ExplainFailure::Kind::unavailable);
}

// The cloud is enabled only while both the API and the user id are given. Each call replaces the
// previous setting, so passing nullopt or nullptr turns it off again.
TEST(ExplainService, SetCloudNeedsAllThree) {
    ServiceFixture f;
    f.service.setCloud(f.deadServer, "a@b.vn", "device-1", "vi");
    EXPECT_TRUE(f.service.cloudEnabled());
    f.service.setCloud(f.deadServer, std::nullopt, "device-1", "vi");
    EXPECT_FALSE(f.service.cloudEnabled());
    f.service.setCloud(nullptr, "a@b.vn", "device-1", "vi");
    EXPECT_FALSE(f.service.cloudEnabled());
}

// The model yields cumulative snapshots. Each one is forwarded as its own text event, and only the
// last is stored in the cache. The model receives the fixed instructions together with the prompt
// built from the card.
TEST(ExplainService, OnDeviceStreamsCumulativeTextAndCachesTheLast) {
    ServiceFixture f;
    f.model->setResponse({"Chó", "Chó là", "Chó là thú nuôi."});
    auto drained = drain(f.service.explain(card()));
    EXPECT_EQ(drained.texts, (std::vector<std::string>{"Chó", "Chó là", "Chó là thú nuôi."}));
    EXPECT_EQ(drained.end.kind, ExplainStream::Event::Kind::finished);
    ASSERT_EQ(f.model->calls().size(), 1u);
    EXPECT_EQ(f.model->calls()[0].instructions, ExplainPrompt::instructions());
    EXPECT_EQ(f.model->calls()[0].prompt,
              "Giải thích cho học viên trình độ N5: từ vựng 「犬」 (đọc: いぬ) — nghĩa: con chó.");

    // After a restart the cached text answers at once, as one element, without the model.
    auto cache = std::make_shared<ExplainCache>(f.file);
    // A new service over a cache reloaded from the same file answers with the stored text as a
    // single event. The model's call count stays at 1.
    ExplainService restarted(cache, f.model);
    restarted.load();
    EXPECT_EQ(restarted.cached("vocab:1"), "Chó là thú nuôi.");
    auto again = drain(restarted.explain(card()));
    EXPECT_EQ(again.texts, std::vector<std::string>{"Chó là thú nuôi."});
    EXPECT_EQ(again.end.kind, ExplainStream::Event::Kind::finished);
    EXPECT_EQ(f.model->calls().size(), 1u);
}

// Text already sent stays delivered when generation fails afterwards. The failure is onDevice and
// carries the error's message. The configured cloud is not tried: the dead server would have
// produced a transport failure instead. Nothing is cached.
TEST(ExplainService, OnDeviceFailureEndsTheStreamAndSkipsTheServer) {
    ServiceFixture f;
    f.model->setResponse({"Chó"}, velmarin::Error{"generation", "guardrail"});
    f.service.setCloud(f.deadServer, "a@b.vn", "device-1", "vi");
    auto drained = drain(f.service.explain(card()));
    EXPECT_EQ(drained.texts, std::vector<std::string>{"Chó"});
    ASSERT_EQ(drained.end.kind, ExplainStream::Event::Kind::failed);
    EXPECT_EQ(drained.end.failure->kind, ExplainFailure::Kind::onDevice);
    EXPECT_EQ(drained.end.failure->message, "guardrail");
    EXPECT_EQ(f.cache->count(), 0u);
}

// The final snapshot is whitespace only. The stream still finishes normally, but nothing is
// cached.
TEST(ExplainService, BlankOnDeviceAnswerIsNotCached) {
    ServiceFixture f;
    f.model->setResponse({"", "  "});
    auto drained = drain(f.service.explain(card()));
    EXPECT_EQ(drained.end.kind, ExplainStream::Event::Kind::finished);
    EXPECT_EQ(f.cache->count(), 0u);
}

// With the model ineligible and the cloud set, the service asks the server. Nothing listens on
// port 1, so the failure carries a transport APIError, and its message starts with the
// connection-error prefix.
TEST(ExplainService, ServerFailureEndsTheStreamWithTheAPIError) {
    ServiceFixture f;
    f.model->setAvailability(platform::LanguageModelAvailability::unavailable(Reason::deviceNotEligible));
    f.service.setCloud(f.deadServer, "a@b.vn", "device-1", "vi");
    auto drained = drain(f.service.explain(card()));
    EXPECT_TRUE(drained.texts.empty());
    ASSERT_EQ(drained.end.kind, ExplainStream::Event::Kind::failed);
    ASSERT_TRUE(drained.end.failure->apiError);
    EXPECT_EQ(drained.end.failure->apiError->kind(), APIError::Kind::transport);
    EXPECT_EQ(drained.end.failure->message.rfind("Lỗi kết nối: ", 0), 0u);
    EXPECT_EQ(f.cache->count(), 0u);
}

// A real local study server answers once, as one non-empty text event. That answer is cached on
// disk.
TEST(ExplainService, SignedInWithoutAModelTheServerAnswersOnceAndIsCached) {
    ServiceFixture f;
    vt::LocalStudyServer local;

    ExplainService service(f.cache);  // the Linux system model: not eligible
    service.setCloud(local.api(), "a@b.vn", "device-1", "vi");
    EXPECT_EQ(service.availability(), ExplainAvailability::makeReady());
    auto drained = drain(service.explain(card()));
    ASSERT_EQ(drained.texts.size(), 1u);
    EXPECT_FALSE(drained.texts[0].empty());
    EXPECT_EQ(drained.end.kind, ExplainStream::Event::Kind::finished);
    // The request count is taken after the first explain, so the later comparison measures only
    // what the restarted service sent.
    const auto asked = local.server().seenRequests().size();

    auto cache = std::make_shared<ExplainCache>(f.file);
    ExplainService restarted(cache);
    restarted.load();
    restarted.setCloud(local.api(), "a@b.vn", "device-1", "vi");
    auto again = drain(restarted.explain(card()));
    EXPECT_EQ(again.texts, drained.texts);
    EXPECT_EQ(local.server().seenRequests().size(), asked) << "answered from the cache, without the network";
}

// The server answers 200 with an empty explanation. It is shown as one empty text event and the
// stream finishes, but it is not cached. A second explain therefore reaches the server again,
// making two requests.
TEST(ExplainService, EmptyServerAnswerIsShownButNotCached) {
    ServiceFixture f;
    f.model->setAvailability(platform::LanguageModelAvailability::unavailable(Reason::modelNotReady));
    vt::ScriptedServer server;
    server.on("POST", "ai/explain", [](const auto&) {
        return vt::ScriptedServer::Reply{200, R"({"explanation":"","cached":false})"};
    });
    f.service.setCloud(std::make_shared<VelmarinAPI>(server.base(), 5000ms), "a@b.vn", "device-1", "vi");
    auto drained = drain(f.service.explain(card()));
    EXPECT_EQ(drained.texts, std::vector<std::string>{""});
    EXPECT_EQ(drained.end.kind, ExplainStream::Event::Kind::finished);
    EXPECT_EQ(f.cache->count(), 0u);
    drain(f.service.explain(card()));
    EXPECT_EQ(server.requests().size(), 2u) << "the next request asks the server again";
}
