#pragma once
// Programs: the study server and the application started as child processes for a load run, by the
// product's process starter, each found by the first line of its standard output that matches, and
// their resident memory read from /proc. Thread safety: one thread.

#include <string>
#include <vector>

#include "system/ChildProcess.h"

namespace velmarin::load {

struct Program {
    platform::PipedChild child;
    std::string line;  // the matching line of its standard output
};

// Starts `argv` with `env` added to this process's environment; answers once a line of its output
// starts with `prefix`. Exits the tool when the program ends first.
Program startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& prefix);
void stopProgram(Program& program);
// VmRSS in KiB, 0 when it cannot be read.
long residentKiB(int pid);

}  // namespace velmarin::load
