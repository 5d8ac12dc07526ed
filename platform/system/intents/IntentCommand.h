#pragma once
// IntentCommand: runs one intent from a program's command line, as the system's shortcuts would:
//     PROGRAM intent NAME key=value…
// `arguments` are the words after "intent". Each value is read by its parameter's declared type: an
// integer is decimal digits with an optional sign, within 64 bits; a text is not empty and at most
// kMaxTextBytes long. Anything else (unknown intent, a word without "=", an empty or repeated name,
// an undeclared or missing parameter, a bad value) is refused on `err` with exit status 2, before the
// intent is built, so nothing runs. The intent's dialog and value are printed on `out`, one line
// each; its URL is handed to `openURL`, whose failure is reported with exit status 1.
// Thread safety: runs perform() on the calling thread.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "system/intents/IntentRegistry.h"
#include "system/Error.h"

namespace velmarin::intents {

inline constexpr std::size_t kMaxTextBytes = 4096;

struct IntentCommandIO {
    std::ostream& out;
    std::ostream& err;
    std::function<Expected<void>(const std::string& url)> openURL;
};

int runIntentCommand(const IntentRegistry& registry, const std::vector<std::string>& arguments, const IntentCommandIO& io);

}  // namespace velmarin::intents
