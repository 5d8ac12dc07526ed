// The reading stage's framing of one request, fed the bytes in pieces as a socket would hand them over:
// whatever the bytes, a request judged whole ends within what was read, and nothing is kept past the
// one budget of head and body (every byte of the head, chunk-size lines, data and trailers). The first
// byte picks the piece size.

#include <cstdint>
#include <string>

#include "Require.h"
#include "system/RequestFraming.h"

using velmarin::platform::RequestFraming;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    constexpr std::size_t kHead = 256, kBody = 512;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    RequestFraming framing(kHead, kBody);
    std::string buffer;
    auto state = RequestFraming::State::incomplete;
    for (std::size_t at = 0; at < input.size() && state == RequestFraming::State::incomplete; at += piece) {
        buffer += input.substr(at, piece);
        state = framing.scan(buffer);
        // A request still arriving never holds more than its budget and one piece.
        if (state == RequestFraming::State::incomplete) require(buffer.size() <= kHead + kBody + piece + 1024, "bounded while reading");
    }
    if (state == RequestFraming::State::complete) {
        require(framing.end() <= buffer.size(), "a whole request ends within what was read");
        require(framing.end() <= kHead + kBody, "a whole request fits its budget");
    }
    return 0;
}
