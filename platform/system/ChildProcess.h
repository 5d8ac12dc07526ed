#pragma once
// ChildProcess: the one way the application starts another program: with an argument vector, never
// through a shell, stdin on /dev/null. `program` is a path, or a bare name looked up on PATH.
//   runToEnd       waits for the program; answers whether it exited with status 0.
//   startDetached  returns once the program has started; a thread of the starter reaps it (so it never
//                  lingers as a zombie, however long it runs) and then calls `onExit`, when given, with
//                  whether it exited with status 0.
//   startPiped     a program the starter reads: its stdout on a pipe the starter holds, `environment`
//                  ("NAME=value") added to the starter's, each replacing the starter's entry of that
//                  name; the starter ends it with endPiped (the load tool runs the program's servers
//                  so and reads the line that says where they listen).
// Its stdout and stderr are the starter's or /dev/null (ChildOutput); it runs in the starter's session
// or in one of its own (ChildSession::own), so it outlives the starter and its terminal
// (`velmarin open <url>`, `velmarin search --open <id>`). Errors: "spawn" (nothing was started).
// Thread safety: any thread; `onExit` runs on the reaping thread.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "system/Error.h"

namespace velmarin::platform {

enum class ChildOutput { inherited, discarded };
enum class ChildSession { starters, own };

Expected<bool> runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments, ChildOutput output);
Expected<void> startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments, ChildOutput output,
                             ChildSession session, std::function<void(bool exitedCleanly)> onExit = {});

struct PipedChild {
    int pid = 0;
    int output = -1;  // the read end of the program's stdout
};
Expected<PipedChild> startPiped(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment);
// Stops the program (SIGTERM), waits for its end and closes its pipe. Nothing for an ended one.
void endPiped(PipedChild& child);

}  // namespace velmarin::platform
