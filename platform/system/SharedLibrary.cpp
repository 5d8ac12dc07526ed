/*
 * Wraps dlopen and dlsym, turning each failure into an error with code "missing".
 */
#include "system/SharedLibrary.h"

#include <dlfcn.h>

namespace velmarin::platform {

Expected<SharedLibrary> SharedLibrary::open(const std::string& soname) {
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
    // rather than at a later call.
    void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return fail("missing", "cannot load " + soname + (why ? std::string(": ") + why : std::string()));
    }
    return SharedLibrary(handle, soname);
}

Expected<void*> SharedLibrary::address(const char* name) const {
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (!found) return fail("missing", soname_ + " has no " + name);
    return found;
}

}  // namespace velmarin::platform
