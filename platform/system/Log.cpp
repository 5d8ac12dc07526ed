#include "system/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "runtime/EscapedErrors.h"

namespace velmarin::platform {

namespace {
std::mutex mutex;
Log::Sink sink;

LogLevel levelFromEnvironment() {
    const char* value = std::getenv("VELMARIN_LOG_LEVEL");
    std::string text = value ? value : "";
    if (text == "debug") return LogLevel::debug;
    if (text == "error") return LogLevel::error;
    return LogLevel::info;
}

std::atomic<LogLevel>& threshold() {
    static std::atomic<LogLevel> level{levelFromEnvironment()};
    return level;
}

// An exception escaping a spawned task is an error of the log like any other; the runtime, below the
// log, is told where to send it before main() runs.
[[maybe_unused]] const bool escapedTaskErrorsLogged =
    (runtime::setEscapedErrorReporter([](std::string_view message) { Log::error("runtime", message); }), true);

const char* name(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::error: return "error";
    }
    return "?";
}
}  // namespace

void Log::write(LogLevel level, std::string_view category, std::string_view message) {
    std::lock_guard lock(mutex);
    if (sink) {
        sink(level, category, message);
        return;
    }
    if (level < threshold().load()) return;
    std::fprintf(stderr, "%s [%.*s] %.*s\n", name(level), int(category.size()), category.data(), int(message.size()),
                 message.data());
}

void Log::setSink(Sink newSink) {
    std::lock_guard lock(mutex);
    sink = std::move(newSink);
}

void Log::setLevel(LogLevel level) { threshold() = level; }

}  // namespace velmarin::platform
