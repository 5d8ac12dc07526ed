/*
 * Shows a level's lessons in a sheet through which another screen takes one lesson's deck.
 * pickDeck loads the deck, passes a deck with cards to onPick and reports success as a bool. The
 * result lands through `s.run`, whose closure alone clears the picking mark and then dismisses or
 * raises the retry alert. The list itself is filled by the shared lessonsLoading task, which is
 * attached in the body.
 */
#include "screens/common/LessonPickerSheet.h"

#include "appmodel/AppModel.h"
#include "appmodel/Course.h"
#include "screens/common/LessonsLoading.h"
#include "screens/common/ListLoadViews.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {

// Runs to its end even when the sheet was closed: the presenting screen takes the deck anyway.
runtime::Task<bool> pickDeck(std::shared_ptr<AppModel> app, std::string level, std::int64_t lessonNo,
                             std::function<void(std::int64_t, std::vector<Card>)> onPick) {
    // Only the app model, the level, the number and onPick are held, so the task can run on after
    // the sheet is gone.
    auto loading = app->lessonDeck(level, lessonNo);
    std::vector<Card> deck = co_await loading;
    // An empty deck returns before onPick, so onPick only ever receives cards.
    if (deck.empty()) co_return false;
    if (onPick) onPick(lessonNo, std::move(deck));
    co_return true;
}

}  // namespace

void LessonPickerSheet::pick(State& s, AppModel& app, std::int64_t lessonNo, std::function<void()> dismiss) const {
    // Only one pick runs at a time, so a tap while one is running does nothing. Every row is also
    // disabled meanwhile.
    if (s.picking) return;
    s.picking = lessonNo;
    std::shared_ptr<AppModel> model = app.shared_from_this();
    // Only this closure touches `s`, and it runs when the pick lands. Clearing `picking` first
    // re-enables the rows in both branches. A failure stores the lesson number for retry and
    // raises the alert.
    s.run(model, pickDeck(model, level, lessonNo, onPick), [&s, lessonNo, dismiss = std::move(dismiss)](bool got) {
        s.picking.reset();
        if (got) {
            dismiss();
        } else {
            s.failedLesson = lessonNo;
            s.failed = true;
        }
    });
}

// The spinner shows only on the row being picked. The content shape makes the whole row tappable,
// the spacer included.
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
        // The id pairs the lesson number with its index, so duplicate numbers stay distinct rows.
        // For example, lesson 4 at indices 0 and 1 gives "pick-4#0" and "pick-4#1".
        rows.push_back(Button(row(s, lesson), [self, &s, &app, dismiss, n = lesson.lessonNo] { self.pick(s, app, n, dismiss); })
                           .buttonStyle(BuiltinButtonStyle::plain)
                           .disabled(s.picking.has_value())
                           .accessibilityIdentifier("lesson-pick-" + std::to_string(lesson.lessonNo))
                           .id("pick-" + std::to_string(lesson.lessonNo) + "#" + std::to_string(i)));
    }
    View shown = s.loading ? loadProgressView("Đang tải danh sách bài…").accessibilityIdentifier("picker-loading")
                           // The sheet scrolls its content itself; the rows stand in from its edges as
                           // far as its bar's "Đóng" does.
                           : VStack({.spacing = VLSpacing::sm}, std::move(rows))
                                 .padding(Edges::horizontal, VLSpacing::md)
                                 .accessibilityIdentifier("lesson-picker-list");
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
            .toolbar({Button("Đóng", dismiss).accessibilityIdentifier("lesson-picker-close")}, ToolbarPlacement::cancellationAction)
            .alert("Không tải được bài học", failed,
                   {Button("Thử lại",
                           [self, &s, &app, dismiss] {
                               // Retry picks the stored lesson again only while one is stored.
                               if (auto again = s.failedLesson) self.pick(s, app, *again, dismiss);
                           })
                        .accessibilityIdentifier("lesson-pick-retry"),
                    Button("Đóng", [] {}, ButtonRole::cancel).accessibilityIdentifier("lesson-pick-cancel")},
                   "Kiểm tra kết nối rồi thử lại.")
            .accessibilityIdentifier("lesson-picker")
            .task(lessonsLoading(app.shared_from_this(), s, level)));
}

}  // namespace velmarin
