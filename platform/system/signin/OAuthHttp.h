#pragma once
// OAuthHttp: the two requests of a sign-in flow that leave the machine, over libcurl: a form posted to
// the token endpoint and a JSON document fetched (the provider's keys). Bodies are capped at 1 MiB
// (CappedReply) and each request at 20 s; redirects are not followed (an endpoint is an exact
// address). formEncode percent-encodes each name and value (everything but RFC 3986's unreserved
// characters).
// Thread safety: any thread; blocks (call it off the main actor).

#include <string>
#include <utility>
#include <vector>

#include "system/Error.h"

namespace velmarin::platform::oauth {

struct HttpAnswer {
    long status = 0;
    std::string body;
};

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);
// A transport failure is an error ("transport"); any HTTP status is an answer.
Expected<HttpAnswer> postForm(const std::string& url, const std::string& form);
Expected<HttpAnswer> get(const std::string& url);

}  // namespace velmarin::platform::oauth
