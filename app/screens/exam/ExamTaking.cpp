// ExamView's taking screen, shown while a paper is taken and while it is reviewed: the header with its
// chips and timer, the question card, the options, the explanation, the bottom bar, the question sheet
// and the submit confirmation.
#include <cmath>

#include "exam/ExamFigures.h"
#include "runtime/MainActor.h"
#include "runtime/RepeatingTimer.h"
#include "screens/exam/ExamView.h"
#include "screens/exam/OMRScanView.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;
using PhaseKind = ExamStore::Phase::Kind;
using Mode = ExamStore::Mode;

namespace {

// A header chip keeps its whole text (a count, a time); only the task's name may shrink, cut short.
enum class ChipText { whole, shrinks };

// A whole chip takes a fixed size at its ideal width, so it is never cut short. A shrinking chip
// keeps only the one-line limit, so it is truncated where room runs out.
View chip(const std::string& text, const std::string& symbol, ChipText fit = ChipText::whole) {
    View label = Text(text).lineLimit(1);
    if (fit == ChipText::whole) label.fixedSize();
    return HStack({.spacing = VLSpacing::xs}, {Image(symbol).accessibilityHidden(true), std::move(label)})
        .font(VLType::micro)
        .foregroundStyle(VLColor::inkSubtle)
        .padding(Edges::horizontal, VLSpacing::sm)
        .padding(Edges::vertical, VLSpacing::xs)
        .background(Fill(Capsule(), VLColor::surface));
}

// The running time, redrawn every second on the main actor's clock on a schedule that starts when the
// questions were loaded, so it turns over on whole seconds of the paper. It keeps running after
// submission, when the time it shows stands still at the finish.
struct ExamTimerChip {
    // Not owned. The header sets it to the screen's store, so it must outlive the chip.
    const ExamStore* store = nullptr;

    // scheduledFrom records the start time the timers were aligned to. aligning is the one-shot
    // wait until the next whole second, and ticker is the one-second repeat it starts.
    struct State {
        runtime::WallTime scheduledFrom{};
        runtime::TimerHandle aligning;
        std::unique_ptr<runtime::RepeatingTimer> ticker;
        // Bumped by both timers and never read: the only purpose of a tick is to change the state.
        std::uint64_t ticks = 0;
        // The one-shot's closure holds this state and a raw pointer to the ticker, so it is
        // cancelled before either goes away; the ticker goes with its unique_ptr.
        ~State() { aligning.cancel(); }
    };

    View body(State& s) const {
        // Schedules on the first draw, and again whenever the store's start time differs from the
        // one aligned to, as happens when a new paper or a retake begins.
        if (!s.ticker || s.scheduledFrom != store->startedAt()) schedule(s);
        return chip(exam::mmss(store->elapsed()), "timer").accessibilityIdentifier("exam-timer");
    }

    void schedule(State& s) const {
        s.scheduledFrom = store->startedAt();
        // Must come before the ticker is replaced. Otherwise the old one-shot could still fire and
        // start a ticker that has already been freed.
        s.aligning.cancel();
        // Created but not started; the one-shot starts it, so its ticks land on whole seconds.
        s.ticker = std::make_unique<runtime::RepeatingTimer>(std::chrono::seconds(1), [&s](runtime::ContinuousTime) { ++s.ticks; });
        // Clamped so that a start time in the future cannot yield a negative wait.
        const double elapsed = std::max(0.0, store->elapsed());
        // For an elapsed time of 12.3 s this gives 13 − 12.3 = 0.7 s: the first tick lands at 13 s
        // and the repeat follows at 14, 15 and so on. At exactly 12.0 s the wait is zero.
        const double untilWhole = std::ceil(elapsed) - elapsed;
        // Taken as a raw pointer because the unique_ptr stays in the state. A rescheduling cancels
        // this one-shot before it replaces the ticker.
        auto* ticker = s.ticker.get();
        s.aligning = runtime::MainActor::after(std::chrono::duration_cast<runtime::Duration>(std::chrono::duration<double>(untilWhole)),
                                               [ticker, &s] {
                                                   // Ticks on the whole second itself, then hands over
                                                   // to the repeat.
                                                   ++s.ticks;
                                                   ticker->start();
                                               });
    }
};

}  // namespace

// When the store has no current question, only the header, an empty scroll area and the bottom bar
// are drawn. The scroll view's id follows the current index, so each question gets a view of its
// own. The sheets and the alert are bound to flags in the state, which the header and the bar set.
View ExamView::taking(State& s) const {
    ExamStore& store = *s.store;
    const ExamQuestionDTO* question = store.current();
    std::vector<View> scroll;
    if (question) {
        std::vector<View> options;
        for (std::size_t i = 0; i < question->options.size(); ++i) {
            // One value serves both the store's answer call and the option's index in optionState.
            const auto option = std::int64_t(i);
            // The option's look comes from the mode, the phase, the current answer and the
            // question's right option, as laid out in ExamView::optionState.
            options.push_back(View(OMROptionRow{.index = int(i),
                                           .text = question->options[i],
                                           .state = optionState(store.mode(), store.phase().kind, store.currentAnswer(), option,
                                                                question->correctIndex()),
                                           .action = [&store, option] { store.answer(option); }})
                                  .accessibilityIdentifier("exam-opt-" + std::to_string(i))
                                  .id(std::to_string(i)));
        }
        // Where the window is short the question stands beside its options, which stand two by two, so all of
        // them are in view with it.
        scroll.push_back(VStack({.spacing = VLSpacing::lg}, {
                             questionCard(*question),
                             VStack({.spacing = VLSpacing::sm}, std::move(options)).compactHeight({.columns = 2}),
                         })
                             .compactHeight({.spacing = VLSpacing::sm, .columns = 2}));
        // exam::explanationShown decides this from the phase, the mode and whether the current
        // question has an answer.
        if (exam::explanationShown(store.phase().kind, store.mode(), store.currentAnswer().has_value()))
            scroll.push_back(explanation(store, *question));
    }
    // Passed to the scan sheet as its question count and to the submit message along with the
    // unanswered count.
    const std::int64_t total = std::int64_t(store.questions().size());
    return VStack({.spacing = 0}, {
               header(s),
               ScrollView({VStack({.alignment = HAlign::leading, .spacing = VLSpacing::lg}, std::move(scroll))
                               .compactHeight({.spacing = VLSpacing::sm})
                               .padding(VLSpacing::lg)
                               .compactHeight({.padding = VLSpacing::sm})
                               .frame({.maxWidth = infinity, .alignment = Alignment::leading()})})
                   .id("exam-question-" + std::to_string(store.currentIndex()))
                   .frame({.maxHeight = infinity}),
               bottomBar(s),
           })
        .accessibilityIdentifier(store.phase().kind == PhaseKind::review ? "exam-reviewing" : "exam-taking")
        .sheet({[&s] { return s.showSheet; }, [&s](bool on) { s.showSheet = on; }}, NavigationStack(questionSheet(s)),
               {PresentationDetent::medium})
        .sheet({[&s] { return s.showOmrScan; }, [&s](bool on) { s.showOmrScan = on; }},
               OMRScanView{.questionCount = int(total), .onApply = [&s](const OMRAnswers& answers) {
                               // The scanned answers are copied into the map fillAnswers takes;
                               // the closure reaches the store through the state when it runs.
                               s.store->fillAnswers(std::map<std::int64_t, std::int64_t>(answers.begin(), answers.end()));
                           }})
        .alert("Nộp bài?", {[&s] { return s.showSubmitConfirm; }, [&s](bool on) { s.showSubmitConfirm = on; }},
               {Button("Nộp", [&store] { store.submit(); }, ButtonRole::destructive).accessibilityIdentifier("exam-submit"),
                Button("Làm tiếp", [] {}, ButtonRole::cancel).accessibilityIdentifier("exam-submit-cancel")},
               exam::submitMessage(store.unansweredCount(), total));
}

// The scan button appears only while taking and never in review. The progress bar divides by at
// least 1, so an empty paper does not give it a total of zero.
View ExamView::header(State& s) const {
    ExamStore& store = *s.store;
    // The same count is the denominator of both the position and the answered-count chip.
    const std::int64_t total = std::int64_t(store.questions().size());
    const ExamQuestionDTO* question = store.current();
    // The question's number over its task's name, in the height the chips' targets take: the name then has
    // the header's width less the chips, whole at a phone's width.
    return VStack({.spacing = VLSpacing::sm}, {
               HStack({
                   VStack({.alignment = HAlign::leading, .spacing = 2}, {
                       Text("CÂU " + std::to_string(store.currentIndex() + 1) + " / " + std::to_string(total))
                           .font(VLType::captionSemibold)
                           .tracking(0.5)
                           .fixedSize()
                           .foregroundStyle(VLColor::ink)
                           .accessibilityIdentifier("exam-position"),
                       // The task's name takes the room the header has and shortens only where it lacks it.
                       When(question != nullptr, chip(question ? question->taskLabel : std::string(), "tag", ChipText::shrinks)
                                                        .accessibilityIdentifier("exam-task-label")),
                   }),
                   Spacer(),
                   Button(chip(std::to_string(store.answeredCount()) + "/" + std::to_string(total), "square.grid.3x3").frame({.minHeight = 44}),
                          [&s] { s.showSheet = true; })
                       .buttonStyle(VLTactileButtonStyle{})
                       .accessibilityIdentifier("exam-sheet"),
                   When(store.phase().kind == PhaseKind::taking,
                        Button(chip("Quét", "doc.viewfinder").frame({.minHeight = 44}), [&s] { s.showOmrScan = true; })
                            .buttonStyle(VLTactileButtonStyle{})
                            .accessibilityIdentifier("exam-omr-scan")),
                   When(store.retakeMode(), chip("Ôn lại", "arrow.uturn.backward").accessibilityIdentifier("exam-retake-chip")),
                   View(ExamTimerChip{.store = &store}),
               }),
               // Where the window is short the question's number tells the progress and the paper takes the bar's height.
               ProgressView(double(store.currentIndex()), double(std::max<std::int64_t>(total, 1)))
                   .tint(VLColor::seal)
                   .compactHeight({.hidden = true})
                   .accessibilityIdentifier("exam-progress"),
           })
        .padding(Edges::horizontal, VLSpacing::lg)
        .compactHeight({.padding = VLSpacing::sm, .paddingEdges = Edges::horizontal})
        .padding(Edges::top, VLSpacing::sm)
        .compactHeight({.padding = VLSpacing::xs, .paddingEdges = Edges::top});
}

// The title and the context appear only where exam::showsTitle and exam::showsContext allow. The
// context is optional, so value_or supplies text when it is absent.
View ExamView::questionCard(const ExamQuestionDTO& question) const {
    return VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, {
               When(exam::showsTitle(question),
                    Text(question.questionTitle)
                        .font(VLType::caption)
                        .compactHeight({.fontSize = 11})
                        .foregroundStyle(VLColor::inkSubtle)
                        .accessibilityIdentifier("exam-question-title")),
               When(exam::showsContext(question), Text(question.contextText.value_or(""))
                                                      .font(Font::system(17, Weight::regular, FontDesign::serif))
                                                      .compactHeight({.fontSize = 15})
                                                      .foregroundStyle(VLColor::inkSubtle)
                                                      .accessibilityIdentifier("exam-context")),
               // Where the window is short a sentence of an N5 paper's length keeps to the lines the options
               // beside it take, and a short reading's passage, its sentence and the instruction above them
               // stand in the window's height beside them.
               Text(question.question)
                   .font(Font::system(20, Weight::medium, FontDesign::serif))
                   .compactHeight({.fontSize = 17})
                   .foregroundStyle(VLColor::ink)
                   .accessibilityIdentifier("exam-question"),
           })
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(VLSpacing::lg)
        .compactHeight({.padding = VLSpacing::sm})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card));
}

// The verdict line is matcha when the verdict is right and seal otherwise, and the explanation
// text is left out when it is empty.
View ExamView::explanation(const ExamStore& store, const ExamQuestionDTO& question) const {
    const exam::Verdict verdict = exam::verdict(question, store.currentAnswer());
    return HStack({.alignment = VAlign::top, .spacing = VLSpacing::md}, {
               Text("解")
                   .font(VLType::title)
                   .compactHeight({.fontSize = 17})
                   .foregroundStyle(VLColor::seal)
                   .padding(VLSpacing::xs)
                   .overlay(Stroke(Circle(), VLColor::seal, {.lineWidth = 2}))
                   .accessibilityHidden(true),
               VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                   Text(verdict.text)
                       .font(VLType::captionSemibold)
                       .foregroundStyle(verdict.right ? VLColor::matcha : VLColor::seal)
                       .accessibilityIdentifier("exam-verdict"),
                   When(!question.explanationVi.empty(), Text(question.explanationVi)
                                                             .font(VLType::note)
                                                             .foregroundStyle(VLColor::ink)
                                                             .accessibilityIdentifier("exam-explanation-text")),
               }),
           })
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(VLSpacing::md)
        .compactHeight({.padding = VLSpacing::sm})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::control))
        // Where the options and the question leave it below the fold it comes into view as it appears.
        .revealOnAppear()
        .accessibilityIdentifier("exam-explanation");
}

// exam::primaryButton can give no button for the current phase, mode, position and answer, and
// then the bar holds only the back button.
View ExamView::bottomBar(State& s) const {
    ExamStore& store = *s.store;
    const auto primary = exam::primaryButton(store.phase().kind, store.mode(), store.isLast(), store.currentAnswer().has_value());
    View primaryButton;
    if (primary) {
        using Action = exam::PrimaryButton::Action;
        // Copied out so the closure keeps just the action and not the optional it came from.
        const Action action = primary->action;
        primaryButton = Button(Label(primary->label, primary->symbol)
                                   .font(VLType::bodySemibold)
                                   .frame({.maxWidth = infinity})
                                   .padding(Edges::vertical, VLSpacing::xs),
                               [&s, action] {
                                   // Only the confirmation opens the alert; the submission itself
                                   // happens in the alert's "Nộp" button.
                                   switch (action) {
                                       case Action::next: s.store->next(); return;
                                       case Action::exitReview: s.store->exitReview(); return;
                                       case Action::confirmSubmit: s.showSubmitConfirm = true; return;
                                   }
                               })
                            .modifier(vlPrimaryButton(primary->review ? VLPrimary::action : VLPrimary::seal))
                            .accessibilityIdentifier(primary->identifier);
    }
    // Going back is disabled wherever the store's canGoBack is false.
    return HStack({.spacing = VLSpacing::sm}, {
               Button(Image("chevron.left").font(VLType::bodySemibold).frame(44, 44), [&store] { store.prev(); })
                   .modifier(vlGlassButton())
                   .compactHeight({.padding = 0, .paddingEdges = Edges::vertical})
                   .disabled(!store.canGoBack())
                   .accessibilityLabel("Câu trước")
                   .accessibilityIdentifier("exam-prev"),
               When(primary.has_value(), std::move(primaryButton)),
           })
        .padding(Edges::horizontal, VLSpacing::lg)
        .compactHeight({.padding = VLSpacing::sm, .paddingEdges = Edges::horizontal})
        .padding(Edges::bottom, VLSpacing::md)
        .compactHeight({.padding = VLSpacing::xs, .paddingEdges = Edges::bottom});
}

// One cell per question in a five-column grid, ringed in ink where it is the current one. The
// legend's entries follow the mode and phase.
View ExamView::questionSheet(State& s) const {
    ExamStore& store = *s.store;
    std::vector<View> cells;
    for (std::size_t i = 0; i < store.questions().size(); ++i) {
        const auto index = std::int64_t(i);
        // The same state picks both the cell's fill and its text colour, so a coloured fill always
        // carries white text.
        const ExamStore::CellState state = store.cellState(index);
        cells.push_back(Button(Text(std::to_string(i + 1))
                                   .font(VLType::captionSemibold)
                                   .foregroundStyle(cellText(state))
                                   .frame({.height = 44, .maxWidth = infinity})
                                   .background(Fill(Circle(), cellFill(state)))
                                   .overlay(When(index == store.currentIndex(), Stroke(Circle(), VLColor::ink, {.lineWidth = 2}))),
                               [&s, index] {
                                   // Moves to the question first and then closes the sheet, so the
                                   // taking view behind it already shows the chosen one.
                                   s.store->goTo(index);
                                   s.showSheet = false;
                               })
                            .buttonStyle(VLTactileButtonStyle{})
                            .accessibilityIdentifier("exam-cell-" + std::to_string(i))
                            .id(std::to_string(i)));
    }
    std::vector<View> legend;
    // The legend's swatches go through cellFill, so their colours match the cells' colours.
    for (const exam::LegendItem& item : exam::legend(store.mode(), store.phase().kind)) {
        legend.push_back(HStack({.spacing = VLSpacing::xs}, {
                             Fill(Circle(), cellFill(item.swatch))
                                 .frame(14, 14)
                                 .overlay(When(item.border, Stroke(Circle(), VLColor::inkSubtle.opacity(0.4), {.lineWidth = 1}))),
                             Text(item.text).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                         }));
    }
    // The sheet scrolls its content itself.
    return VStack({.spacing = 0}, {
               LazyVGrid(std::vector<GridItem>(5, GridItem{}), VLSpacing::sm, std::move(cells)).padding(VLSpacing::lg),
               HStack({.spacing = VLSpacing::lg}, std::move(legend)).padding(Edges::bottom, VLSpacing::lg).accessibilityIdentifier("exam-legend"),
           })
        .frame({.maxWidth = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("Bảng câu hỏi")
        .toolbar({Button("Xong", [&s] { s.showSheet = false; }).accessibilityIdentifier("exam-sheet-done")})
        .accessibilityIdentifier("exam-question-sheet");
}

}  // namespace velmarin
