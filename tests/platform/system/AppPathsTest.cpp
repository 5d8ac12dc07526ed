// Folders the programs create hold study data and folders named by e-mail addresses: their owner's
// alone, whatever the umask, and one that exists wider is narrowed.
#include "system/AppPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "system/OwnFiles.h"
#include "system/background/UserTimer.h"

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
    ::umask(previous);

    ASSERT_TRUE(made) << made.error().message;
    for (const auto& folder : {root / "velmarin", root / "velmarin" / "accounts", nested}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    std::ofstream(root / "a file") << "x";
    EXPECT_FALSE(ensureFolder(root / "a file"));
    EXPECT_FALSE(ensureFolder(root / "a file" / "below"));
}

// A folder the programs find is never narrowed: one that others may only read is used as it is, and one
// that others may write in, or a sticky one (a temporary folder given by mistake), is refused with its
// mode left as it was.
TEST(AppPaths, AFolderFoundIsUsedAsItIsOrRefusedWhenShared) {
    testing::TempFolder root;
    const struct {
        mode_t mode;
        bool used;
    } cases[] = {{0700, true}, {0755, true}, {0750, true}, {0770, false}, {0777, false}, {01777, false}, {01700, false}};
    for (const auto& found : cases) {
        const auto folder = root / ("found-" + std::to_string(found.mode));
        SCOPED_TRACE(folder.string());
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), found.mode), 0);
        auto ensured = ensureFolder(folder);
        EXPECT_EQ(bool(ensured), found.used);
        if (!found.used && !ensured) {
            EXPECT_EQ(ensured.error().code, kForeignCode);
            EXPECT_NE(ensured.error().message.find("shared with other users"), std::string::npos) << ensured.error().message;
        }
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, found.mode);
    }
}

// Sets the variables for the life of the object (none: unset), and puts back what was there.
class Environment {
public:
    explicit Environment(std::map<std::string, std::optional<std::string>> values) {
        for (const auto& [name, value] : values) {
            const char* previous = std::getenv(name.c_str());
            previous_.emplace(name, previous ? std::optional<std::string>(previous) : std::nullopt);
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    ~Environment() {
        for (const auto& [name, value] : previous_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> previous_;
};

// Started without HOME (a service, `env -i`), the programs keep their files in the home the password
// database names, never in the temporary folder that every user shares; an XDG variable that is not an
// absolute path is no root either.
TEST(AppPaths, WithoutHomeTheFilesGoToTheHomeOfThePasswordDatabase) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry && entry->pw_dir) << "this user has no entry in the password database";
    const std::filesystem::path home = entry->pw_dir;
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/place"}) {
        SCOPED_TRACE(xdg ? std::string("XDG variables \"") + xdg + "\"" : std::string("no XDG variables"));
        std::optional<std::string> value = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        Environment environment({{"HOME", std::nullopt}, {"VELMARIN_HOME", std::nullopt},
                                 {"XDG_DATA_HOME", value}, {"XDG_CONFIG_HOME", value}});
        EXPECT_EQ(AppPaths::appFolder(), home / ".local/share/velmarin");
        EXPECT_EQ(AppPaths::groupFolder(), home / ".local/share/velmarin/group");
        EXPECT_EQ(AppPaths::defaultsFile(), home / ".config/velmarin/defaults.json");
        EXPECT_EQ(UserTimer::unitFolder(), home / ".config/systemd/user");
    }
    Environment empty({{"HOME", ""}, {"VELMARIN_HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}});
    EXPECT_EQ(AppPaths::appFolder(), home / ".local/share/velmarin") << "an empty HOME is no home";
}

// The programs refuse to start on an app folder or a defaults folder they cannot call their own; folders
// not made yet are no reason.
TEST(AppPaths, FoldersThatAreNotTheUsersOwnStopTheStart) {
    testing::TempFolder root;
    Environment environment({{"VELMARIN_HOME", root.path().string()}});
    EXPECT_TRUE(AppPaths::checkFolders()) << "nothing made yet";
    ASSERT_TRUE(AppPaths::ensureAppFolder());
    ASSERT_TRUE(ensureFolder(AppPaths::defaultsFile().parent_path()));
    EXPECT_TRUE(AppPaths::checkFolders());

    std::filesystem::create_directory(root / "elsewhere");
    std::filesystem::remove(AppPaths::appFolder());
    std::filesystem::create_directory_symlink(root / "elsewhere", AppPaths::appFolder());
    auto linked = AppPaths::checkFolders();
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code, kForeignCode);
    std::filesystem::remove(AppPaths::appFolder());

    ASSERT_TRUE(AppPaths::ensureAppFolder());
    if (!testing::giveToAnotherUser(AppPaths::appFolder())) GTEST_SKIP() << "only root can make a folder of another user";
    auto foreign = AppPaths::checkFolders();
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().code, kForeignCode);
    EXPECT_NE(foreign.error().message.find("another user"), std::string::npos) << foreign.error().message;
}

// A folder of one's own that others may write in stops the start as well, before anything is made in it.
TEST(AppPaths, ASharedAppFolderStopsTheStart) {
    testing::TempFolder root;
    Environment environment({{"VELMARIN_HOME", root.path().string()}});
    ASSERT_TRUE(AppPaths::ensureAppFolder());
    ASSERT_EQ(::chmod(AppPaths::appFolder().c_str(), 01777), 0);
    auto shared = AppPaths::checkFolders();
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error().code, kForeignCode);
    EXPECT_EQ(modeOf(AppPaths::appFolder()), 0777u) << "left as it was";
}

}  // namespace
}  // namespace velmarin::platform
