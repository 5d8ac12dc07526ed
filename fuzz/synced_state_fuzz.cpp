// velmarin_vault_apply's state_json, end to end on an in-memory vault: the parser must reject
// or accept without crashing, and whatever it accepts must be stored and listed back soundly.

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ffi/SyncedStateJson.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    checkAnswer(velmarin_init_db(":memory:"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)velmarin::native::parse_synced_state(text);
    checkAnswer(velmarin_vault_apply("vocab", "fuzz", text.c_str()));  // stops at the first NUL
    checkAnswer(velmarin_vault_review("vocab", "fuzz", nullptr, nullptr, uint8_t(size % 4 + 1), 1714557600.0));
    checkAnswer(velmarin_vault_due(nullptr, nullptr, 0, 4102444800.0));
    return 0;
}
