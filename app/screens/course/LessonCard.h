#pragma once
// lessonCard: the look of a lesson's content cards, shared by the lesson workspace's cards, the
// vocabulary row and the quiz: padded 16 points, the full width with the content at the leading edge,
// on the surface colour in a rounded rectangle of 16 points bordered by a faint line inside it.
// Main actor only.

#include "ui/Views.h"

namespace velmarin {

ui::View lessonCard(ui::View content);

}  // namespace velmarin
