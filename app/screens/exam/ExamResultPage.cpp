// ExamView's result page (score seal, verdict, figures, per-task rows, the ways on) and the view shown
// when a paper could not be generated.
#include "exam/ExamFigures.h"
#include "screens/exam/ExamView.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {

// Lays a figure over its caption; the frame with unbounded max width lets each of the result's
// three stats stretch to fill its part of the shared row.
View stat(const std::string& value, const std::string& label, const std::string& identifier) {
    return VStack({.spacing = VLSpacing::xs}, {
               Text(value).font(VLType::title).foregroundStyle(VLColor::ink).accessibilityIdentifier(identifier),
               Text(label).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
           })
        .frame({.maxWidth = infinity});
}

// A label stretched to the full width with a little vertical padding, so the result's stacked
// buttons all have the same width.
View wideLabel(const std::string& title, const std::string& symbol) {
    return Label(title, symbol).font(VLType::bodySemibold).frame({.maxWidth = infinity}).padding(Edges::vertical, VLSpacing::xs);
}

}  // namespace

// Reads everything from the store at draw time: the score, the wrong questions, the per-task
// figures and the elapsed time. Each button acts on the store directly, so the phase change that
// follows is the store's own work.
View ExamView::result(State& s) const {
    ExamStore& store = *s.store;
    const std::int64_t correct = store.correctCount();
    const std::int64_t total = std::int64_t(store.questions().size());
    // Worked out once per draw and captured by value in the retake action, so that button retakes
    // exactly the questions counted in its label.
    const std::vector<ExamQuestionDTO> wrong = exam::wrongQuestions(store.questions(), store.answers());

    // The caption sits first in the stack, so the task rows follow it in the order perTaskStats
    // returns them.
    std::vector<View> taskRows{Text("THEO DẠNG BÀI").font(VLType::micro).foregroundStyle(VLColor::inkSubtle)};
    // Counts the rows as they are built, so the identifiers run exam-task-row-0, -1, -2 and so on
    // in that order, and each row's figure gets the same prefix followed by -figure.
    std::size_t position = 0;
    for (const ExamStore::TaskStats& row : store.perTaskStats()) {
        const std::string id = "exam-task-row-" + std::to_string(position++);
        // A task's figure turns seal-coloured where exam::belowHalf holds for its correct and
        // total counts, and matcha otherwise.
        taskRows.push_back(HStack({
                               Text(row.label).font(VLType::caption).foregroundStyle(VLColor::ink),
                               Spacer(),
                               Text(std::to_string(row.correct) + "/" + std::to_string(row.total))
                                   .font(VLType::captionSemibold)
                                   .foregroundStyle(exam::belowHalf(row.correct, row.total) ? VLColor::seal : VLColor::matcha)
                                   .accessibilityIdentifier(id + "-figure"),
                           })
                               .padding(Edges::horizontal, VLSpacing::md)
                               .padding(Edges::vertical, VLSpacing::sm)
                               .background(Fill(RoundedRectangle(VLRadius::control), VLColor::surface))
                               .accessibilityIdentifier(id)
                               .id(id));
    }

    std::vector<View> buttons;
    // Only offered when something was answered wrongly; with 3 wrong the label reads "Ôn lại 3 câu
    // sai".
    if (!wrong.empty()) {
        buttons.push_back(Button(wideLabel("Ôn lại " + std::to_string(wrong.size()) + " câu sai", "arrow.uturn.backward"),
                                 [&store, wrong] { store.retake(wrong); })
                              .modifier(vlPrimaryButton(VLPrimary::sakura))
                              .accessibilityIdentifier("exam-retake-wrong"));
    }
    // Review is offered whatever the score, including a paper with no wrong answers.
    buttons.push_back(Button(wideLabel("Xem lại đáp án", "list.bullet.rectangle"), [&store] { store.enterReview(); })
                          .modifier(vlGlassButton())
                          .accessibilityIdentifier("exam-review"));
    // Resets the store for a new paper; it has no accessibility identifier, unlike the two buttons
    // above it.
    buttons.push_back(Button(wideLabel("Làm đề mới", "arrow.counterclockwise"), [&store] { store.reset(); })
                          .modifier(vlPrimaryButton()));

    // The same text, for example "7/10", is shown in the seal and spoken as "Điểm 7/10".
    const std::string score = std::to_string(correct) + "/" + std::to_string(total);
    return VStack({.spacing = VLSpacing::lg}, {
               Text(score)
                   .font(VLType::display)
                   .foregroundStyle(Color::white())
                   .frame(140, 140)
                   .background(Fill(Circle(), VLColor::seal))
                   .rotationEffect(-5)
                   .padding(Edges::top, VLSpacing::xl)
                   .accessibilityLabel("Điểm " + score)
                   .accessibilityIdentifier("exam-seal"),
               Text(exam::resultVerdict(correct, total)).font(VLType::body).foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("exam-verdict-line"),
               HStack({.spacing = VLSpacing::lg}, {
                   stat(std::to_string(correct), "ĐÚNG", "exam-stat-correct"),
                   stat(exam::mmss(store.elapsed()), "PHÚT", "exam-stat-time"),
                   stat(std::to_string(exam::percent(correct, total)) + "%", "TỈ LỆ", "exam-stat-percent"),
               }),
               VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(taskRows))
                   .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
               VStack({.spacing = VLSpacing::sm}, std::move(buttons)),
           })
        .padding(VLSpacing::lg)
        .accessibilityIdentifier("exam-result");
}

// The message comes from the failed phase, and the retry resets the store just as the result
// page's new-paper button does.
View ExamView::failed(State& s, const std::string& message) const {
    ExamStore& store = *s.store;
    return VStack({.spacing = VLSpacing::md}, {
               ContentUnavailableView("Không sinh được đề", "exclamationmark.triangle", message),
               Button("Thử lại", [&store] { store.reset(); }).modifier(vlGlassButton()).accessibilityIdentifier("exam-failed-retry"),
           })
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityIdentifier("exam-failed");
}

}  // namespace velmarin
