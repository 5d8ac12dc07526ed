#pragma once
// vlMarkdown: short learner-facing texts (mnemonics, usage notes) written with inline markdown, turned
// into styled spans: *emphasis* or _emphasis_, **strong** or __strong__, `code`, ~~strikethrough~~
// and [links](https://…). Nothing else is markup: headings, list markers, block quotes and raw HTML
// stay as the characters they are, and every space and line break is kept. A delimiter without its
// partner (an unbalanced ** say) is plain text, so no input is ever rejected or lost. Links carry
// only http and https addresses; a link to anything else (a script, a relative path) keeps its
// words as plain text. The spans hold text only; the page escapes every one of them.
// Pure and stateless: any thread.

#include <string_view>
#include <vector>

#include "ui/View.h"

namespace velmarin {

// Adjacent characters of the same style share one span; an empty text gives no span.
std::vector<ui::TextSpan> vlMarkdown(std::string_view text);

}  // namespace velmarin
