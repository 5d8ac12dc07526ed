#pragma once
// SectionTable: which screen each section shows. It stands above both the shell and the screens, so
// the shell draws its sections without including a screen: the root view is handed `sectionScreen`.
// A section whose screens are not built yet shows its placeholder, never another section's screen.
// Main actor only.

#include "shell/flow/AppSection.h"
#include "stores/StudyStore.h"
#include "ui/Views.h"

namespace velmarin {

// The root screen of a section (the study section on a new, idle study store).
ui::View appSectionView(AppSection section);
// What the root view shows for a section: the study screen on the window's one study store, titled
// "Ôn tập", and appSectionView for every other section.
ui::View sectionScreen(AppSection section, StudyStore& studyStore);

}  // namespace velmarin
