#include "runtime/EscapedErrors.h"

#include <atomic>
#include <cstdio>

namespace velmarin::runtime {

namespace {
void reportToStandardError(std::string_view message) {
    std::fprintf(stderr, "error [runtime] %.*s\n", int(message.size()), message.data());
}

// Constant-initialised: a reporter set while other files' statics are initialised is kept.
constinit std::atomic<EscapedErrorReporter> escapedErrorReporter{&reportToStandardError};
}  // namespace

void setEscapedErrorReporter(EscapedErrorReporter given) { escapedErrorReporter.store(given ? given : &reportToStandardError); }

void reportEscapedError(std::string_view message) { escapedErrorReporter.load()(message); }

}  // namespace velmarin::runtime
