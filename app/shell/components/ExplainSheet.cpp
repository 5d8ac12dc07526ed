/*
 * Drives the AI explanation sheet. run() first asks the service on a background task whether it
 * can explain, then starts the explanation and hands the stream to consume(), which writes each
 * event into the sheet's State. After every await each step checks lands() and returns at once
 * when the task is cancelled or the sheet is gone, so a late event writes nothing. describe()
 * turns a failure into the learner's message, and body() shows either that message or the streamed
 * text with a progress line.
 */
#include "shell/components/ExplainSheet.h"

#include "appmodel/AppModel.h"
#include "shell/design/VLTheme.h"
#include "system/Trimming.h"

namespace velmarin {

using namespace ui;

// Unavailable and on-device failures have fixed messages. Server failures read the API error: 401,
// 502 and 503 have their own message, any other HTTP status is shown by number (500 gives "Lỗi
// server (500)"), transport asks to check the network, and decoding, encoding or a missing error
// fall back to the generic message.
std::string ExplainSheet::describe(const ExplainFailure& failure) {
    switch (failure.kind) {
        case ExplainFailure::Kind::unavailable: return "AI chưa sẵn sàng trên thiết bị này";
        case ExplainFailure::Kind::onDevice: return "AI gặp lỗi — thử lại sau";
        case ExplainFailure::Kind::server: break;
    }
    if (!failure.apiError) return "AI gặp lỗi — thử lại sau";
    const APIError& error = *failure.apiError;
    switch (error.kind()) {
        case APIError::Kind::http:
            switch (error.status()) {
                case 401: return "Phiên đăng nhập hết hạn — đăng nhập lại để dùng AI";
                case 502: return "AI cloud đang lỗi — thử lại sau";
                case 503: return "AI cloud chưa cấu hình — thử lại sau";
                default: return "Lỗi server (" + std::to_string(error.status()) + ") — thử lại sau";
            }
        case APIError::Kind::transport: return "Không kết nối được server — kiểm tra mạng";
        case APIError::Kind::decoding:
        case APIError::Kind::encoding: break;
    }
    return "AI gặp lỗi — thử lại sau";
}

runtime::Task<void> ExplainSheet::run(std::shared_ptr<ExplainService> service, Card card, State* s,
                                      runtime::CancellationToken cancelled) {
    // The service is an actor: both questions are asked off the main actor.
    auto asked = runtime::onBackground([service] { return service->availability(); });
    const ExplainAvailability availability = co_await asked;
    // Checked right after each await: the state pointer is used only while lands() holds.
    if (!s->lands(cancelled)) co_return;
    // A service that is not ready leaves the phase at loading and shows its reason in place of the
    // text; the explanation is never started.
    if (!availability.ready) {
        s->unavailableReason = availability.reason;
        co_return;
    }
    // The card is moved into the background closure, since run took it by value and uses it no
    // more.
    auto started = runtime::onBackground([service, card = std::move(card)] { return service->explain(card); });
    ExplainStream stream = co_await started;
    if (!s->lands(cancelled)) co_return;
    auto reading = consume(std::move(stream), s, std::move(cancelled));
    co_await reading;
}

runtime::Task<void> ExplainSheet::consume(ExplainStream stream, State* s, runtime::CancellationToken cancelled) {
    // Runs until a finished or failed event returns; each text event overwrites s->text and moves
    // the phase to streaming.
    for (;;) {
        auto next = stream.next();
        ExplainStream::Event event = co_await next;
        if (!s->lands(cancelled)) co_return;
        switch (event.kind) {
            case ExplainStream::Event::Kind::text:
                s->text = std::move(event.text);
                s->phase = Phase::streaming;
                continue;
            case ExplainStream::Event::Kind::finished:
                // An answer that finished with only whitespace counts as a failure with its own
                // message, so the sheet never ends in done with nothing to read.
                if (!platform::isBlank(s->text)) {
                    s->phase = Phase::done;
                } else {
                    s->phase = Phase::failed;
                    s->unavailableReason = "AI trả nội dung rỗng — thử lại sau";
                }
                co_return;
            case ExplainStream::Event::Kind::failed:
                s->phase = Phase::failed;
                // A failed event that carries no failure is described from a default-built
                // ExplainFailure.
                s->unavailableReason = describe(event.failure.value_or(ExplainFailure{}));
                co_return;
        }
    }
}

View ExplainSheet::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // The service and a copy of the card are taken now, so the task's closure holds values rather
    // than this view.
    const std::shared_ptr<ExplainService> service = app.explain();
    const Card explained = card;
    const auto dismiss = environment().dismiss;
    return NavigationStack(
        ScrollView({
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, {
                header(),
                s.unavailableReason
                    ? Label(*s.unavailableReason, "exclamationmark.triangle")
                          .font(VLType::caption)
                          .foregroundStyle(VLColor::ochre)
                          .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                          .accessibilityIdentifier("explain-reason")
                    : explanation(s),
            })
                .padding(24),
        })
            .backgroundIgnoringSafeArea(VLColor::canvas)
            .navigationTitle("Giải thích AI")
            .toolbar({Button("Đóng", dismiss).accessibilityIdentifier("explain-close")}))
        .task([service, explained, &s](runtime::CancellationToken cancelled) {
            // The closure holds s by reference and passes its address to run, whose lands() checks
            // guard each later write.
            return run(service, explained, &s, std::move(cancelled));
        });
}

View ExplainSheet::header() const {
    return VStack({.spacing = VLSpacing::xs}, {
               When(card.reading != card.expression,
                    Text(card.reading).font(VLType::furigana).foregroundStyle(VLColor::inkSubtle)),
               Text(card.expression).font(VLType::display).foregroundStyle(VLColor::ink),
               Text(card.meaning)
                   .font(VLType::caption)
                   .foregroundStyle(VLColor::inkSubtle)
                   .multilineTextAlignment(TextAlignment::center),
           })
        .frame({.maxWidth = infinity});
}

// Shown as received: an explanation is plain text, never markup.
View ExplainSheet::explanation(const State& s) {
    // Loading and streaming both show the progress row; its caption tells them apart: asking
    // before any text, writing while text arrives.
    const bool working = s.phase == Phase::loading || s.phase == Phase::streaming;
    return Group({
        Text(s.text.empty() ? " " : s.text)
            .font(VLType::body)
            .foregroundStyle(VLColor::ink)
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
            .animation(Animation::easeOut(0.15), s.text)
            .accessibilityIdentifier("explain-text"),
        When(working, HStack({.spacing = VLSpacing::xs}, {
                          ProgressView(),
                          Text(s.phase == Phase::loading ? "Đang hỏi AI…" : "Đang viết…")
                              .font(VLType::micro)
                              .foregroundStyle(VLColor::inkSubtle),
                      })
                          .accessibilityIdentifier("explain-progress")),
    });
}

}  // namespace velmarin
