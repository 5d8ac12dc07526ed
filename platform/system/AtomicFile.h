#pragma once
// AtomicFile: whole-file writes that readers see either before or after, never half done: the bytes go
// to a uniquely named temporary file in the same folder, are flushed to disk, and renamed over the
// target; the folder is synced so the rename survives a crash. The folder is created when missing.
// The file is readable and writable by its owner only (0600), whatever the umask.
// Both open the file in a folder of this user's and never through a symbolic link (OwnFiles): a link
// or another user's folder answers "foreign".
// readFile answers "missing" when there is no file, "io" when it cannot be read or is not a regular
// file (a FIFO in its place is refused at once, not waited on).
// moveAside renames an unreadable file (a link in its place: the link itself) to "<name>.corrupt-<seconds>" so a later write cannot destroy it.
// Thread safety: any thread; two writers of one file need a FileLock (or one owner) to agree on order.

#include <filesystem>
#include <string>
#include <string_view>

#include "system/Error.h"

namespace velmarin::platform {

// A failure answers code "no-space" when the device (or the owner's quota) is full, else "io".
inline constexpr const char* kNoSpaceCode = "no-space";
Expected<void> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);
Expected<std::string> readFile(const std::filesystem::path& path);
Expected<std::filesystem::path> moveAside(const std::filesystem::path& path);

}  // namespace velmarin::platform
