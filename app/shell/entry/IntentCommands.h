#pragma once
// The application's intents from the command line, as the system's shortcuts would run them:
//   velmarin intent NAME key=value…     runs one intent (its dialog and value printed, its link opened)
//   velmarin intent --phrase "PHRASE"   runs the shortcut one of whose phrases is PHRASE (NFC, exact)
//   velmarin shortcuts                  lists the shortcuts: short title, symbol, intent, phrases
// An unknown intent or phrase, or parameters an intent does not take, exit with status 2.
// Thread safety: runs on the calling thread.

#include <ostream>
#include <string>
#include <vector>

#include "system/intents/IntentCommand.h"

namespace velmarin {

// `arguments` are the words after "intent".
int runVelmarinIntent(const std::vector<std::string>& arguments, const intents::IntentCommandIO& io);
void listShortcuts(std::ostream& out);

}  // namespace velmarin
