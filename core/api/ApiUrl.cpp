#include "api/ApiUrl.h"

#include <cctype>
#include <memory>

#include <curl/curl.h>

namespace velmarin {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

UrlHandle parse(const std::string& url) {
    UrlHandle handle(curl_url());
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

constexpr char kHex[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Characters a path segment may carry as they are (RFC 3986 pchar, plus the separator "/").
bool isPathChar(unsigned char c) {
    return isUnreserved(c) || c == '/' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' ||
           c == '*' || c == '+' || c == ',' || c == ';' || c == '=' || c == ':' || c == '@';
}

// Characters a whole URL reference may carry as they are; "%" stays so an encoded path stays encoded.
bool isReferenceChar(unsigned char c) { return isPathChar(c) || c == '?' || c == '#' || c == '%'; }

template <class Keep>
std::string encode(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string percentEncodeQueryComponent(std::string_view text) { return encode(text, isUnreserved); }

std::optional<std::string> endpointUrl(const std::string& base, std::string_view path, const QueryItems& query) {
    UrlHandle url = parse(base);
    if (!url) return std::nullopt;
    std::string joined = part(url.get(), CURLUPART_PATH).value_or("");
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    if (path.empty() || path.front() != '/') joined += '/';
    joined += encode(path, isPathChar);
    if (curl_url_set(url.get(), CURLUPART_PATH, joined.c_str(), 0) != CURLUE_OK) return std::nullopt;

    std::string queryText;
    for (const QueryItem& item : query) {
        if (!queryText.empty()) queryText += '&';
        queryText += percentEncodeQueryComponent(item.name) + "=" + percentEncodeQueryComponent(item.value);
    }
    if (curl_url_set(url.get(), CURLUPART_QUERY, query.empty() ? nullptr : queryText.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return part(url.get(), CURLUPART_URL);
}

std::optional<std::string> serverRootOf(const std::string& base) {
    UrlHandle url = parse(base);
    if (!url) return std::nullopt;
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
    if (path.substr(0, 4) == "http") {
        if (!parse(std::string(path))) return std::nullopt;
        return std::string(path);
    }
    UrlHandle url = parse(serverRoot);
    if (!url) return std::nullopt;
    std::string reference = encode(path, isReferenceChar);
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return part(url.get(), CURLUPART_URL);
}

}  // namespace velmarin
