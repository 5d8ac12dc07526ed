/*
 * Tests ExplainSheet in layers. describe maps each ExplainFailure to a message. consume reads an
 * ExplainStream into a State on a test runtime, moving from loading to streaming and then to done
 * or failed. run goes through ExplainService with a fake on-device model and a file cache. A shell
 * fixture drives the whole sheet against the study server, first signed out and then signed in.
 */
#include "shell/components/ExplainSheet.h"

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "ui/Inspector.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using Phase = ExplainSheet::Phase;

namespace {
// Its reading differs from its expression, so a reading line is expected wherever this card is
// shown.
Card dog() {
    Card card = vt::makeCard("vocab:7", "犬", "con chó");
    card.reading = "いぬ";
    return card;
}

// The sheet's reading task over a stream the test writes, started as the sheet starts it.
struct Reader {
    // Seeded with the current wall-clock time.
    vt::TestRuntime runtime{std::chrono::system_clock::now()};
    ExplainStream stream;
    ExplainSheet::State state;
    // Cancelling this token stands in for dismissing the sheet.
    runtime::CancellationToken cancelled;
    bool ended = false;

    // The coroutine is handed the Reader pointer, so the Reader must outlive it. Running until
    // idle leaves consume waiting on the stream before the test writes anything. ended is set only
    // once consume has returned.
    void start() {
        runtime::spawn([](Reader* r) -> runtime::Task<void> {
            auto reading = ExplainSheet::consume(r->stream, &r->state, r->cancelled);
            co_await reading;
            r->ended = true;
        }(this));
        runtime.runUntilIdle();
    }
    // Drains the runtime so the reader handles whatever was just written to the stream.
    void serve() { runtime.runUntilIdle(); }
};
}  // namespace

// Server failures are told apart by their APIError: 401, 502, 503, any other HTTP status (which
// shows its code), transport, and decoding. An on-device failure shares the decoding message.
TEST(ExplainSheetDescribe, MessagesByFailure) {
    struct Case { ExplainFailure failure; const char* message; };
    using K = ExplainFailure::Kind;
    const Case cases[] = {
        {{K::unavailable, "", std::nullopt}, "AI chưa sẵn sàng trên thiết bị này"},
        {{K::server, "", APIError::http(401, "")}, "Phiên đăng nhập hết hạn — đăng nhập lại để dùng AI"},
        {{K::server, "", APIError::http(502, "")}, "AI cloud đang lỗi — thử lại sau"},
        {{K::server, "", APIError::http(503, "")}, "AI cloud chưa cấu hình — thử lại sau"},
        {{K::server, "", APIError::http(500, "")}, "Lỗi server (500) — thử lại sau"},
        {{K::server, "", APIError::transport("refused")}, "Không kết nối được server — kiểm tra mạng"},
        {{K::server, "", APIError::decoding("bad")}, "AI gặp lỗi — thử lại sau"},
        {{K::onDevice, "model failed", std::nullopt}, "AI gặp lỗi — thử lại sau"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ExplainSheet::describe(c.failure), c.message);
    }
}

// Each element replaces the text; the end decides done or failed.
TEST(ExplainSheetRun, StreamEndings) {
    {
        Reader r;
        r.start();
        // Before any element arrives the phase is still loading.
        EXPECT_EQ(r.state.phase, Phase::loading);
        r.stream.yield("Chó");
        r.serve();
        EXPECT_EQ(r.state.text, "Chó");
        EXPECT_EQ(r.state.phase, Phase::streaming);
        // The second element replaces the first rather than being appended to it.
        r.stream.yield("Chó là bạn");
        r.stream.finish();
        r.serve();
        EXPECT_EQ(r.state.text, "Chó là bạn");
        EXPECT_EQ(r.state.phase, Phase::done);
        EXPECT_FALSE(r.state.unavailableReason);
        EXPECT_TRUE(r.ended);
    }
    // Blank is Unicode's white space: the ideographic space of Japanese text and the no-break space too.
    for (const char* blank : {" \n\t ", "\u3000", "\u00a0", " \u3000\u00a0\u2003\n", ""}) {
        // An empty string means no element is yielded at all; both that case and an all-blank
        // element must end as failed with the empty-content message.
        SCOPED_TRACE(*blank ? "only blanks" : "no element");
        Reader r;
        r.start();
        if (*blank) r.stream.yield(blank);
        r.stream.finish();
        r.serve();
        EXPECT_EQ(r.state.phase, Phase::failed);
        EXPECT_EQ(r.state.unavailableReason, "AI trả nội dung rỗng — thử lại sau");
    }
    {
        // A failure after a partial element still ends as failed and shows the 502 message.
        Reader r;
        r.start();
        r.stream.yield("Một nửa");
        r.stream.fail({ExplainFailure::Kind::server, "", APIError::http(502, "")});
        r.serve();
        EXPECT_EQ(r.state.phase, Phase::failed);
        EXPECT_EQ(r.state.unavailableReason, "AI cloud đang lỗi — thử lại sau");
    }
}

// A stream that never yields leaves the sheet waiting; once dismissed, whatever comes later is ignored.
TEST(ExplainSheetRun, DismissedSheetIsNeverTouched) {
    Reader r;
    r.start();
    r.serve();
    EXPECT_EQ(r.state.phase, Phase::loading);
    EXPECT_FALSE(r.ended);
    // Cancelling while the reader waits lets the task end, but the yield and finish that follow
    // leave the state exactly as it was.
    r.cancelled.cancel();
    r.stream.yield("muộn");
    r.stream.finish();
    r.serve();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.state.text, "");
    EXPECT_EQ(r.state.phase, Phase::loading);
}

TEST(ExplainSheetRun, OnDeviceModelThroughTheService) {
    vt::TestRuntime runtime{std::chrono::system_clock::now()};
    vt::TempFolder folder;
    auto model = std::make_shared<platform::FakeLanguageModel>();
    // The cache file lives in the temporary folder, so it is gone after the test.
    auto service = std::make_shared<ExplainService>(std::make_shared<ExplainCache>(folder / "cache.json"), model, true);

    // The model streams two elements, and the state keeps the last one.
    model->setResponse({"Chó", "Chó là vật nuôi"});
    ExplainSheet::State state;
    vt::runTask(runtime, ExplainSheet::run(service, dog(), &state, {}));
    EXPECT_EQ(state.text, "Chó là vật nuôi");
    EXPECT_EQ(state.phase, Phase::done);

    // Cached now: one element, done at once.
    model->setResponse({"khác"});
    // The same card is explained again: the cached text wins, even though the model now answers
    // differently.
    ExplainSheet::State again;
    vt::runTask(runtime, ExplainSheet::run(service, dog(), &again, {}));
    EXPECT_EQ(again.text, "Chó là vật nuôi");
    EXPECT_EQ(again.phase, Phase::done);

    // When the model is unavailable, a reason is set but the phase stays loading and the text
    // stays empty, unlike a stream failure, which moves the phase to failed.
    model->setAvailability(platform::LanguageModelAvailability::unavailable(
        platform::LanguageModelAvailability::Reason::appleIntelligenceNotEnabled));
    ExplainSheet::State off;
    vt::runTask(runtime, ExplainSheet::run(service, dog(), &off, {}));
    EXPECT_EQ(off.unavailableReason, "Bật Apple Intelligence trong Cài đặt để dùng giải thích AI");
    EXPECT_EQ(off.phase, Phase::loading);
    EXPECT_EQ(off.text, "");
}

class ExplainSheetScreen : public vt::ShellFixture {};

// The running application asks the study server once signed in; the sheet shows the card and the
// server's explanation, and signed out it shows why nothing can explain it.
TEST_F(ExplainSheetScreen, ShowsTheServersExplanation) {
    // The reading equals the expression, so the sheet draws no reading line and the expression
    // appears once.
    Card same = dog();
    same.reading = same.expression;
    auto ui = show(ExplainSheet{.card = same});
    // Renders on each round until the signed-out reason shows up.
    serveUntil([&] {
        ui->render();
        return ui->hasId("explain-reason");
    });
    EXPECT_FALSE(ui->hasId("explain-progress"));
    EXPECT_FALSE(ui->hasId("explain-text"));
    EXPECT_TRUE(ui->hasText("犬"));
    EXPECT_TRUE(ui->hasText("con chó"));
    EXPECT_EQ(ui->findAllText("犬").size(), 1u);  // the reading repeats the expression: no reading line
    // Drops the first sheet before signing in, so the next show starts fresh.
    ui.reset();

    signIn();
    ui = show(ExplainSheet{.card = dog()});
    EXPECT_TRUE(ui->hasText("いぬ"));
    EXPECT_TRUE(ui->hasText("Đang hỏi AI…"));
    // Waits for the progress node to vanish. The explanation must then contain something other
    // than spaces and must have come from the explain endpoint.
    serveUntil([&] {
        ui->render();
        return !ui->hasId("explain-progress");
    });
    EXPECT_FALSE(ui->hasId("explain-reason"));
    const std::string text = ui->texts(ui->findId("explain-text")).at(0);
    EXPECT_NE(text.find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(server->seenRequests().back().path, "/api/v1/ai/explain");
}
