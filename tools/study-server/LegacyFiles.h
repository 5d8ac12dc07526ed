#pragma once
// LegacyFiles: the JSON files earlier versions of the server kept in its data folder (accounts.json,
// progress.json), taken into the database once when the server starts. Each file is copied in one
// transaction that also records its import, then renamed "<name>.imported-<seconds>" beside it: kept,
// never deleted, and never read again. A file that does not read as such a document is moved aside as
// "<name>.corrupt-<seconds>" and logged, as those versions did. Records that do not read are skipped and
// logged; the rest are kept. Passwords keep their hashes, with the rounds those versions used.
// Thread safety: call before the server serves requests.

#include <filesystem>

#include "Database.h"

namespace velmarin::studyserver {

Expected<void> importLegacyFiles(Database& database, const std::filesystem::path& dataFolder);

}  // namespace velmarin::studyserver
