#pragma once
// IntentCommand: runs one intent from a program's command line, as the system's shortcuts would:
//     PROGRAM intent NAME key=value…
// `arguments` are the words after "intent". Each value is read by its parameter's declared type: an
// integer is decimal digits with an optional sign, within 64 bits; a text is not empty and at most
// kMaxTextBytes long. Anything else (unknown intent, a word without "=", an empty or repeated name,
// an undeclared or missing parameter, a bad value) is refused on `err` with exit status 2, before the
// intent is built, so nothing runs. The intent's dialog and value are printed on `out`, one line
// each, and the dialog of an intent that opens nothing is also handed to `announce` when set (a
// program run without a terminal shows it there); its URL is handed to `openURL`, whose failure is
// reported with exit status 1. Messages are in Vietnamese, with arguments cut to a readable length.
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
    // The intent's title and its dialog, where the learner sees them when nobody reads `out`.
    std::function<void(const std::string& title, const std::string& text)> announce = {};
};

int runIntentCommand(const IntentRegistry& registry, const std::vector<std::string>& arguments, const IntentCommandIO& io);

}  // namespace velmarin::intents
