/*
 * Runs a short diagnostic quiz of "root bottleneck" items and then lists the ones answered wrong.
 * load fetches the items on a background task through State::run and hands a successful reply to
 * s.diagnosis, the DiagnosticRun that tracks the current item, the picked option, the score and
 * the wrong items. body picks one of five phases (loading, failed, empty, quiz, result) from the
 * State flags and that run, and tags the shown view and its identifier with the phase. The quiz
 * page moves forward through pick and next, and the result page can call restart.
 */
#include "screens/exam/DiagnosticView.h"

#include "appmodel/AppModel.h"
#include "runtime/Task.h"
#include "screens/common/ListLoadViews.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {

// Runs the blocking API call off the main actor and returns its result unchanged. The API is held
// by shared_ptr, so it stays alive for the whole fetch.
runtime::Task<APIResult<std::vector<RootBottleneckDTO>>> fetchBottlenecks(std::shared_ptr<const VelmarinAPI> api) {
    auto fetch = runtime::onBackground([api] { return api->bottlenecks(); });
    co_return co_await fetch;
}

}  // namespace

// Widens the picked index and the option index to int64 for answeredOptionState. When nothing is
// picked, it passes nullopt, and DiagnosticRun::isRight supplies whether this option is the right
// one.
OMROptionRow::State DiagnosticView::optionState(const RootBottleneckDTO& item, std::optional<std::size_t> picked, std::size_t option) {
    return answeredOptionState(picked ? std::optional<std::int64_t>(std::int64_t(*picked)) : std::nullopt, std::int64_t(option),
                               DiagnosticRun::isRight(item, option));
}

// A load keeps the run when it brings the same items, so a retry never loses the answers given.
void DiagnosticView::load(State& s, AppModel& app) {
    // Setting loading and clearing failed before the request makes body show the spinner right
    // away, including on a retry after a failure.
    s.loading = true;
    s.failed = false;
    // On failure, only the flag is set, and the run keeps whatever it already held. loads
    // increases on every completion, whether it succeeded or failed.
    s.run(app.shared_from_this(), fetchBottlenecks(app.api()), [&s](APIResult<std::vector<RootBottleneckDTO>> reply) {
        if (reply) s.diagnosis.load(std::move(*reply));
        else s.failed = true;
        s.loading = false;
        ++s.loads;
    });
}

// The checks run in this order, so loading outranks failure, failure outranks an empty run, and a
// run counts as finished only when it has items.
View DiagnosticView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    View shown;
    std::string phase;
    if (s.loading) {
        shown = loadProgressView("Đang tải câu chẩn đoán…");
        phase = "loading";
    } else if (s.failed) {
        // The retry closure keeps the model alive through a shared pointer and reloads into the
        // same State.
        std::shared_ptr<AppModel> model = app.shared_from_this();
        shown = VStack({.spacing = VLSpacing::md}, {
            ContentUnavailableView("Không tải được", "wifi.slash", "Kiểm tra server rồi thử lại."),
            Button("Thử lại", [&s, model] { load(s, *model); }).modifier(vlGlassButton()).accessibilityIdentifier("diag-reload"),
        });
        phase = "failed";
    } else if (s.diagnosis.items().empty()) {
        shown = ContentUnavailableView("Chưa có dữ liệu chẩn đoán", "stethoscope", "Bộ chẩn đoán gốc rễ chưa được nạp vào corpus.");
        phase = "empty";
    } else if (!s.diagnosis.finished()) {
        shown = ScrollView({quizPage(s)});
        phase = "quiz";
    } else {
        shown = ScrollView({resultPage(s)});
        phase = "result";
    }
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // Giving the view the phase as its id makes a phase change replace the content instead of
    // updating it in place. onAppear calls load every time the screen appears.
    return Group({std::move(shown).id(phase)})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("Chẩn đoán gốc rễ")
        .accessibilityIdentifier("diag-" + phase)
        .onAppear([&s, model] { load(s, *model); });
}

View DiagnosticView::quizPage(State& s) const {
    DiagnosticRun& run = s.diagnosis;
    // Dereferences current() without a check. body calls this page only when the run has items and
    // is not finished.
    const RootBottleneckDTO& item = *run.current();
    std::vector<View> column{
        Text(item.question)
            .font(Font::system(20, Weight::medium, FontDesign::serif))
            .foregroundStyle(VLColor::ink)
            .accessibilityIdentifier("diag-question"),
    };
    // One answer row per option. Its look comes from optionState, and a tap calls pick with that
    // option's index.
    for (std::size_t i = 0; i < item.options.size(); ++i)
        column.push_back(View(OMROptionRow{.index = int(i),
                                           .text = item.options[i],
                                           .state = optionState(item, run.picked(), i),
                                           .action = [&run, i] { run.pick(i); }})
                             .accessibilityIdentifier("diag-opt-" + std::to_string(i))
                             .id(std::to_string(i)));
    // The position shown is index plus one over the item count, so index 2 of 10 reads "Câu 3/10".
    std::vector<View> page{
        HStack({
            Text("Câu " + std::to_string(run.index() + 1) + "/" + std::to_string(run.items().size()))
                .font(VLType::captionSemibold)
                .foregroundStyle(VLColor::seal)
                .accessibilityIdentifier("diag-position"),
            Spacer(),
            Text(item.category).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
        }),
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::md}, std::move(column)),
    };
    // The explanation and the next button appear only after an option is picked. On the last item,
    // the button label switches to the one that leads to the results.
    if (run.picked()) {
        page.push_back(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
            Text(item.explanation).font(VLType::note).foregroundStyle(VLColor::ink).accessibilityIdentifier("diag-explanation"),
            Button(Label(run.isLast() ? "Xem kết quả" : "Câu tiếp", "arrow.right").font(VLType::captionSemibold), [&run] { run.next(); })
                .modifier(vlGlassButton())
                .accessibilityIdentifier("diag-next")
                .frame({.maxWidth = infinity, .alignment = Alignment{HAlign::trailing, VAlign::center}}),
        }));
    }
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, std::move(page))
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
}

// A run with no wrong answers counts as clean. That turns the score green and switches the
// headline and caption text.
View DiagnosticView::resultPage(State& s) const {
    DiagnosticRun& run = s.diagnosis;
    const bool clean = run.wrong().empty();
    std::vector<View> page{
        HStack({.spacing = VLSpacing::md}, {
            Text(std::to_string(run.score()) + "/" + std::to_string(run.items().size()))
                .font(Font::system(40, Weight::bold, FontDesign::serif))
                .foregroundStyle(clean ? VLColor::matcha : VLColor::seal)
                .fixedSize()  // a score reads on one line; the caption beside it wraps instead
                .accessibilityIdentifier("diag-score"),
            VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
                Text(clean ? std::string("Gốc rễ vững") : "Cần vá " + std::to_string(run.wrong().size()) + " gốc")
                    .font(VLType::captionSemibold)
                    .foregroundStyle(VLColor::ink)
                    .accessibilityIdentifier("diag-headline"),
                Text(clean ? "Không phát hiện lỗ hổng gốc rễ." : "Ôn theo đơn bên dưới trước khi học thêm từ mới.")
                    .font(VLType::micro)
                    .foregroundStyle(VLColor::inkSubtle),
            }),
            Spacer(),
        })
            .padding(VLSpacing::md)
            .modifier(vlGlassCard(VLGlass::still, VLRadius::card)),
    };
    // One card per wrong item, keyed by item.id. The prescription line is shown only when it is
    // non-empty.
    for (const RootBottleneckDTO& item : run.wrong()) {
        page.push_back(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
                           HStack({
                               Text(item.testedRoot).font(Font::system(18, Weight::semibold, FontDesign::serif)).foregroundStyle(VLColor::seal),
                               Spacer(),
                               Label("~" + std::to_string(item.impactLexiconSize) + " từ", "exclamationmark.triangle")
                                   .font(VLType::micro)
                                   .foregroundStyle(VLColor::ochre),
                           }),
                           Text(item.explanation).font(VLType::note).foregroundStyle(VLColor::inkSubtle),
                           When(!item.prescription.empty(), Label(item.prescription, "pills")
                                                                .font(VLType::note.weight(Weight::medium))
                                                                .foregroundStyle(VLColor::action)
                                                                .padding(VLSpacing::sm)
                                                                .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                                                                .background(Fill(RoundedRectangle(VLRadius::control), VLColor::action.opacity(0.08)))
                                                                .accessibilityIdentifier("diag-prescription-" + item.id)),
                       })
                           .padding(VLSpacing::md)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                           .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
                           .accessibilityIdentifier("diag-card-" + item.id)
                           .id(item.id));
    }
    // Restarting resets the run through DiagnosticRun. The fetched items stay, so no reload is
    // needed.
    page.push_back(Button(Label("Chẩn đoán lại", "arrow.counterclockwise").font(VLType::captionSemibold), [&run] { run.restart(); })
                       .modifier(vlGlassButton())
                       .accessibilityIdentifier("diag-retry")
                       .frame({.maxWidth = infinity}));
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, std::move(page))
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
}

}  // namespace velmarin
