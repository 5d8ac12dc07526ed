#pragma once
// Programs: the study server and the application started as child processes for a load run, each
// found by the first line of its standard output that matches, and their resident memory read from
// /proc. Thread safety: one thread.

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmarin::load {

struct Program {
    pid_t pid = 0;
    std::string line;  // the matching line of its standard output
};

// Starts `argv` with `env` added to this process's environment; answers once a line of its output
// starts with `prefix`. Exits the tool when the program ends first.
Program startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& prefix);
void stopProgram(Program& program);
// VmRSS in KiB, 0 when it cannot be read.
long residentKiB(pid_t pid);

}  // namespace velmarin::load
