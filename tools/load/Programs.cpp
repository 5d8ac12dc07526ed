/*
 * Starts a child with piped output and reads that output one byte at a time until a line begins
 * with the wanted prefix, then leaves the pipe open. Failing to start the child, or reaching the
 * end of its output without the line, ends the tool with status 1. residentKiB reads a process's
 * VmRSS from /proc.
 */
#include "Programs.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "system/ChildProcess.h"

namespace velmarin::load {

Program startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& prefix) {
    const std::vector<std::string> arguments(argv.begin() + 1, argv.end());
    auto started = platform::startPiped(argv[0], arguments, env);
    if (!started) {
        std::cerr << "velmarin-load: " << started.error().message << "\n";
        std::exit(1);
    }
    Program program{.child = *started, .line = {}};
    std::string line;
    char c = 0;
    // The loop ends at end of file or on a read error. A last line without a newline is never
    // tested against the prefix.
    while (::read(program.child.output, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind(prefix, 0) == 0) {
            program.line = line;
            break;
        }
        line.clear();
    }
    // The rest of its output is not read: keep the pipe open so later lines do not end the program.
    if (program.line.empty()) {
        std::cerr << "velmarin-load: " << argv[0] << " ended before printing \"" << prefix << "\"\n";
        std::exit(1);
    }
    return program;
}

void stopProgram(Program& program) { platform::endPiped(program.child); }

long residentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        // Skips the rest of a line whose first token is not VmRSS:, up to 4096 characters.
        status.ignore(4096, '\n');
    }
    return 0;
}

}  // namespace velmarin::load
