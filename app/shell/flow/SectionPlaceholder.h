#pragma once
// SectionPlaceholder: what a section shows until its own screen is built: the section's title as the
// navigation title and a plain note with its symbol. The section table (app/sections) shows it for
// every section whose screens are not built yet.
// Main actor only.

#include "shell/flow/AppSection.h"
#include "ui/Views.h"

namespace velmarin {

struct SectionPlaceholder {
    AppSection section = AppSection::study;
    std::string title{};  // empty: the section's own title
    ui::View body() const;
};

}  // namespace velmarin
