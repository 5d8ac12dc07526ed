/*
 * Maps libcurl failure codes onto a few Vietnamese sentences grouped by what the learner can do
 * about them, and logs each failure with its number and libcurl's own text before returning the
 * transport error shown to the learner.
 */
#include "api/TransportError.h"

#include "system/Log.h"

namespace velmarin {

std::string transportText(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return "Không kết nối được máy chủ. Hãy kiểm tra mạng hoặc thử lại sau.";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Không tìm thấy máy chủ. Hãy kiểm tra kết nối mạng.";
        case CURLE_OPERATION_TIMEDOUT:
            return "Máy chủ không trả lời kịp. Hãy thử lại sau.";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return "Không lập được kết nối an toàn với máy chủ.";
        // A transfer that started but broke off in either direction, or ended with fewer bytes
        // than announced.
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return "Kết nối bị ngắt giữa chừng. Hãy thử lại.";
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return "Địa chỉ máy chủ không hợp lệ.";
        // Any code not listed above, including codes from newer libcurl releases, gets the general
        // sentence.
        default:
            return "Không liên lạc được với máy chủ. Hãy thử lại sau.";
    }
}

APIError transportFailure(CURLcode code, const char* detail) {
    std::string line = "transfer failed (" + std::to_string(static_cast<int>(code)) + "): ";
    // libcurl's error buffer is preferred; an empty one, as when the transfer failed before
    // writing to it, falls back to the library's fixed text for the code.
    line += (detail && *detail) ? detail : curl_easy_strerror(code);
    platform::Log::info("api", line);
    // Only the Vietnamese sentence reaches the error; the code number and English detail stay in
    // the log.
    return APIError::transport(transportText(code));
}

}  // namespace velmarin
