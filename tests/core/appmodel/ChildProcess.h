#pragma once
// spawnChildTest: runs one test of this test program in a process of its own (a fresh exec, so no
// thread or lock of the parent is inherited), with extra environment variables. Such tests are named
// DISABLED_… so that only a parent starts them. Answers the child's pid.

#include <spawn.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace velmarin::testing {

inline pid_t spawnChildTest(const std::string& testName, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> variables(extraEnvironment);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (std::string& variable : variables) env.push_back(variable.data());
    env.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + testName;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return -1;
    return child;
}

}  // namespace velmarin::testing
