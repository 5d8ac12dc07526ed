#include "screens/course/LessonListView.h"

#include "appmodel/AppModel.h"
#include "appmodel/Course.h"
#include "screens/course/LessonWorkspaceView.h"
#include "screens/common/ListLoadViews.h"
#include "shell/design/VLMotion.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

View LessonListView::roadmap(const std::string& level) { return LessonListView{.level = level}; }

View LessonListView::body(State& s) const {
    AppModel& app = environment<AppModel>();
    // Back from a lesson the list is in view again: it asks again, so that it shows the lessons as the
    // server has them now (placeholders left by a failed load give way once the server answers).
    const auto returned = s.guarded([&s] { ++s.visits; });
    std::vector<View> rows;
    for (std::size_t i = 0; i < s.lessons.size(); ++i) {
        const CourseLessonDTO& lesson = s.lessons[i];
        View label = HStack({.spacing = VLSpacing::md}, {
                         lessonNumberSquare(lesson),
                         VStack({.alignment = HAlign::leading, .spacing = VLSpacing::xs}, {
                             Text(course::lessonHeading(lesson)).font(VLType::body.weight(Weight::medium)).foregroundStyle(VLColor::ink),
                             Text(course::lessonCounts(lesson)).font(VLType::micro).foregroundStyle(VLColor::inkSubtle),
                         }),
                         Spacer(),
                     })
                         .accessibilityLabel(course::lessonAccessibilityLabel(lesson))
                         .accessibilityHint(course::lessonAccessibilityHint(lesson));
        // Duplicate numbers from the server are all drawn: the row's place keeps identities apart.
        LessonWorkspaceView workspace{.level = level, .lessonNo = lesson.lessonNo, .roadmap = roadmap};
        rows.push_back(NavigationLink(std::move(label), reloadingOnReturn(std::move(workspace), returned))
                           .accessibilityIdentifier("lesson-row-" + std::to_string(lesson.lessonNo))
                           .id("lesson-" + std::to_string(lesson.lessonNo) + "#" + std::to_string(i))
                           .modifier(vlAppear(static_cast<int>(std::min<std::int64_t>(lesson.lessonNo, 12)))));
    }
    View shown = s.loading ? loadProgressView("Đang tải lộ trình…").accessibilityIdentifier("lessons-loading")
                           : List(std::move(rows)).accessibilityIdentifier("lesson-list");
    return Group({std::move(shown)})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle("JLPT " + level)
        .task(lessonsLoading(app.shared_from_this(), s, level), AnyValue::of(s.visits));
}

}  // namespace velmarin
