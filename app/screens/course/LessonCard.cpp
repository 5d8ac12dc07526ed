/*
 * Wraps any content in the shared lesson-card look: padding, a full-width leading frame, the
 * rounded surface fill, and a faint 1-point border drawn inside the shape.
 */
#include "screens/course/LessonCard.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

ui::View lessonCard(ui::View content) {
    using namespace ui;
    return content.padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .background(Fill(RoundedRectangle(VLRadius::card), VLColor::surface))
        .overlay(StrokeBorder(RoundedRectangle(VLRadius::card), VLColor::inkSubtle.opacity(0.12), 1));
}

}  // namespace velmarin
