/*
 * Shows a level's lessons in a sheet and lets another screen take one lesson's deck. A tap calls
 * pick, which spawns pickDeck. pickDeck loads the deck from AppModel and hands a non-empty deck to
 * onPick. Then, if the sheet still lives, it clears the picking mark and either dismisses or
 * records the failed lesson so the alert can offer a retry. The body's closures and both
 * coroutines share State by reference or pointer. The shared `alive` flag is what tells a
 * coroutine whether that State may still be touched after an await. The lesson list is fetched
 * again by the body's task each time the sheet comes into view.
 */
#include "screens/LessonPickerSheet.h"

#include "app/AppModel.h"
#include "app/Course.h"
#include "screens/LessonListView.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {

// Every argument is taken by value, so the coroutine frame owns its own copies once pick has
// returned. Only `s` is a raw pointer, and it is guarded by `alive`.
runtime::Task<void> pickDeck(std::shared_ptr<AppModel> app, std::string level, std::int64_t lessonNo,
                             std::function<void(std::int64_t, std::vector<Card>)> onPick, std::function<void()> dismiss,
                             LessonPickerSheet::State* s, std::shared_ptr<bool> alive) {
    auto loading = app->lessonDeck(level, lessonNo);
    std::vector<Card> deck = co_await loading;
    // An empty deck stands for both "no cards" and a failed load, so both raise the alert.
    const bool got = !deck.empty();
    // The presenting screen takes the deck even when the sheet was closed meanwhile.
    if (got && onPick) onPick(lessonNo, std::move(deck));
    // This check comes after onPick and before any use of `s`. A closed sheet still delivers its
    // deck, but its gone state is never written.
    if (!*alive) co_return;
    // Clearing the mark first re-enables every row and hides the spinner, whichever branch
    // follows.
    s->picking.reset();
    if (got) {
        dismiss();
    } else {
        // The failed lesson is kept so that "Thử lại" can reload the same lesson. Setting `failed`
        // raises the alert through the body's binding.
        s->failedLesson = lessonNo;
        s->failed = true;
    }
}

}  // namespace

void LessonPickerSheet::pick(State& s, AppModel& app, std::int64_t lessonNo, std::function<void()> dismiss) const {
    // Only one pick runs at a time, so a tap while one is running does nothing. The rows are also
    // disabled then.
    if (s.picking) return;
    s.picking = lessonNo;
    // The task is spawned without being awaited. It keeps its own `alive` pointer, so it can learn
    // after any await that the sheet has gone.
    runtime::spawn(pickDeck(app.shared_from_this(), level, lessonNo, onPick, std::move(dismiss), &s, s.alive));
}

// The spinner shows only on the row whose lesson number equals the running pick. The content shape
// makes the whole row tappable, the spacer included.
View LessonPickerSheet::row(const State& s, const CourseLessonDTO& lesson) const {
    const std::optional<std::string> subtitle = course::pickerSubtitle(lesson);
    return HStack({.spacing = VLSpacing::md}, {
               lessonNumberSquare(lesson),
               VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                   Text(course::lessonHeading(lesson)).font(VLType::body.weight(Weight::medium)).foregroundStyle(VLColor::ink),
                   When(subtitle.has_value(), Text(subtitle.value_or("")).font(VLType::caption).foregroundStyle(VLColor::inkSubtle).lineLimit(1)),
                   Text(course::lessonCounts(lesson)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
               }),
               Spacer(),
               When(s.picking == lesson.lessonNo, ProgressView().accessibilityIdentifier("lesson-pick-spinner")),
           })
        .contentShape(Rectangle())
        .accessibilityLabel(course::lessonAccessibilityLabel(lesson));
}

View LessonPickerSheet::body(State& s) const {
    AppModel& app = environment<AppModel>();
    const std::function<void()> dismiss = environment().dismiss;
    // The closures copy this value, so they keep `level` and `onPick` after this view value is
    // gone.
    const LessonPickerSheet self = *this;
    std::vector<View> rows;
    for (std::size_t i = 0; i < s.lessons.size(); ++i) {
        const CourseLessonDTO& lesson = s.lessons[i];
        // The id pairs the lesson number with its index, so duplicate numbers from the server
        // still get distinct rows. For example, two lessons numbered 3 at indices 2 and 5 become
        // "pick-3#2" and "pick-3#5".
        rows.push_back(Button(row(s, lesson), [self, &s, &app, dismiss, n = lesson.lessonNo] { self.pick(s, app, n, dismiss); })
                           .buttonStyle(BuiltinButtonStyle::plain)
                           .disabled(s.picking.has_value())
                           .accessibilityIdentifier("lesson-pick-" + std::to_string(lesson.lessonNo))
                           .id("pick-" + std::to_string(lesson.lessonNo) + "#" + std::to_string(i)));
    }
    // A spinner takes the place of the list while the lessons load.
    View shown = s.loading ? View(ProgressView().accessibilityLabel("Đang tải danh sách bài…").accessibilityIdentifier("picker-loading"))
                           // The sheet scrolls its content itself.
                           : VStack({.spacing = VLSpacing::sm}, std::move(rows)).accessibilityIdentifier("lesson-picker-list");
    // Setting the flag to false also forgets the failed lesson.
    Binding<bool> failed{[&s] { return s.failed; }, [&s](bool on) {
                             s.failed = on;
                             if (!on) s.failedLesson.reset();
                         }};
    return NavigationStack(
        Group({std::move(shown)})
            .frame({.maxWidth = infinity})
            .backgroundIgnoringSafeArea(VLColor::canvas)
            .navigationTitle("Chọn bài · " + level)
            .toolbar({Button("Đóng", dismiss).accessibilityIdentifier("lesson-picker-close")})
            .alert("Không tải được bài học", failed,
                   {Button("Thử lại",
                           [self, &s, &app, dismiss] {
                               // Retry runs only if a failed lesson is still stored. pick itself
                               // refuses to start while another pick is running.
                               if (auto again = s.failedLesson) self.pick(s, app, *again, dismiss);
                           })
                        .accessibilityIdentifier("lesson-pick-retry"),
                    Button("Đóng", [] {}, ButtonRole::cancel).accessibilityIdentifier("lesson-pick-cancel")},
                   "Kiểm tra kết nối rồi thử lại.")
            .accessibilityIdentifier("lesson-picker")
            .task([model = app.shared_from_this(), &s, alive = s.alive, level = level](runtime::CancellationToken token) -> runtime::Task<void> {
                // Loading is set on every run, so each appearance shows the spinner until the new
                // answer lands.
                s.loading = true;
                auto fetch = fetchLessons(model, level);
                auto lessons = co_await fetch;
                // The token first: a cancelled load's sheet may be gone.
                if (token.isCancelled() || !*alive) co_return;
                // The list is replaced whole and in the server's order, and `loads` counts the
                // loads that landed.
                s.lessons = std::move(lessons);
                s.loading = false;
                ++s.loads;
            }));
}

}  // namespace velmarin
