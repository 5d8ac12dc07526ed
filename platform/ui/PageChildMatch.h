#pragma once
// PageChildMatch: which of an element's old children each of its new children is, so that the
// operations keep an element (and a field's focus, selection and composition in it) where they can.

#include <cstdint>
#include <vector>

#include "ui/PageDiff.h"

namespace velmarin::ui::pagediff {

// For each of `after` (children in `to`), the index in `before` (children in `from`) of the child it
// keeps, or -1 for a new one: all in place when every pair agrees in kind, tag, identity and form
// control; else those with the same identity first, then those holding the same form control (the
// stacks around a field carry no identity of their own); the rest, in order, with an old child of the
// same tag.
std::vector<std::int64_t> matchChildren(const PageTree& from, const PageTree& to, const std::vector<std::uint32_t>& before,
                                        const std::vector<std::uint32_t>& after);

}  // namespace velmarin::ui::pagediff
