#pragma once
// TextBounds: how long a text a request body may carry before the server refuses it (400) rather than
// store or answer it. A name, a level, a device, a log id or an item key is a short identifier (1024
// bytes); a password at most 1 KiB and an avatar address 2 KiB; any other text (an e-mail, which
// its own check reads, too) at most 256 KiB (a passage to annotate has its own, smaller cap). Texts
// are looked for at every depth of the body.
// Thread safety: pure functions.

#include <optional>
#include <string>

#include "api/WireCoding.h"

namespace velmarin::studyserver {

// The key of the first text past its bound, or none when every text is within.
std::optional<std::string> overlongText(const Json& body);

}  // namespace velmarin::studyserver
