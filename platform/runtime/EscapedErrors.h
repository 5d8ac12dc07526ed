#pragma once
// EscapedErrors: where an exception that escaped a spawned task is told, as one line of text. Until a
// reporter is set the line goes to stderr; the log sets itself here (system/Log.cpp), so the line is
// written, filtered and captured like every other error while the runtime, below the log, includes
// nothing of it. Any thread.

#include <string_view>

namespace velmarin::runtime {

using EscapedErrorReporter = void (*)(std::string_view message);

// A null reporter sets stderr again.
void setEscapedErrorReporter(EscapedErrorReporter reporter);
void reportEscapedError(std::string_view message);

}  // namespace velmarin::runtime
