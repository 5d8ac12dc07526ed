#pragma once
// CappedReply: the body of an HTTP reply that libcurl reads, kept up to a cap. Every reply the program
// reads over HTTP goes through one (the study server's, files fetched by address, a sign-in's token
// exchange and keys), each with the cap its kind of reply needs, so a server that answers without end
// or declares gigabytes costs the program at most that cap. The cap counts the bytes as libcurl hands
// them over, after any decompression, so a small compressed reply that unpacks past it is refused too;
// a declared length past it is refused before the body is read. Past the cap the transfer is aborted
// and nothing of the body is kept.
// Thread safety: a value, used by the thread that performs its transfer.

#include <cstddef>
#include <string>

#include <curl/curl.h>

namespace velmarin::platform {

class CappedReply {
public:
    explicit CappedReply(std::size_t cap) : cap_(cap) {}
    CappedReply(const CappedReply&) = delete;
    CappedReply& operator=(const CappedReply&) = delete;

    // Makes `handle` write its body here. Before the transfer is performed; this object outlives it.
    void readBy(CURL* handle);

    std::size_t cap() const { return cap_; }
    // Whether the transfer that ended with `code` was cut for passing the cap.
    bool passedCap(CURLcode code) const { return passed_ || code == CURLE_FILESIZE_EXCEEDED; }
    // The body, once the transfer has ended whole.
    std::string take() { return std::move(bytes_); }

private:
    static std::size_t append(char* data, std::size_t size, std::size_t count, void* target);

    // Constant after construction.
    std::size_t cap_;

    std::string bytes_;
    bool passed_ = false;
};

}  // namespace velmarin::platform
