/*
 * Installs a libcurl progress callback whose nonzero return aborts the transfer once
 * runtime::programEnding() reports cancelled.
 */
#include "system/TransferEnding.h"

#include "runtime/ProgramEnding.h"

namespace velmarin::platform {

namespace {

int abortWhenEnding(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return runtime::programEnding().isCancelled() ? 1 : 0;
}

}  // namespace

void endWithTheProgram(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, abortWhenEnding);
    // libcurl calls the progress callback only while NOPROGRESS is off.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

}  // namespace velmarin::platform
