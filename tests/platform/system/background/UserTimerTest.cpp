#include "system/background/UserTimer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FakeSystemctl.h"
#include "TempFolder.h"

using namespace velmarin;
using platform::UserTimer;

using velmarin::testing::fakeSystemctl;
using velmarin::testing::readText;

// Installed: both files written, the manager reloaded and the timer enabled and started; the same
// texts again change nothing on disk and reload nothing; removed: the timer disabled and stopped, the
// files gone. Without a user manager the files come and go, and systemctl is asked nothing else.
TEST(UserTimer, InstallsAndRemovesItsUnits) {
    velmarin::testing::TempFolder folder;
    const auto units = folder.path() / "systemd/user";
    const auto log = folder.path() / "calls";
    UserTimer timer("velmarin-reminders", units, fakeSystemctl(folder.path(), log, true).string());
    EXPECT_FALSE(timer.isInstalled());
    ASSERT_TRUE(timer.install("[Service]\nType=oneshot\n", "[Timer]\nOnCalendar=*:0/5\n"));
    EXPECT_TRUE(timer.isInstalled());
    EXPECT_EQ(readText(units / "velmarin-reminders.timer"), "[Timer]\nOnCalendar=*:0/5\n");
    EXPECT_EQ(readText(log), "--user show-environment\n--user daemon-reload\n--user enable --now velmarin-reminders.timer\n");

    std::filesystem::remove(log);
    ASSERT_TRUE(timer.install("[Service]\nType=oneshot\n", "[Timer]\nOnCalendar=*:0/5\n"));
    EXPECT_EQ(readText(log), "--user show-environment\n--user enable --now velmarin-reminders.timer\n");

    std::filesystem::remove(log);
    ASSERT_TRUE(timer.remove());
    EXPECT_FALSE(timer.isInstalled());
    EXPECT_FALSE(std::filesystem::exists(units / "velmarin-reminders.service"));
    EXPECT_EQ(readText(log),
              "--user show-environment\n--user disable --now velmarin-reminders.timer\n--user daemon-reload\n");

    std::filesystem::remove(log);
    UserTimer alone("velmarin-reminders", units, fakeSystemctl(folder.path(), log, false).string());
    ASSERT_TRUE(alone.install("[Service]\n", "[Timer]\n"));
    EXPECT_TRUE(alone.isInstalled());
    ASSERT_TRUE(alone.remove());
    EXPECT_FALSE(alone.isInstalled());
    EXPECT_EQ(readText(log), "--user show-environment\n--user show-environment\n");
}

// The folders the unit folder needs are made owner-only whatever the umask; one already there keeps
// the mode the learner gave it.
TEST(UserTimer, FoldersItMakesAreOwnerOnly) {
    velmarin::testing::TempFolder folder;
    const auto home = folder.path() / "home";
    std::filesystem::create_directory(home);
    std::filesystem::permissions(home, std::filesystem::perms(0755));
    const auto log = folder.path() / "calls";
    const mode_t previous = ::umask(022);
    UserTimer timer("velmarin-reminders", home / ".config/systemd/user", fakeSystemctl(folder.path(), log, false).string());
    const bool installed = timer.install("[Service]\n", "[Timer]\n").has_value();
    ::umask(previous);
    ASSERT_TRUE(installed);
    auto modeOf = [](const std::filesystem::path& path) { return static_cast<int>(std::filesystem::status(path).permissions()); };
    for (const auto& made : {home / ".config", home / ".config/systemd", home / ".config/systemd/user"})
        EXPECT_EQ(modeOf(made), 0700) << made;
    EXPECT_EQ(modeOf(home), 0755);
}

// The command and environment are written as systemd reads them back: quoted, with quotes and
// backslashes escaped and "%" doubled; a line break cannot be written.
TEST(UserTimer, FillsTheTemplateForSystemd) {
    auto text = UserTimer::fill("ExecStart=@EXEC@\n@ENVIRONMENT@\nKillMode=process\n", {"/opt/my apps/velmarin", "deliver"},
                                {{"XDG_DATA_HOME", "/home/an/100% \"data\""}});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "ExecStart=\"/opt/my apps/velmarin\" \"deliver\"\n"
                     "Environment=\"XDG_DATA_HOME=/home/an/100%% \\\"data\\\"\"\nKillMode=process\n");
    EXPECT_EQ(*UserTimer::fill("A\n@ENVIRONMENT@\nB\n", {}, {}), "A\nB\n");
    EXPECT_FALSE(UserTimer::fill("ExecStart=@EXEC@\n", {"/tmp/a\nExecStartPre=/bin/evil"}, {}));
    EXPECT_FALSE(UserTimer::fill("@ENVIRONMENT@\n", {}, {{"X", "a\nb"}}));
}
