#pragma once
// SqlProbe: a second connection to a vault file, for tests that prepare or inspect rows behind the
// vault's back (old formats, damaged values, the exact stored text).

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace velmarin::testing {

class SqlProbe {
public:
    explicit SqlProbe(const std::filesystem::path& file);
    ~SqlProbe();
    SqlProbe(const SqlProbe&) = delete;
    SqlProbe& operator=(const SqlProbe&) = delete;

    // Runs statements; fails the test on error.
    void exec(const std::string& sql);
    // The first column of every row, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql);
    // The first column of the first row ("" when there is none).
    std::string value(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};

}  // namespace velmarin::testing
