#pragma once
// NativeCoreError: why a call into the native study core gave no value.
//   nativeError   the core answered failure, or no data where a value was needed; the core's message
//                 (English interface texts, Vietnamese vault texts) or "unknown"
//   decoding      the answer could not be decoded (the decoder's description), or "not utf8", or an
//                 argument could not be passed ("pos json", "synced state json", "reps out of range",
//                 "limit out of range"); in the argument cases the core was not called
//   ffiUnavailable kept for callers that switch over every case; nothing produces it
//   nullResult    the entry point answered no text at all
// Thread safety: a plain value.

#include <string>

#include <tl/expected.hpp>

namespace velmarin {

struct NativeCoreError {
    enum class Kind { nativeError, decoding, ffiUnavailable, nullResult };

    Kind kind = Kind::nativeError;
    std::string message;  // empty for ffiUnavailable and nullResult

    static NativeCoreError native(std::string message) { return {Kind::nativeError, std::move(message)}; }
    static NativeCoreError decoding(std::string message) { return {Kind::decoding, std::move(message)}; }
    static NativeCoreError ffiUnavailable() { return {Kind::ffiUnavailable, {}}; }
    static NativeCoreError nullResult() { return {Kind::nullResult, {}}; }

    friend bool operator==(const NativeCoreError&, const NativeCoreError&) = default;
};

template <class T>
using NativeResult = tl::expected<T, NativeCoreError>;

}  // namespace velmarin
