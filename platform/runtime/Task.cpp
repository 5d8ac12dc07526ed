/*
 * Reports an exception that escaped a spawned task as one line of text.
 */
#include "runtime/Task.h"

#include <stdexcept>
#include <string>

#include "runtime/EscapedErrors.h"

namespace velmarin::runtime::detail {

void logEscapedException(std::exception_ptr error) {
    try {
        // Rethrowing is the only way to learn the stored exception's type and message.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reportEscapedError(std::string("a task ended with an exception: ") + e.what());
    } catch (...) {
        reportEscapedError("a task ended with an exception of unknown type");
    }
}

}  // namespace velmarin::runtime::detail
