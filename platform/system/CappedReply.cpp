#include "system/CappedReply.h"

namespace velmarin::platform {

void CappedReply::readBy(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap_));
}

std::size_t CappedReply::append(char* data, std::size_t size, std::size_t count, void* target) {
    auto* reply = static_cast<CappedReply*>(target);
    const std::size_t length = size * count;
    if (length > reply->cap_ - reply->bytes_.size()) {
        // Answering fewer bytes than given makes libcurl abort the transfer (CURLE_WRITE_ERROR); what
        // was kept goes at once rather than with the handle.
        reply->passed_ = true;
        std::string().swap(reply->bytes_);
        return 0;
    }
    reply->bytes_.append(data, length);
    return length;
}

}  // namespace velmarin::platform
