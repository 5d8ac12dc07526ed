#pragma once
// transportFailure: the error of a transfer that libcurl could not complete, in the learner's
// language. The library's own words (English, with addresses and ports) go to the log only: a learner
// can act on "the server does not answer", not on "Couldn't connect to server".
// Thread safety: a pure function (the log is thread-safe).

#include <string>

#include <curl/curl.h>

#include "api/APIError.h"

namespace velmarin {

// The Vietnamese sentence for `code`; every code has one (a general one for the rare kinds).
std::string transportText(CURLcode code);

// Logs `code` with the library's `detail` (may be empty) and answers the transport error shown.
APIError transportFailure(CURLcode code, const char* detail);

}  // namespace velmarin
