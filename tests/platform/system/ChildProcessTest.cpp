/*
 * Tests the child-process helpers. runToEnd runs a program to completion and reports whether it
 * exited cleanly. startDetached reports the child's clean exit through a callback, and
 * startPiped/endPiped give a readable output descriptor and end the child. Most cases run /bin/sh
 * -c with a script that inspects its own /proc entries, so the script's exit status carries the
 * verdict. A program that cannot start must come back as an error coded "spawn" from every
 * starter.
 */
#include "system/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

using namespace velmarin::platform;

namespace {

// What the starter's stdout is, for a child that should share it.
std::string ownStdout() { return std::filesystem::read_symlink("/proc/self/fd/1").string(); }

// The session id field of /proc/<pid>/stat, read by the child about itself.
constexpr const char* kSessionOf = "read -r pid comm state ppid pgrp sid rest < /proc/$$/stat; ";

TEST(ChildProcess, RunsToTheEndAndAnswersWhetherItExitedCleanly) {
    struct Case {
        std::string name;
        std::string script;
        std::vector<std::string> arguments;
        ChildOutput output;
        bool expected;
    };
    // Each script exits 0 only when the property it checks holds. In the "words" case, the $(...)
    // and spaces must arrive as one unaltered $1, so no shell may re-parse the arguments.
    const Case cases[] = {
        {"exit 0", "exit 0", {}, ChildOutput::inherited, true},
        {"exit 3", "exit 3", {}, ChildOutput::inherited, false},
        {"killed", "kill -KILL $$", {}, ChildOutput::inherited, false},
        {"words reach it as they are", "[ \"$1\" = '$(touch x); a b' ]", {"$(touch x); a b"}, ChildOutput::inherited, true},
        {"stdin is /dev/null", "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ]", {}, ChildOutput::inherited, true},
        {"output discarded", "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] && [ \"$(readlink /proc/$$/fd/2)\" = /dev/null ]", {},
         ChildOutput::discarded, true},
        {"output inherited", "[ \"$(readlink /proc/$$/fd/1)\" = \"$1\" ]", {ownStdout()}, ChildOutput::inherited, true},
        {"the starter's session", std::string(kSessionOf) + "[ \"$sid\" = \"$1\" ]", {std::to_string(getsid(0))},
         ChildOutput::inherited, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The word after the script becomes $0, so a case's own arguments land in $1 onward.
        std::vector<std::string> words{"-c", c.script, "sh"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        auto ran = runToEnd("/bin/sh", words, c.output);
        // An error here means the start failed; a program that ran but exited non-zero comes back
        // as a value of false instead.
        ASSERT_TRUE(ran) << ran.error().message;
        // Death by SIGKILL counts as not clean, just like a non-zero exit status.
        EXPECT_EQ(*ran, c.expected);
    }
    auto bare = runToEnd("true", {}, ChildOutput::inherited);  // a bare name is looked up on PATH
    ASSERT_TRUE(bare);
    EXPECT_TRUE(*bare);
}

TEST(ChildProcess, ADetachedChildRunsInItsOwnSessionAndIsReaped) {
    struct Case {
        ChildSession session;
        std::string script;
        bool expected;
    };
    // The first two cases run the same check: with ChildSession::own the child leads a new
    // session, so its sid equals its pid; with starters it keeps the test's session and the check
    // fails.
    const Case cases[] = {
        {ChildSession::own, std::string(kSessionOf) + "[ \"$sid\" = \"$$\" ]", true},
        {ChildSession::starters, std::string(kSessionOf) + "[ \"$sid\" = \"$$\" ]", false},
        {ChildSession::own, "exit 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The promise is fulfilled only by the exit callback, so get() blocks until that case's
        // child has ended and been reported.
        std::promise<bool> exited;
        auto started = startDetached("/bin/sh", {"-c", c.script}, ChildOutput::discarded, c.session,
                                     [&exited](bool clean) { exited.set_value(clean); });
        ASSERT_TRUE(started) << started.error().message;
        EXPECT_EQ(exited.get_future().get(), c.expected);
    }
}

TEST(ChildProcess, AProgramThatCannotStartIsASpawnError) {
    // An absolute path that does not exist, and a bare name that PATH lookup cannot find.
    for (const char* program : {"/nonexistent/velmarin-helper", "velmarin-no-such-program"}) {
        SCOPED_TRACE(program);
        auto ran = runToEnd(program, {}, ChildOutput::discarded);
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error().code, "spawn");
        bool called = false;
        auto started = startDetached(program, {}, ChildOutput::discarded, ChildSession::own, [&called](bool) { called = true; });
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().code, "spawn");
        // When the start itself fails, the exit callback must not be invoked.
        EXPECT_FALSE(called);
    }
}

}  // namespace

TEST(ChildProcess, APipedChildIsReadWithItsEnvironmentAndEnded) {
    // exec sleep keeps the child alive after its one line, so endPiped has to end it rather than
    // wait for it.
    auto child = startPiped("/bin/sh", {"-c", "echo \"$WORD $HOME\"; exec sleep 30"}, {"WORD=một", "HOME=/nowhere"});
    ASSERT_TRUE(child) << child.error().message;
    std::string line;
    char c = 0;
    while (read(child->output, &c, 1) == 1 && c != '\n') line += c;
    EXPECT_EQ(line, "một /nowhere") << "what it gives replaces the starter's own";
    const int pid = child->pid;
    // endPiped resets pid to 0 so that the handle no longer names a process.
    endPiped(*child);
    EXPECT_EQ(child->pid, 0);
    // kill with signal 0 fails only once the process is gone entirely; an unreaped zombie would
    // still answer 0.
    EXPECT_EQ(kill(pid, 0), -1) << "ended and reaped, not left a zombie";

    auto missing = startPiped("/nonexistent/program", {}, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "spawn");
}
