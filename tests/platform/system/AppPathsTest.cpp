// Folders the programs create hold study data and folders named by e-mail addresses: their owner's
// alone, whatever the umask, and one that exists wider is narrowed.
#include "system/AppPaths.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace velmarin::platform {
namespace {

mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST(AppPaths, FoldersAreTheOwnersAloneWhateverTheUmask) {
    testing::TempFolder root;
    const mode_t previous = ::umask(0);
    const auto nested = root / "velmarin" / "accounts" / "lan@x.vn";
    auto made = ensureFolder(nested);
    std::filesystem::create_directory(root / "wide");
    ::chmod((root / "wide").c_str(), 0755);
    auto narrowed = ensureFolder(root / "wide");
    ::umask(previous);

    ASSERT_TRUE(made) << made.error().message;
    for (const auto& folder : {root / "velmarin", root / "velmarin" / "accounts", nested}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(modeOf(root / "wide"), 0700u);

    std::ofstream(root / "a file") << "x";
    EXPECT_FALSE(ensureFolder(root / "a file"));
    EXPECT_FALSE(ensureFolder(root / "a file" / "below"));
}

}  // namespace
}  // namespace velmarin::platform
