#pragma once
// Log: the system log stand-in. Lines go to stderr as "<level> [<category>] <message>", filtered by
// level (VELMARIN_LOG_LEVEL = debug|info|error; default info). Tests may capture lines with a sink.
// Thread safety: any thread.

#include <functional>
#include <string_view>

namespace velmarin::platform {

enum class LogLevel { debug, info, error };

class Log {
public:
    static void debug(std::string_view category, std::string_view message) { write(LogLevel::debug, category, message); }
    static void info(std::string_view category, std::string_view message) { write(LogLevel::info, category, message); }
    static void error(std::string_view category, std::string_view message) { write(LogLevel::error, category, message); }
    static void write(LogLevel level, std::string_view category, std::string_view message);

    using Sink = std::function<void(LogLevel, std::string_view category, std::string_view message)>;
    // Replaces stderr with `sink` (every level) until reset with an empty sink.
    static void setSink(Sink sink);
    static void setLevel(LogLevel level);
};

}  // namespace velmarin::platform
