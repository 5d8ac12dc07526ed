#pragma once
// SectionPlaceholder: what a section shows until its own screen is built: the section's title as the
// navigation title and a plain note with its symbol. appSectionView maps each section to the root
// screen of its subsystem; every row is this placeholder until that screen exists.
// Main actor only.

#include "shell/flow/AppSection.h"
#include "ui/Views.h"

namespace velmarin {

struct SectionPlaceholder {
    AppSection section = AppSection::study;
    std::string title{};  // empty: the section's own title
    ui::View body() const;
};

// The root screen of a section (the root view serves the study section itself, on its own store).
ui::View appSectionView(AppSection section);

}  // namespace velmarin
