/*
 * Draws a lesson's number square and builds the shared task that loads a level's lessons into a
 * LessonsState. fetchLessons asks the server on a background thread, holding only the API and the
 * course id. The landing closure replaces the list with the answer or with placeholders, then
 * clears `loading` and counts the load.
 */
#include "screens/common/LessonsLoading.h"

#include "api/APIError.h"
#include "appmodel/AppModel.h"
#include "appmodel/Course.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

View lessonNumberSquare(const CourseLessonDTO& lesson) {
    // A review block inverts the colours: washi on seal instead of seal on a pale seal fill.
    const bool block = lesson.isReviewBlock;
    return Text(std::to_string(lesson.lessonNo))
        .font(Font::system(18, Weight::bold, FontDesign::serif))
        .foregroundStyle(block ? VLColor::washi : VLColor::seal)
        .frame(44, 44)
        .background(Fill(RoundedRectangle(VLRadius::control), block ? VLColor::seal : VLColor::seal.opacity(0.12)));
}

namespace {

// Holds nothing of the screen: the screen's state is touched by the landing alone, while it lives.
runtime::Task<APIResult<std::vector<CourseLessonDTO>>> fetchLessons(std::shared_ptr<const VelmarinAPI> api, std::string id) {
    auto reply = runtime::onBackground([api, id = std::move(id)] { return api->courseLessons(id); });
    co_return co_await reply;
}

}  // namespace

std::function<runtime::Task<void>(runtime::CancellationToken)> lessonsLoading(std::shared_ptr<AppModel> app,
                                                                             LessonsState& s, std::string level) {
    return [app = std::move(app), &s, level = std::move(level)](runtime::CancellationToken token) {
        // Set on every run, so each appearance shows the loading view until the landing.
        s.loading = true;
        return s.awaitable(app, fetchLessons(app->api(), course::courseId(level)),
                           [&s](APIResult<std::vector<CourseLessonDTO>> reply) {
                               // A failure becomes an empty list, so a failed answer and an empty
                               // answer both end in the placeholders.
                               s.lessons = course::lessonsOrPlaceholders(reply ? std::move(*reply) : std::vector<CourseLessonDTO>{});
                               s.loading = false;
                               ++s.loads;
                           },
                           std::move(token));
    };
}

}  // namespace velmarin
