// The programs' own files are never opened through a symbolic link, nor in a folder another user
// could have made first in a shared place: another user cannot hand them a file of theirs (a page
// address with their port and token) nor have a mode change or a write reach a file the link names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <string>

#include "TempFolder.h"
#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/FileLock.h"
#include "system/OwnFiles.h"
#include "system/OwnerOnlyFile.h"

namespace velmarin::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::readText;
using testing::writeText;

mode_t modeBits(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Each use of a file that a planted link stands in for: refused, and the link's target keeps its bytes
// and its mode.
TEST(OwnFiles, ALinkInAFilesPlaceIsNeverFollowed) {
    TempFolder folder;
    const auto target = folder / "others" / "theirs.json";
    writeText(target, R"({"port": 41234})");
    const auto file = folder / "mine" / "notifications.json";
    fs::create_directories(file.parent_path());
    const auto lockFile = folder / "mine" / "notifications.json.lock";
    const struct {
        const char* use;
        fs::path planted;
        std::function<Expected<void>()> run;
    } uses[] = {
        {"read", file, [&] { return readFile(file).map([](const std::string&) {}); }},
        {"prepare owner-only", file, [&] { return prepareOwnerOnlyFile(file); }},
        {"open", file, [&] { return openOwnFile(file, O_RDWR).map([](const FileDescriptor&) {}); }},
        {"lock", lockFile, [&] { return FileLock::acquire(file).map([](const FileLock&) {}); }},
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(use.use);
        ::chmod(target.c_str(), 0644);
        fs::remove(use.planted);
        fs::create_symlink(target, use.planted);
        auto result = use.run();
        fs::remove(use.planted);
        EXPECT_EQ(result ? "" : result.error().code, kForeignCode) << (result ? "" : result.error().message);
        EXPECT_EQ(modeBits(target), 0644u);
        EXPECT_EQ(readText(target), R"({"port": 41234})");
    }

    // A whole write replaces the link itself; its target is left as it was.
    fs::create_symlink(target, file);
    ASSERT_TRUE(writeFileAtomically(file, "mine"));
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(readText(file), "mine");
    EXPECT_EQ(readText(target), R"({"port": 41234})");
    EXPECT_EQ(modeBits(target), 0644u);
}

TEST(OwnFiles, AFolderThatIsALinkIsNotUsed) {
    TempFolder folder;
    fs::create_directory(folder / "elsewhere");
    writeText(folder / "elsewhere" / "state.json", "theirs");
    ::chmod((folder / "elsewhere").c_str(), 0755);
    fs::create_directory_symlink(folder / "elsewhere", folder / "velmarin");

    auto ensured = ensureFolder(folder / "velmarin");
    ASSERT_FALSE(ensured);
    EXPECT_EQ(ensured.error().code, kForeignCode) << ensured.error().message;
    EXPECT_EQ(modeBits(folder / "elsewhere"), 0755u) << "not narrowed through the link";
    auto read = readFile(folder / "velmarin" / "state.json");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, kForeignCode);
    EXPECT_FALSE(writeFileAtomically(folder / "velmarin" / "state.json", "mine"));
    EXPECT_EQ(readText(folder / "elsewhere" / "state.json"), "theirs");
}

TEST(OwnFiles, AnotherUsersFolderIsNotUsed) {
    TempFolder folder;
    const auto shared = folder / "velmarin";
    writeText(shared / "page_address.json", "theirs");
    writeText(shared / "group" / "widget_reviews.json", "[]");
    if (!testing::giveToAnotherUser(shared)) GTEST_SKIP() << "only root can make a folder of another user";

    const struct {
        const char* use;
        std::function<Expected<void>()> run;
    } uses[] = {
        {"ensure", [&] { return ensureFolder(shared).map([](const fs::path&) {}); }},
        {"read", [&] { return readFile(shared / "page_address.json").map([](const std::string&) {}); }},
        {"write", [&] { return writeFileAtomically(shared / "page_address.json", "mine"); }},
        {"lock", [&] { return FileLock::acquire(shared / "notifications.json").map([](const FileLock&) {}); }},
        {"prepare owner-only", [&] { return prepareOwnerOnlyFile(shared / "vault.sqlite"); }},
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(use.use);
        auto result = use.run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, kForeignCode) << result.error().message;
    }
    EXPECT_EQ(readText(shared / "page_address.json"), "theirs");
    EXPECT_FALSE(fs::exists(shared / "notifications.json.lock"));
    EXPECT_FALSE(fs::exists(shared / "vault.sqlite"));
}

// A FIFO in a file's place would block its reader until someone writes to it.
TEST(OwnFiles, AFifoInAFilesPlaceIsRefusedAtOnce) {
    TempFolder folder;
    const auto fifo = folder / "pending_sync.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return readFile(fifo); });
    const bool answered = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!answered) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the stuck read end
    EXPECT_TRUE(answered) << "the read waited on the FIFO";
    auto result = read.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "io");
}

}  // namespace
}  // namespace velmarin::platform
