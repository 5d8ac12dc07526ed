#pragma once
// RequestFraming: where one HTTP/1.1 request ends in the bytes read so far, found as they arrive: its
// head (up to the empty line), then its body by its length or by its chunks. Sizes are counted while
// the bytes come in, so a head or a body past its cap is known as soon as the cap is passed, whatever
// the framing, and nothing past the cap need be read.
// Chunks carry more than their data: size lines with extensions, line ends and trailer lines. All of it
// is counted against one budget, the head's cap and the body's together, so a request whose framing
// grows without its data growing (kilobyte size lines for one-byte chunks, endless trailers) is
// refused 413 like a body past its cap; the body's data alone still has its own cap.
// Framing the HTTP library could read differently is refused (400): a length and chunks together, two
// lengths, a transfer coding other than "chunked", a chunk size that is not hexadecimal, two Host
// headers; and so is a header line the library would read otherwise than meant or refuse while keeping
// the connection: one without its CRLF or its colon, a name that is not a token, a value with a control
// byte (a NUL, a bare CR), a folded line, a line past the library's 8 KiB. A trailer after the last
// chunk is held to the same rules, and may not name Content-Length, Transfer-Encoding or Host; its
// empty line must end in CRLF. A refusal closes the connection.
// The library refuses every trailer while keeping the connection, so well-formed trailer lines are
// read past and taken out of the buffer: the request handed on ends with its last chunk.
// A head that asks "Expect: 100-continue" has that line taken out of the buffer (the reading stage
// answers it), so the request handed on is the one the client would have sent without it.
// The body's cap may depend on the head (a route that takes files): `capOf`, when given, is asked once
// with the whole head (request line and headers) and answers the cap for this request's body.
// Thread safety: a value, used by one thread at a time.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin::platform {

class RequestFraming {
public:
    enum class State { incomplete, complete, bad, headTooLarge, bodyTooLarge };

    using BodyCap = std::function<std::size_t(std::string_view head)>;

    RequestFraming(std::size_t maxHead, std::size_t maxBody, BodyCap capOf = {})
        : maxHead_(maxHead), maxBody_(maxBody), capOf_(std::move(capOf)) {}

    // Looks further into `buffer` (the bytes from this request's first one on, grown since the last call;
    // the Expect line and trailer lines may be erased from it). Once complete, end() is the request's
    // length in it.
    State scan(std::string& buffer);

    std::size_t end() const { return position_; }
    // Once the head has been read: its length (request line and headers, with the empty line), and the
    // body's declared length (none when it comes in chunks).
    bool headRead() const { return phase_ != Phase::head; }
    std::size_t headLength() const { return headLength_; }
    std::optional<std::size_t> declaredBody() const { return chunked_ ? std::nullopt : std::optional<std::size_t>(declared_); }
    // Whether the head asked to be told to send its body, and the body has not begun to arrive.
    bool wantsContinue() const { return wantsContinue_; }
    void continueSent() { wantsContinue_ = false; }

private:
    enum class Phase { head, fixed, chunkSize, chunkData, chunkEnd, trailer };

    State readHead(std::string& buffer);
    State fail(State state) { return state_ = state; }
    // Every byte of the request, from its request line to its last trailer.
    std::size_t budget() const { return maxHead_ + maxBody_; }

    // Constant after construction.
    std::size_t maxHead_;
    std::size_t maxBody_;  // this request's, once its head is read
    BodyCap capOf_;

    Phase phase_ = Phase::head;
    State state_ = State::incomplete;
    std::size_t headLine_ = 0;  // the first line of the head not yet looked at
    std::size_t position_ = 0;  // scanned up to here
    std::size_t left_ = 0;      // of the fixed body or the current chunk
    std::size_t trailerStart_ = 0;  // past the last chunk's size line, once it has been read
    std::size_t body_ = 0;      // body bytes announced so far
    bool wantsContinue_ = false;
    std::size_t headLength_ = 0;
    std::size_t declared_ = 0;
    bool chunked_ = false;
};

}  // namespace velmarin::platform
