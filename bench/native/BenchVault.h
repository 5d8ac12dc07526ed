#pragma once
// A vault file in a fresh temporary folder, opened through velmarin_init_db, removed afterwards.

#include <filesystem>
#include <string>

namespace velmarin::bench {

class BenchFolder {
public:
    BenchFolder();
    ~BenchFolder();
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Opens `path` as the process's vault; aborts the benchmark run when that fails.
void openVault(const std::string& path);

// Releases an answer, checking that it reports success.
void expectSuccess(char* answer);

}  // namespace velmarin::bench
