#pragma once
// CoalescedFile: one file whose contents are replaced off the caller's thread. write() hands over the
// whole new contents and returns at once; within kDelay of the first contents not yet written, the
// latest contents handed over by then replace the file (writeFileAtomically) on the background pool,
// and every earlier contents is skipped. Small files that change on every rating (settings, counters)
// go through it so that no rating waits for the disk.
// Nothing waiting is lost when the program ends cleanly: the destructor writes its own file, and
// flushAll() writes every file of the process still waiting (the programs call it when their loop
// ends, on a clean end and on a stop signal alike). A crash may lose up to kDelay of changes.
// The delay runs on the main actor's clock, so tests move it with a manual clock; without a main actor
// (a command-line run) write() writes at once, on the caller's thread.
// Thread safety: any thread. Writes of one file never overlap and never go back to older contents.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "system/Error.h"

namespace velmarin::platform {

class CoalescedFile {
public:
    static constexpr std::chrono::seconds kDelay{1};

    explicit CoalescedFile(std::filesystem::path target);
    ~CoalescedFile();
    CoalescedFile(const CoalescedFile&) = delete;
    CoalescedFile& operator=(const CoalescedFile&) = delete;

    void write(std::string contents);
    // Writes what waits now, on the calling thread; nothing waiting is a success.
    Expected<void> flush();
    bool isWaiting() const;

    static void flushAll();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace velmarin::platform
