#include "ffi/VaultHandle.h"

namespace velmarin::native {

VaultHandle& get_vault() {
    // Never destroyed: a thread still inside a vault call at exit must not find it gone.
    static VaultHandle* handle = new VaultHandle();
    return *handle;
}

}  // namespace velmarin::native
