#pragma once
// OwnerOnlyFile: a file that holds passwords or study data is readable and writable by its owner only
// (mode 0600), whatever the process's umask. prepareOwnerOnlyFile is called before a library (SQLite)
// opens the file by name: it creates a missing file empty with that mode, and narrows an existing one
// that other users could read (files written before this rule), through its own descriptor: the file
// is opened in a folder of this user's and never through a link (OwnFiles). SQLite gives its journal, write-ahead
// log and shared-memory files the database file's mode, so they follow.
// Thread safety: any thread.

#include <filesystem>

#include "system/Error.h"

namespace velmarin::platform {

Expected<void> prepareOwnerOnlyFile(const std::filesystem::path& path);

}  // namespace velmarin::platform
