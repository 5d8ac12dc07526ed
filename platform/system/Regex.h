#pragma once
// Regex: Unicode regular expressions on ICU, matched over code points (not bytes), so a class such as
// [あかさ] holds three characters and \s is every Unicode white space (tabs, line breaks, the
// ideographic space, …). Patterns follow ICU's syntax with no options and no locale.
// Text that is not well-formed UTF-8 is read with U+FFFD in place of each broken sequence, and a
// replacement writes that character back. A match ICU cannot finish (no memory, its backtracking
// limits) counts as no match, leaves the text as it was and is logged.
// Thread safety: a compiled Regex is immutable and may be shared; every call makes its own matcher.

#include <memory>
#include <string>
#include <string_view>

#include "system/Error.h"

namespace velmarin::platform {

class Regex {
public:
    // A pattern that does not compile answers Error{"regex", …} naming ICU's reason and the offset.
    static Expected<Regex> compile(std::string_view pattern);

    // True when the pattern matches anywhere in `text`.
    bool search(std::string_view text) const;
    // `text` with every match removed.
    std::string removeAll(std::string_view text) const;

private:
    struct Compiled;
    explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

    // Constant after construction.
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace velmarin::platform
