#pragma once
// JsonWriter: the one writer of the core's answers. It appends compact JSON straight into one
// buffer, which becomes the C string the caller receives, so an answer is never built as a tree
// and never copied. Spelling (which callers and stored answers rely on):
// - keys in the order written; strings escaped as JSON requires: quote, backslash and control
//   characters (\b \t \n \f \r, else \u00xx), everything else, 0x7F included, as its UTF-8 bytes;
// - integers in decimal; floating-point numbers as the shortest decimal that reads back to the
//   same value of their own width, laid out with a point unless the point would stand more than
//   15 digits after the first one or four zeros would follow it ("8.0", "0.212", "0.0001", "1e-05",
//   "1e+15"), "-0.0" for negative zero, null when not finite.
// Invariants: the caller writes a well-formed sequence (a key before each member of an object);
// the buffer never holds a NUL byte, so it always crosses as a whole C string. Text that is not
// UTF-8 is never written: string() throws InvalidUtf8 and the answer becomes the fallback one.
// Thread safety: none; one writer per answer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmarin::native {

// A string that is not UTF-8. The message names the first byte that cannot continue the text,
// or the last byte of a text that ends inside a character, in the wording answers have always
// carried: "[json.exception.type_error.316] invalid UTF-8 byte at index 3: 0xFF".
class InvalidUtf8 : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonWriter {
public:
    JsonWriter();
    JsonWriter(JsonWriter&& other) noexcept;
    JsonWriter& operator=(JsonWriter&& other) noexcept;
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter();

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // `name` is one of the answers' own keys: plain ASCII that needs no escaping.
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view text);  // throws InvalidUtf8
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    JsonWriter& integer(int64_t value);
    JsonWriter& unsigned_integer(uint64_t value);
    JsonWriter& number(double value);
    JsonWriter& single(float value);  // the shortest decimal of the float, not of its double

    // Room for `count` more bytes at once, so a long answer whose size is known ahead is not
    // copied while it grows.
    void reserve(size_t count) { reserve_more(count); }

    std::string_view text() const { return {data_, size_}; }

    // The finished answer as a NUL-terminated string from malloc, owned by the caller from now on;
    // the writer is left empty. Allocation failure throws std::bad_alloc.
    char* release();

private:
    void separate() {
        if (after_value_) put(',');
    }
    void reserve_more(size_t count) {
        if (capacity_ - size_ < count) grow(count);
    }
    void grow(size_t count);
    void put(char c) {
        reserve_more(1);
        data_[size_++] = c;
    }
    void put(const char* bytes, size_t count) {
        reserve_more(count);
        std::memcpy(data_ + size_, bytes, count);
        size_ += count;
    }
    void lay_out_shortest(const char* first, const char* last);

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool after_value_ = false;  // the next value or key needs a comma first
};

// The structural calls are inline: an answer makes dozens of them per row.

inline JsonWriter& JsonWriter::begin_object() {
    separate();
    put('{');
    after_value_ = false;
    return *this;
}

inline JsonWriter& JsonWriter::end_object() {
    put('}');
    after_value_ = true;
    return *this;
}

inline JsonWriter& JsonWriter::begin_array() {
    separate();
    put('[');
    after_value_ = false;
    return *this;
}

inline JsonWriter& JsonWriter::end_array() {
    put(']');
    after_value_ = true;
    return *this;
}

inline JsonWriter& JsonWriter::key(std::string_view name) {
    reserve_more(name.size() + 4);
    if (after_value_) data_[size_++] = ',';
    data_[size_++] = '"';
    std::memcpy(data_ + size_, name.data(), name.size());
    size_ += name.size();
    data_[size_++] = '"';
    data_[size_++] = ':';
    after_value_ = false;
    return *this;
}

inline JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    if (value) put("true", 4); else put("false", 5);
    after_value_ = true;
    return *this;
}

inline JsonWriter& JsonWriter::null() {
    separate();
    put("null", 4);
    after_value_ = true;
    return *this;
}

}  // namespace velmarin::native
