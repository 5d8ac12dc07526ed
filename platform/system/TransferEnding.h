#pragma once
// TransferEnding: ties a libcurl transfer to the program's ending (runtime::programEnding). A transfer
// waiting on a server that stopped answering would otherwise hold its thread, and the program's exit,
// until its timeout (a minute for a sync); once the program is ending, its progress callback (which
// libcurl calls about once a second even while nothing arrives) aborts it with
// CURLE_ABORTED_BY_CALLBACK.
// Thread safety: any thread, one call per handle before it is performed.

#include <curl/curl.h>

namespace velmarin::platform {

void endWithTheProgram(CURL* handle);

}  // namespace velmarin::platform
