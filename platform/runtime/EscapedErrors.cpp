#include "runtime/EscapedErrors.h"

#include <atomic>
#include <cstdio>

namespace velmarin::runtime {

namespace {
void reportToStandardError(std::string_view message) {
    std::fprintf(stderr, "error [runtime] %.*s\n", int(message.size()), message.data());
}

// Constant-initialised: a reporter set while other files' statics are initialised is kept.
constinit std::atomic<EscapedErrorReporter> reporter{&reportToStandardError};
}  // namespace

void setEscapedErrorReporter(EscapedErrorReporter given) { reporter.store(given ? given : &reportToStandardError); }

void reportEscapedError(std::string_view message) { reporter.load()(message); }

}  // namespace velmarin::runtime
