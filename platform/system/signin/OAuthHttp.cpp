/*
 * Sends the flow's outgoing requests through one libcurl routine: a posted form when a body is
 * given, a plain fetch otherwise, each with a JSON Accept header, a time limit and a cap on the
 * answer's size. Only transport failures become errors; any HTTP status comes back as an answer
 * for the caller to judge.
 */
#include "system/signin/OAuthHttp.h"

#include <curl/curl.h>

#include <memory>

#include "system/CappedReply.h"
#include "system/TextEscaping.h"
#include "system/TransferEnding.h"

namespace velmarin::platform::oauth {

namespace {

constexpr std::size_t kMaxBody = 1 << 20;
constexpr long kTimeoutMs = 20000;

Expected<HttpAnswer> perform(const std::string& url, const std::string* form) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) return fail("transport", "libcurl could not start a request");
    char errorText[CURL_ERROR_SIZE] = {};
    CappedReply body(kMaxBody);
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals for its timeouts, as it needs in a program with several
    // threads.
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, kTimeoutMs);
    // Only http and https may be used, whatever scheme the configured endpoint names.
    curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    body.readBy(handle.get());
    endWithTheProgram(handle.get());
    // The list is freed only when this function returns, after the transfer that uses it.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Accept: application/json"), &curl_slist_free_all);
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    if (form) {
        curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
        // libcurl reads the body straight from the caller's string, which lives until
        // curl_easy_perform has returned.
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, form->data());
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
    }
    const CURLcode code = curl_easy_perform(handle.get());
    // Checked before the general failure below, so when the cap was passed its message is the one
    // returned.
    if (body.passedCap(code)) return fail("transport", "the answer is larger than " + std::to_string(kMaxBody) + " bytes");
    if (code != CURLE_OK) return fail("transport", errorText[0] ? errorText : curl_easy_strerror(code));
    HttpAnswer answer;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = body.take();
    return answer;
}

}  // namespace

// Joins name=value pairs with '&' in the order given; an empty list gives an empty string.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string form;
    for (const auto& [name, value] : fields) {
        if (!form.empty()) form += '&';
        form += percentEncode(name) + '=' + percentEncode(value);
    }
    return form;
}

Expected<HttpAnswer> postForm(const std::string& url, const std::string& form) { return perform(url, &form); }

Expected<HttpAnswer> get(const std::string& url) { return perform(url, nullptr); }

}  // namespace velmarin::platform::oauth
