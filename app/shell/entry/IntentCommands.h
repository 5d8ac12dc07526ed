#pragma once
// The application's intents from the command line, as the system's shortcuts would run them:
//   velmarin intent NAME key=value…     runs one intent (its dialog and value printed, its link opened)
//   velmarin intent --phrase "PHRASE"   runs the shortcut one of whose phrases is PHRASE (NFC, exact)
//   velmarin shortcuts                  lists the shortcuts: short title, symbol, intent, phrases
// An unknown intent or phrase, or parameters an intent does not take, exit with status 2.
// Run without a terminal (the desktop entry's actions), an intent's answer is also shown by the
// desktop's notification service (desktopAnnouncer); an intent that opens Velmarin shows it instead.
// Thread safety: runs on the calling thread.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "system/intents/IntentCommand.h"

namespace velmarin {

// `arguments` are the words after "intent".
int runVelmarinIntent(const std::vector<std::string>& arguments, const intents::IntentCommandIO& io);
void listShortcuts(std::ostream& out);
// Shows an answer as a notification of the desktop's service on the session bus; without one, logged.
std::function<void(const std::string& title, const std::string& text)> desktopAnnouncer();

}  // namespace velmarin
