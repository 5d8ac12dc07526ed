/*
 * Helpers for the native benchmarks: a temporary folder that lasts as long as its BenchFolder, and
 * a check that aborts the run unless a C-interface answer reports success.
 */
#include "BenchVault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ffi/velmarin.h"

namespace velmarin::bench {

BenchFolder::BenchFolder() {
    char pattern[] = "/tmp/velmarin-bench-XXXXXX";
    // mkdtemp fills the XXXXXX of `pattern` in place, so the array holds the folder's real name
    // afterwards.
    if (!mkdtemp(pattern)) std::abort();
    path_ = pattern;
}

BenchFolder::~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Only the first 15 characters are compared, so the answer must begin exactly with this key.
void expectSuccess(char* answer) {
    if (std::strncmp(answer, "{\"success\":true", 15) != 0) {
        std::fprintf(stderr, "unexpected answer: %s\n", answer);
        std::abort();
    }
    velmarin_free_string(answer);
}

void openVault(const std::string& path) { expectSuccess(velmarin_init_db(path.c_str())); }

}  // namespace velmarin::bench
