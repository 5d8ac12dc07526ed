// ExamView: the screen as a whole (phase switch, appearance, observers, finish handling) and its setup.
#include "screens/exam/ExamView.h"

#include <algorithm>
#include <tuple>

#include "appmodel/AppModel.h"
#include "exam/ExamFigures.h"
#include "models/JLPTLevel.h"
#include "runtime/Task.h"
#include "screens/common/ListLoadViews.h"
#include "shell/components/FlowLayout.h"
#include "shell/design/VLTheme.h"
#include "stores/ExamHistory.h"
#include "stores/WrongAnswerBook.h"
#include "system/Calendar.h"

namespace velmarin {

using namespace ui;
using PhaseKind = ExamStore::Phase::Kind;
using Mode = ExamStore::Mode;
using Cell = ExamStore::CellState;

namespace {

using HistoryRead = std::tuple<std::vector<ExamResult>, std::optional<std::int64_t>>;

// Reads the ten most recent results and the best percent for the given level together in one
// background job. The shared history and the level string are copied into the job, so both outlive
// this call.
runtime::Task<HistoryRead> readHistory(std::shared_ptr<ExamHistory> history, std::string level) {
    auto read = runtime::onBackground([history, level] { return std::make_tuple(history->recent(10), history->bestPercent(level)); });
    co_return co_await read;
}

// The store's task counts, then the history of the level they were counted for.
runtime::Task<HistoryRead> tasksThenHistory(std::shared_ptr<ExamStore> store, std::shared_ptr<const VelmarinAPI> api,
                                            std::shared_ptr<ExamHistory> history) {
    // The tasks load first; the level is read only after they land, so the history matches the
    // level the tasks were loaded for.
    auto tasks = store->loadTasks(std::move(api));
    co_await tasks;
    auto read = readHistory(std::move(history), store->level());
    co_return co_await read;
}

// Adds the result on a background job; the result is moved into the job so it lives until the add
// runs.
runtime::Task<void> addToHistory(std::shared_ptr<ExamHistory> history, ExamResult result) {
    auto add = runtime::onBackground([history, result = std::move(result)] { history->add(result); });
    co_await add;
}

// What a history read writes into the screen's state, run by the lifetime only while the state lives.
// The store's own work holds the store instead, so nothing of the state is held across an await.
auto historyLanding(ExamView::State& s) {
    // Holds the state by reference. Every refresh replaces both the list and the best percent,
    // then bumps the refresh count.
    return [&s](HistoryRead read) {
        s.history = std::move(std::get<0>(read));
        s.bestPercent = std::get<1>(read);
        ++s.refreshes;
    };
}

// Keyed by the store like the first load in body, with the same landing.
void reloadTasks(ExamView::State& s, AppModel& app) {
    s.run(s.store, tasksThenHistory(s.store, app.api(), app.examHistory()), historyLanding(s));
}

View sectionLabel(const std::string& text) {
    return Text(text).font(VLType::micro).foregroundStyle(VLColor::inkSubtle);
}

}  // namespace

// Practice mode for answer 2 marks option 2 right and any other pick wrong. In the exam mode's
// taking phase an option is only marked or neutral, so nothing about correctness shows before
// submission.
OMROptionRow::State ExamView::optionState(Mode mode, PhaseKind phase, std::optional<std::int64_t> answer, std::int64_t option,
                                          std::optional<std::size_t> rightOption) {
    using State = OMROptionRow::State;
    // Where the question gives no right option, no option counts as right.
    const bool right = rightOption && std::int64_t(*rightOption) == option;
    if (mode == Mode::exam && phase == PhaseKind::taking) return answer == option ? State::marked : State::neutral;
    // Outside review, an unanswered question shows all its options neutral.
    if (!answer && phase != PhaseKind::review) return State::neutral;
    // In review an unanswered question is judged as well: its right option shows, the others passed over.
    if (!answer) return right ? State::correct : State::missed;
    // Any answered question in practice, or in an exam after submission, is judged by
    // answeredOptionState.
    return answeredOptionState(answer, option, right);
}

// Reached after the switch only for a value outside the four listed cases.
Color ExamView::cellFill(Cell state) {
    switch (state) {
        case Cell::unanswered: return VLColor::surface;
        case Cell::marked: return VLColor::navy;
        case Cell::correct: return VLColor::matcha;
        case Cell::wrong: return VLColor::seal;
    }
    return VLColor::surface;
}

// Ink on the surface fill, and white on the three coloured fills.
Color ExamView::cellText(Cell state) { return state == Cell::unanswered ? VLColor::ink : Color::white(); }

// Runs without the store as key, unlike the loads that also fetch tasks.
void ExamView::refreshHistory(State& s, AppModel& app) {
    s.run(readHistory(app.examHistory(), s.store->level()), historyLanding(s));
}

// The one place a submission is recorded, whatever submitted it (the confirmation, or moving past the
// last question in practice mode); leaving the review returns to the result without submitting again.
void ExamView::wireFinish(State& s, AppModel& app) {
    // The handler keeps only a weak reference, so it does not keep the model alive. If the model
    // has gone when a paper finishes, nothing is recorded.
    std::weak_ptr<AppModel> weak = app.shared_from_this();
    // A raw pointer, so the handler does not hold its own store and form a cycle with it.
    ExamStore* store = s.store.get();  // owns this handler, so it outlives every call of it
    store->setOnFinish([weak, store](const ExamResult& result) {
        auto model = weak.lock();
        if (!model) return;
        // The wrong-answer book is updated at once on the caller's thread. The history add is
        // detached with the model, since the handler holds no reference to the screen's state.
        model->wrongBook().record(store->questions(), store->answers());
        ScreenLifetime::detach(model, addToHistory(model->examHistory(), result));
    });
}

// Draws one view per phase, and each carries an id made from the phase number so a phase change
// swaps whole views under the animation. A change of level reloads the tasks and history; a return
// to setup rereads the history.
View ExamView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    ExamStore& store = *s.store;
    const ExamStore::Phase& phase = store.phase();
    View shown;
    switch (phase.kind) {
        case PhaseKind::setup:
            shown = ScrollView({setup(s, app)}).backgroundIgnoringSafeArea(VLColor::canvas);
            break;
        case PhaseKind::loading:
            shown = loadProgressView("Đang sinh đề…").accessibilityIdentifier("exam-loading");
            break;
        case PhaseKind::taking:
        case PhaseKind::review:
            shown = taking(s).backgroundIgnoringSafeArea(VLColor::canvas);
            break;
        case PhaseKind::finished:
            shown = ScrollView({result(s)}).backgroundIgnoringSafeArea(VLColor::canvas);
            break;
        case PhaseKind::failed:
            shown = failed(s, phase.message);
            break;
    }
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // Taken as a shared pointer for the closures below, which outlive this draw.
    return Group({std::move(shown).id(std::string("exam-phase-") + std::to_string(int(phase.kind)))})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .navigationTitle("Luyện thi")
        .tabBarHidden(phase.kind == PhaseKind::taking || phase.kind == PhaseKind::review)
        .animation(Animation::easeInOut(0.2), phase)
        .accessibilityIdentifier("exam-screen")
        .task([&s, model](runtime::CancellationToken token) {
            // The app's selected level is applied only in phases where exam::takesAppLevel allows,
            // so a paper in progress keeps its level. The finish handler is then wired before the
            // first load is awaited, and that load is cancellable through the token.
            if (exam::takesAppLevel(s.store->phase().kind)) s.store->setLevel(model->selectedLevel());
            wireFinish(s, *model);
            return s.awaitable(s.store, tasksThenHistory(s.store, model->api(), model->examHistory()), historyLanding(s), token);
        })
        .onChange<std::string>(store.level(), [&s, model](const std::string&, const std::string&) { reloadTasks(s, *model); })
        .onChange<PhaseKind>(phase.kind, [&s, model](const PhaseKind&, const PhaseKind& now) {
            // Rereads the history whenever the phase comes back to setup, so a result added since
            // then shows in the list.
            if (now == PhaseKind::setup) refreshHistory(s, *model);
        });
}

View ExamView::setup(State& s, AppModel& app) const {
    ExamStore& store = *s.store;
    std::vector<std::pair<std::string, std::string>> levels;
    // Each level's text serves as both the picker's tag and its label, so the picker's values
    // match what store.level() holds.
    for (JLPTLevel level : kAllJLPTLevels) levels.emplace_back(levelText(level), levelText(level));

    std::vector<View> sections{
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
            Text("試験").font(VLType::glyph).foregroundStyle(VLColor::seal.opacity(0.85)).accessibilityHidden(true),
            Text("Đề thi thử JLPT").font(VLType::headline).foregroundStyle(VLColor::ink),
            Text("Câu hỏi sinh ngẫu nhiên từ corpus — từ vựng, chữ Hán, ngữ pháp, đọc hiểu.")
                .font(VLType::caption)
                .foregroundStyle(VLColor::inkSubtle),
        }),
        VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
            sectionLabel("CẤP ĐỘ"),
            Picker<std::string>("Cấp độ", {[&store] { return store.level(); }, [&store](std::string level) { store.setLevel(std::move(level)); }},
                                std::move(levels))
                .pickerStyle(PickerStyle::segmented)
                .accessibilityIdentifier("exam-level"),
        }),
    };
    // The task chips appear only once tasks have loaded. The first chip, "Tổng hợp", carries no
    // filter value and no count.
    if (!store.tasks().empty()) {
        std::vector<View> chips{taskChip(s, "Tổng hợp", std::nullopt, std::nullopt).accessibilityIdentifier("exam-task-all")};
        for (const ExamTaskSummaryDTO& task : store.tasks())
            chips.push_back(taskChip(s, task.taskLabel, task.count, task.task).accessibilityIdentifier("exam-task-" + task.task).id(task.task));
        sections.push_back(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
            sectionLabel("DẠNG BÀI"),
            FlowLayout{.spacing = VLSpacing::sm}(std::move(chips)),
        }));
    }
    sections.push_back(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        sectionLabel("SỐ CÂU"),
        Picker<std::int64_t>("Số câu", {[&store] { return store.questionCount(); }, [&store](std::int64_t n) { store.setQuestionCount(n); }},
                             {{10, "10"}, {15, "15"}, {20, "20"}, {30, "30"}})
            .pickerStyle(PickerStyle::segmented)
            .accessibilityIdentifier("exam-count"),
    }));
    sections.push_back(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
        sectionLabel("CHẾ ĐỘ"),
        Picker<Mode>("Chế độ", {[&store] { return store.mode(); }, [&store](Mode mode) { store.setMode(mode); }},
                     {{Mode::practice, "Chấm ngay"}, {Mode::exam, "Nộp cả bài"}})
            .pickerStyle(PickerStyle::segmented)
            .accessibilityIdentifier("exam-mode"),
        Text(exam::modeNote(store.mode())).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
    }));
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // Starts the paper through the state's run, keyed by the store, with a landing that does
    // nothing; the store's own phase change drives the view.
    sections.push_back(Button(Label("Bắt đầu làm đề", "pencil.and.list.clipboard")
                                  .font(VLType::bodySemibold)
                                  .frame({.maxWidth = infinity})
                                  .padding(Edges::vertical, VLSpacing::xs),
                              [&s, model] { s.run(s.store, s.store->start(model->api()), [] {}); })
                           .modifier(vlPrimaryButton())
                           // The set-up's default action: return starts the paper wherever the focus is not
                           // on a control of its own, past the level, count, mode and task controls.
                           .keyboardShortcut("return")
                           .accessibilityIdentifier("exam-start"));
    // Counted for the current level only, and the retake takes that level's questions when tapped.
    const std::size_t wrongCount = app.wrongBook().count(store.level());
    if (wrongCount >= 1) {
        sections.push_back(Button(HStack({
                                      Label("Ôn lại câu sai", "arrow.uturn.backward"),
                                      Spacer(),
                                      Text(std::to_string(wrongCount) + " câu").font(VLType::captionSemibold).foregroundStyle(VLColor::sakura),
                                  })
                                      .font(VLType::bodySemibold)
                                      .foregroundStyle(VLColor::ink)
                                      .frame({.maxWidth = infinity})
                                      .padding(Edges::vertical, VLSpacing::sm)
                                      .padding(Edges::horizontal, VLSpacing::md)
                                      .modifier(vlGlassCard(VLGlass::still, VLRadius::card)),
                                  [&store, model] { store.retake(model->wrongBook().questions(store.level())); })
                               .buttonStyle(BuiltinButtonStyle::plain)
                               .accessibilityIdentifier("exam-retake-wrong"));
    }
    // The history section is left out while no results have been read. The record line needs a
    // best percent as well.
    if (!s.history.empty()) {
        std::vector<View> rows{HStack({
            sectionLabel("LỊCH SỬ THI"),
            Spacer(),
            When(s.bestPercent.has_value(), Text(exam::recordText(store.level(), s.bestPercent.value_or(0)))
                                                .font(VLType::microSemibold)
                                                .foregroundStyle(VLColor::matcha)
                                                .accessibilityIdentifier("exam-record")),
        })};
        // Each row is identified by its result's id.
        for (const ExamResult& result : s.history) rows.push_back(historyRow(result).id(result.id));
        sections.push_back(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(rows)));
    }
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, std::move(sections))
        .padding(VLSpacing::lg)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .accessibilityIdentifier("exam-setup");
}

// The chip counts as selected when the store's filter equals its value, so the "Tổng hợp" chip,
// with no value, is selected when no filter is set.
View ExamView::taskChip(State& s, const std::string& label, std::optional<std::int64_t> count,
                        std::optional<std::string> value) const {
    ExamStore& store = *s.store;
    const bool selected = store.taskFilter() == value;
    return Button(HStack({.spacing = VLSpacing::xs}, {
                      Text(label).font(VLType::caption.weight(Weight::medium)),
                      When(count.has_value(), Text(std::to_string(count.value_or(0)))
                                                  .font(VLType::micro)
                                                  .foregroundStyle(selected ? Color::white() : VLColor::inkSubtle)),
                  })
                      .foregroundStyle(selected ? Color::white() : VLColor::ink)
                      .padding(Edges::horizontal, VLSpacing::md - VLSpacing::xs)
                      .padding(Edges::vertical, VLSpacing::sm)
                      .background(Fill(Capsule(), selected ? VLColor::seal : VLColor::surface))
                      .frame({.minHeight = 44}),
                  [&store, value] { store.setTaskFilter(value); })
        .buttonStyle(VLTactileButtonStyle{})
        .accessibilityAddTraits(selected ? AccessibilityTraits::isSelected : AccessibilityTraits::none);
}

// The badge is matcha for 60% and above and seal below it. The identifier uses the result's id in
// upper case, so "ab12" gives exam-history-AB12.
View ExamView::historyRow(const ExamResult& result) const {
    const std::int64_t percent = exam::percent(result.correct, result.total);
    std::string id = result.id;
    // Each character is converted as an unsigned char before toupper, which keeps bytes above 127
    // within the range toupper accepts.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return HStack({.spacing = VLSpacing::md}, {
               Text(std::to_string(percent) + "%")
                   .font(VLType::caption.weight(Weight::bold))
                   .foregroundStyle(Color::white())
                   .frame(44, 44)
                   .background(Fill(Circle(), percent > 59 ? VLColor::matcha : VLColor::seal)),
               VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xxs}, {
                   Text(exam::historyHeadline(result)).font(VLType::captionSemibold).foregroundStyle(VLColor::ink),
                   Text(exam::historyDetail(result)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
               }),
               Spacer(),
               Text(exam::abbreviatedDate(result.finishedAt, platform::Calendar::current()))
                   .font(VLType::micro)
                   .foregroundStyle(VLColor::inkSubtle),
           })
        .padding(VLSpacing::sm)
        .background(Fill(RoundedRectangle(VLRadius::control), VLColor::surface))
        .accessibilityIdentifier("exam-history-" + id);
}

}  // namespace velmarin
