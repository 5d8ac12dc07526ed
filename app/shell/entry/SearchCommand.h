#pragma once
// SearchCommand: `velmarin search TEXT`, the desktop's way into the searchable index the application
// keeps (FileSearchIndex): prints each item whose title, description or a keyword holds TEXT, case
// and accents aside (SearchText.h), one line each: "<identifier>\t<title>\t<description>", in index
// order. Answers the exit status: 0 with at least one item, 1 with none or an unreadable index (said on
// `err`), 2 for an empty text.
// findSearchItem answers whether the index holds an item with that identifier (`--open` checks it).
// The index is read as every store reads its file (StoreFileLoader): a damaged one is set aside
// (logged, kept for a look) and read as empty, with a line on `err` saying so; the application starts
// a new one. Texts repeated in a message are cut to a readable length.
// Thread safety: any thread.

#include <filesystem>
#include <iosfwd>
#include <string>

#include "system/Error.h"

namespace velmarin {

int runSearch(const std::filesystem::path& indexFile, const std::string& text, std::ostream& out, std::ostream& err);
Expected<bool> findSearchItem(const std::filesystem::path& indexFile, const std::string& identifier, std::ostream& err);

}  // namespace velmarin
