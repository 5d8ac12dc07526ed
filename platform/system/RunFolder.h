#pragma once
// RunFolder: this run's private folder for temporary files (a worksheet's PDF and previews, stroke
// backgrounds), so that no other program or user can guess, read, replace or overwrite them, and two
// runs never write over each other's files.
// - Made on first use in the system's temporary folder ($TMPDIR first) as "velmarin-run-XXXXXX" by
//   mkdtemp: a name picked at random, mode 0700. A lock on its ".lock" file is held while the run lasts.
// - Removed with everything in it when the program exits normally (by the process that made it, not by
//   a forked child).
// - A folder a run left behind (killed, crashed) is removed by a later run: sweepEarlierRuns() removes
//   every such folder of this user whose lock nobody holds, and the preview folders earlier versions
//   left ("velmarin-worksheet-<pid>" of a process that is gone). Programs call it once at start; the
//   first runFolder() call calls it too.
// Thread safety: any thread.

#include <filesystem>

#include "system/Error.h"

namespace velmarin::platform {

Expected<std::filesystem::path> runFolder();
void sweepEarlierRuns();

// $TMPDIR when set, else the system's temporary folder.
std::filesystem::path systemTemporaryFolder();

}  // namespace velmarin::platform
