#include "ffi/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "system/Utf8.h"

namespace velmarin::native {
namespace {

constexpr size_t kFirstCapacity = 256;
// Numbers are laid out with a point while it falls within this many digits of the first one, and
// in exponent form from this many zeros after the point on.
constexpr int kMostPointDigits = 15;
constexpr int kMostLeadingZeros = 4;

constexpr const char* kErrorPrefix = "[json.exception.type_error.316] ";

std::string hex_byte(unsigned char byte) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

InvalidUtf8 invalid_byte(size_t index, unsigned char byte) {
    return InvalidUtf8(std::string(kErrorPrefix) + "invalid UTF-8 byte at index " + std::to_string(index) +
                       ": 0x" + hex_byte(byte));
}

InvalidUtf8 incomplete(unsigned char last_byte) {
    return InvalidUtf8(std::string(kErrorPrefix) + "incomplete UTF-8 string; last byte: 0x" + hex_byte(last_byte));
}

// The byte count of the character that starts with `bytes[at]` (not ASCII); throws at the first
// byte that cannot continue it, in the decoder's words.
size_t character_length(std::string_view text, size_t at) {
    const platform::Utf8Sequence sequence = platform::readUtf8(text, at);
    if (sequence.wellFormed()) return sequence.length;
    const size_t broken = at + sequence.brokenAt;
    if (broken >= text.size()) throw incomplete(static_cast<unsigned char>(text.back()));
    throw invalid_byte(broken, static_cast<unsigned char>(text[broken]));
}

}  // namespace

JsonWriter::JsonWriter() { grow(kFirstCapacity); }

JsonWriter::JsonWriter(JsonWriter&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      after_value_(std::exchange(other.after_value_, false)) {}

JsonWriter& JsonWriter::operator=(JsonWriter&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        after_value_ = std::exchange(other.after_value_, false);
    }
    return *this;
}

JsonWriter::~JsonWriter() { std::free(data_); }

void JsonWriter::grow(size_t count) {
    size_t capacity = capacity_ ? capacity_ : kFirstCapacity;
    while (capacity - size_ < count) capacity *= 2;
    // One byte more than the capacity: room for the NUL that release() adds.
    auto* grown = static_cast<char*>(std::realloc(data_, capacity + 1));
    if (!grown) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    separate();
    reserve_more(text.size() + 2);
    data_[size_++] = '"';
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t copied = 0;  // bytes before this index are written
    size_t at = 0;
    while (at < size) {
        const unsigned char byte = bytes[at];
        if (byte >= 0x80) {
            // Kana and kanji first: a three-byte character that needs none of the narrower checks.
            if (byte >= 0xE1 && byte <= 0xEC && at + 2 < size && (bytes[at + 1] & 0xC0) == 0x80 &&
                (bytes[at + 2] & 0xC0) == 0x80) {
                at += 3;
                continue;
            }
            at += character_length(text, at);
            continue;
        }
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            ++at;
            continue;
        }
        put(text.data() + copied, at - copied);
        switch (byte) {
            case '"': put("\\\"", 2); break;
            case '\\': put("\\\\", 2); break;
            case '\b': put("\\b", 2); break;
            case '\t': put("\\t", 2); break;
            case '\n': put("\\n", 2); break;
            case '\f': put("\\f", 2); break;
            case '\r': put("\\r", 2); break;
            default: {
                constexpr const char* kDigits = "0123456789abcdef";
                const char escape[6] = {'\\', 'u', '0', '0', kDigits[byte >> 4], kDigits[byte & 0xF]};
                put(escape, sizeof escape);
            }
        }
        copied = ++at;
    }
    put(text.data() + copied, size - copied);
    put('"');
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::integer(int64_t value) {
    separate();
    reserve_more(24);
    size_ = size_t(std::to_chars(data_ + size_, data_ + capacity_, value).ptr - data_);
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::unsigned_integer(uint64_t value) {
    separate();
    reserve_more(24);
    size_ = size_t(std::to_chars(data_ + size_, data_ + capacity_, value).ptr - data_);
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    if (!std::isfinite(value)) return null();
    separate();
    if (value == 0) {
        if (std::signbit(value)) put("-0.0", 4); else put("0.0", 3);
    } else if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
        // A whole number (the answers' times): its digits are the integer's own.
        reserve_more(26);
        size_ = size_t(std::to_chars(data_ + size_, data_ + capacity_, int64_t(value)).ptr - data_);
        put(".0", 2);
    } else {
        // Scientific: the plain form would print a large whole number's every digit.
        char text[64];
        lay_out_shortest(text, std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr);
    }
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::single(float value) {
    if (!std::isfinite(value)) return null();
    separate();
    if (value == 0) {
        if (std::signbit(value)) put("-0.0", 4); else put("0.0", 3);
    } else {
        // The plain form, as answers always had it: a whole float of up to 13 digits keeps its
        // exact digits (134217776.0 rather than 134217780.0). Without an exponent it is already
        // laid out the answers' way, save the ".0" of a whole number.
        constexpr size_t kLongest = 32;
        reserve_more(kLongest + 2);
        char* first = data_ + size_;
        char* last = std::to_chars(first, first + kLongest, value).ptr;
        const auto length = size_t(last - first);
        if (std::memchr(first, 'e', length)) {
            char text[kLongest];
            std::memcpy(text, first, length);
            lay_out_shortest(text, text + length);
        } else {
            size_ += length;
            if (!std::memchr(first, '.', length)) put(".0", 2);
        }
    }
    after_value_ = true;
    return *this;
}

// `first..last` is std::to_chars's shortest text of a value that is not zero, fixed ("0.212",
// "36500") or scientific ("1e-05"); its digits are laid out again the answers' way.
void JsonWriter::lay_out_shortest(const char* first, const char* last) {
    if (*first == '-') {
        put('-');
        ++first;
    }
    char digits[64];
    int count = 0;
    int point = -1;
    const char* at = first;
    for (; at != last && *at != 'e'; ++at) {
        if (*at == '.') point = count; else digits[count++] = *at;
    }
    if (point < 0) point = count;
    int exponent = 0;
    if (at != last) {
        ++at;
        if (*at == '+') ++at;  // from_chars reads a minus sign only
        std::from_chars(at, last, exponent);
    }
    // digits[begin..end) without zeros at either end; the value is 0.digits × 10^position.
    int begin = 0;
    while (digits[begin] == '0') ++begin;
    int end = count;
    while (digits[end - 1] == '0') --end;
    const int length = end - begin;
    const int position = point - begin + exponent;
    const char* d = digits + begin;

    reserve_more(size_t(length) + 24);
    char* out = data_ + size_;
    if (length <= position && position <= kMostPointDigits) {
        std::memcpy(out, d, size_t(length));
        out += length;
        std::memset(out, '0', size_t(position - length));
        out += position - length;
        *out++ = '.';
        *out++ = '0';
    } else if (0 < position && position <= kMostPointDigits) {
        std::memcpy(out, d, size_t(position));
        out += position;
        *out++ = '.';
        std::memcpy(out, d + position, size_t(length - position));
        out += length - position;
    } else if (-kMostLeadingZeros < position && position <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', size_t(-position));
        out += -position;
        std::memcpy(out, d, size_t(length));
        out += length;
    } else {
        *out++ = d[0];
        if (length > 1) {
            *out++ = '.';
            std::memcpy(out, d + 1, size_t(length - 1));
            out += length - 1;
        }
        *out++ = 'e';
        int power = position - 1;
        *out++ = power < 0 ? '-' : '+';
        if (power < 0) power = -power;
        if (power >= 100) *out++ = char('0' + power / 100);
        *out++ = char('0' + power / 10 % 10);  // at least two digits
        *out++ = char('0' + power % 10);
    }
    size_ = size_t(out - data_);
}

char* JsonWriter::release() {
    if (!data_) reserve_more(1);
    data_[size_] = '\0';
    size_ = capacity_ = 0;
    after_value_ = false;
    return std::exchange(data_, nullptr);
}

}  // namespace velmarin::native
