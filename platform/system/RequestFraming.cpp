#include "system/RequestFraming.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velmarin::platform {

namespace {

// The longest line of a chunk's size (with its extensions) or of a trailer.
constexpr std::size_t kMaxChunkLine = 1024;

// The longest header line, its line end included: the HTTP library's own limit. Past it the library
// answers 400 and would keep the connection open.
constexpr std::size_t kMaxHeaderLine = 8192;

bool tokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A header line the library reads as it was meant: "name:value" and its CRLF, the name a token, the value
// free of control bytes (tabs aside). The library skips a line without its CR, keeps a NUL or a bare CR
// in a value, and reads a folded line (the obsolete continuation that opens with a space or a tab) as a
// header of its own.
bool wellFormedHeader(std::string_view line) {
    if (line.size() + 1 > kMaxHeaderLine || line.empty() || line.back() != '\r') return false;
    line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    if (!std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), tokenChar)) return false;
    return std::none_of(line.begin() + static_cast<std::ptrdiff_t>(colon) + 1, line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

// A request line the library reads as it was meant: "METHOD target HTTP/1.x" and its CRLF, one space
// apart, a method it knows, a target free of control bytes and spaces, within its 8 KiB. Any other it
// refuses while keeping the connection (or, with two spaces, reads another target), and would then
// read the head and body that follow as a request of their own.
bool wellFormedRequestLine(std::string_view line) {
    if (line.size() + 1 > kMaxHeaderLine || line.empty() || line.back() != '\r') return false;
    line.remove_suffix(1);
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    if (first == std::string_view::npos || first == last) return false;
    constexpr std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
    if (std::find(std::begin(kMethods), std::end(kMethods), line.substr(0, first)) == std::end(kMethods)) return false;
    const std::string_view version = line.substr(last + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
    const std::string_view target = line.substr(first + 1, last - first - 1);
    return !target.empty() && std::none_of(target.begin(), target.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A trailer line that is a well-formed header line and names no field that frames or routes the
// request: a reader that merges trailers into the head (a proxy in front of us) would otherwise see
// another request than the one read here.
bool wellFormedTrailer(std::string_view line) {
    if (!wellFormedHeader(line)) return false;
    const std::string_view name = line.substr(0, line.find(':'));
    return !sameName(name, "Content-Length") && !sameName(name, "Transfer-Encoding") && !sameName(name, "Host");
}

std::optional<std::size_t> number(std::string_view digits, int base) {
    if (digits.empty() || digits.size() > 15) return std::nullopt;
    std::size_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<std::size_t>(base) + static_cast<std::size_t>(digit);
    }
    return value;
}

}  // namespace

RequestFraming::State RequestFraming::readHead(std::string& buffer) {
    // The head is whole once an empty line follows the request line. Lines already looked at are not
    // looked at again: a head sent a byte at a time costs its length, not its length squared.
    std::size_t lineStart = headLine_;
    std::size_t headEnd = std::string::npos;
    for (std::size_t newline = buffer.find('\n', lineStart); newline != std::string::npos;
         newline = buffer.find('\n', lineStart)) {
        const std::string_view line(buffer.data() + lineStart, newline - lineStart);
        const bool requestLine = lineStart == 0;
        if (requestLine && !wellFormedRequestLine(line)) return fail(State::bad);
        lineStart = newline + 1;
        if (lineStart > maxHead_) return fail(State::headTooLarge);
        if (!requestLine && (line.empty() || line == "\r")) {
            headEnd = lineStart;
            break;
        }
    }
    headLine_ = lineStart;
    if (headEnd == std::string::npos) {
        if (buffer.size() > maxHead_) return fail(State::headTooLarge);
        return State::incomplete;
    }

    std::optional<std::size_t> length;
    bool chunked = false, coded = false, host = false;
    std::size_t at = buffer.find('\n') + 1;  // past the request line
    while (at < headEnd) {
        const std::size_t newline = buffer.find('\n', at);
        const std::string_view line(buffer.data() + at, newline - at);
        if (line.empty() || line == "\r") break;  // the empty line that ends the head
        if (!wellFormedHeader(line)) return fail(State::bad);
        const std::size_t colon = line.find(':');
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameName(name, "Content-Length")) {
            auto given = number(value, 10);
            if (!given || length) return fail(State::bad);
            length = given;
        } else if (sameName(name, "Host")) {
            // Two names for one request: a check of the first and a route reading the second could differ.
            if (host) return fail(State::bad);
            host = true;
        } else if (sameName(name, "Transfer-Encoding")) {
            if (coded || !sameName(value, "chunked")) return fail(State::bad);
            coded = chunked = true;
        } else if (sameName(name, "Expect") && sameName(value, "100-continue")) {
            buffer.erase(at, newline + 1 - at);
            headEnd -= newline + 1 - at;
            wantsContinue_ = true;
            continue;
        }
        at = newline + 1;
    }
    if (chunked && length) return fail(State::bad);
    if (capOf_) maxBody_ = capOf_(std::string_view(buffer.data(), headEnd));
    position_ = headLength_ = headEnd;
    chunked_ = chunked;
    declared_ = length.value_or(0);
    if (chunked) {
        phase_ = Phase::chunkSize;
    } else {
        left_ = length.value_or(0);
        if (left_ > maxBody_) return fail(State::bodyTooLarge);
        phase_ = Phase::fixed;
    }
    if (!chunked && left_ == 0) wantsContinue_ = false;
    return State::incomplete;
}

RequestFraming::State RequestFraming::scan(std::string& buffer) {
    if (state_ != State::incomplete) return state_;
    if (phase_ == Phase::head) {
        if (State state = readHead(buffer); state != State::incomplete || phase_ == Phase::head) return state;
    }
    if (buffer.size() > position_) wantsContinue_ = false;  // the body is coming anyway
    for (;;) {
        switch (phase_) {
            case Phase::head:
                return state_;
            case Phase::fixed: {
                const std::size_t taken = std::min(left_, buffer.size() - position_);
                position_ += taken;
                left_ -= taken;
                if (left_ > 0) return State::incomplete;
                return state_ = State::complete;
            }
            case Phase::chunkSize:
            case Phase::trailer: {
                const std::size_t newline = buffer.find('\n', position_);
                if (newline == std::string::npos) {
                    if (buffer.size() - position_ > kMaxChunkLine) return fail(State::bad);
                    if (buffer.size() > budget()) return fail(State::bodyTooLarge);
                    return State::incomplete;
                }
                if (newline - position_ > kMaxChunkLine) return fail(State::bad);
                const std::size_t lineStart = position_;
                std::string_view line(buffer.data() + position_, newline - position_);
                position_ = newline + 1;
                if (position_ > budget()) return fail(State::bodyTooLarge);
                if (phase_ == Phase::trailer) {
                    if (line != "\r") {
                        if (!wellFormedTrailer(line)) return fail(State::bad);
                        continue;
                    }
                    // The library refuses any trailer, keeping the connection, and nothing here reads
                    // one: the lines are read past and taken out, so the request handed on ends with
                    // its last chunk and the empty line.
                    buffer.erase(trailerStart_, lineStart - trailerStart_);
                    position_ -= lineStart - trailerStart_;
                    return state_ = State::complete;
                }
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                auto size = number(line.substr(0, line.find(';')), 16);
                if (!size) return fail(State::bad);
                if (*size > maxBody_ - std::min(body_, maxBody_)) return fail(State::bodyTooLarge);
                body_ += *size;
                left_ = *size;
                phase_ = *size == 0 ? Phase::trailer : Phase::chunkData;
                trailerStart_ = position_;
                continue;
            }
            case Phase::chunkData: {
                const std::size_t taken = std::min(left_, buffer.size() - position_);
                position_ += taken;
                left_ -= taken;
                if (left_ > 0) return State::incomplete;
                phase_ = Phase::chunkEnd;
                continue;
            }
            case Phase::chunkEnd: {
                if (buffer.size() - position_ < 2) return State::incomplete;
                if (buffer.compare(position_, 2, "\r\n") != 0) return fail(State::bad);
                position_ += 2;
                if (position_ > budget()) return fail(State::bodyTooLarge);
                phase_ = Phase::chunkSize;
                continue;
            }
        }
    }
}

}  // namespace velmarin::platform
