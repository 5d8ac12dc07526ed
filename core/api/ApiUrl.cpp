/*
 * Builds and resolves study-server URLs with libcurl's URL API. parse and part wrap handle and
 * string ownership, and part also upper-cases percent escapes. endpointUrl appends an encoded path
 * to the base path and replaces the query. serverRootOf strips the path and query, and
 * resolveImageUrl passes full http URLs through while resolving others against the root. Each
 * function answers nullopt when libcurl rejects a step.
 */
#include "api/ApiUrl.h"

#include <cctype>
#include <memory>

#include <curl/curl.h>

#include "system/TextEscaping.h"

namespace velmarin {

namespace {

// The deleter frees the handle on every early return.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Freed on destruction, including when curl_url_get left the pointer null.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

UrlHandle parse(const std::string& url) {
    UrlHandle handle(curl_url());
    // A failure to create the handle or to parse the URL both give an empty handle, which callers
    // treat as an unusable URL.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return nullptr;
    return handle;
}

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    CurlText out;
    if (curl_url_get(url, which, &out.text, 0) != CURLUE_OK || !out.text) return std::nullopt;
    std::string text(out.text);
    // libcurl writes percent escapes in lower case; the normal form (RFC 3986) is upper case.
    for (std::size_t i = text.find('%'); i != std::string::npos && i + 2 < text.size(); i = text.find('%', i + 1)) {
        text[i + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        text[i + 2] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
    }
    return text;
}

// Characters a path segment may carry as they are (RFC 3986 pchar, plus the separator "/").
constexpr std::string_view kPathMarks = "-._~/!$&'()*+,;=:@";
// Characters a whole URL reference may carry as they are; "%" stays so an encoded path stays encoded.
constexpr std::string_view kReferenceMarks = "-._~/!$&'()*+,;=:@?#%";

}  // namespace

std::optional<std::string> endpointUrl(const std::string& base, std::string_view path, const QueryItems& query) {
    UrlHandle url = parse(base);
    if (!url) return std::nullopt;
    std::string joined = part(url.get(), CURLUPART_PATH).value_or("");
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    if (path.empty() || path.front() != '/') joined += '/';
    joined += platform::percentEncode(path, kPathMarks);
    if (curl_url_set(url.get(), CURLUPART_PATH, joined.c_str(), 0) != CURLUE_OK) return std::nullopt;

    std::string queryText;
    for (const QueryItem& item : query) {
        if (!queryText.empty()) queryText += '&';
        // Names and values use percentEncode's default set, so an '&' or '=' inside them cannot
        // split a pair.
        queryText += platform::percentEncode(item.name) + "=" + platform::percentEncode(item.value);
    }
    // An empty query clears any query the base carried instead of leaving a bare "?".
    if (curl_url_set(url.get(), CURLUPART_QUERY, query.empty() ? nullptr : queryText.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return part(url.get(), CURLUPART_URL);
}

std::optional<std::string> serverRootOf(const std::string& base) {
    UrlHandle url = parse(base);
    if (!url) return std::nullopt;
    // With the path emptied and the query cleared, only the scheme, host and port remain.
    if (curl_url_set(url.get(), CURLUPART_PATH, "", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK)
        return std::nullopt;
    auto root = part(url.get(), CURLUPART_URL);
    // libcurl spells an empty path "/"; the root is written without it, as the bare origin.
    if (root && root->size() > 1 && root->back() == '/') root->pop_back();
    return root;
}

std::optional<std::string> resolveImageUrl(const std::string& serverRoot, std::string_view path) {
    if (path.empty()) return std::nullopt;
    // A path starting with "http" is taken as a full URL and returned unchanged once it parses.
    if (path.substr(0, 4) == "http") {
        if (!parse(std::string(path))) return std::nullopt;
        return std::string(path);
    }
    UrlHandle url = parse(serverRoot);
    if (!url) return std::nullopt;
    // '?' and '#' are kept so a query or fragment survives, and '%' so an already encoded path
    // stays encoded.
    std::string reference = platform::percentEncode(path, kReferenceMarks);
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return part(url.get(), CURLUPART_URL);
}

}  // namespace velmarin
