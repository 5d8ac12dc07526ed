#include "runtime/Task.h"

#include <stdexcept>

#include "system/Log.h"

namespace velmarin::runtime::detail {

void logEscapedException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        platform::Log::error("runtime", std::string("a task ended with an exception: ") + e.what());
    } catch (...) {
        platform::Log::error("runtime", "a task ended with an exception of unknown type");
    }
}

}  // namespace velmarin::runtime::detail
