#pragma once
// StoreFile: how the stores of the learner's data read and write their own JSON file.
// Reading parses the file; a file that does not parse is moved aside (kept as "<name>.corrupt-<time>")
// so that the store's next write cannot destroy what may still be recovered. A store that finds the
// content parsed but wrong for it calls setStoreFileAside itself. Writing is atomic; a failure is logged
// and leaves the old file.
// The rule every store keeps with it: nothing is written before the file has been read (or found
// missing, or moved aside), so an early write can never replace data the store has not loaded. A file
// that exists but cannot be read and cannot be moved aside answers `unreadable`; the store then keeps
// its changes in memory and tries the file again at its next write.
// Thread safety: pure functions over the file system; one owner per file.

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmarin {

struct StoreFileRead {
    enum class Status { missing, parsed, setAside, unreadable };
    Status status = Status::missing;
    nlohmann::json document;  // when parsed

    // Missing, set aside or parsed: the store may write its file from now on.
    bool settled() const { return status != Status::unreadable; }
};

StoreFileRead readStoreFile(const std::filesystem::path& file, std::string_view category);
// Moves a file whose content the store cannot use out of the way; false when it stays in place.
bool setStoreFileAside(const std::filesystem::path& file, std::string_view category, std::string_view why);
bool writeStoreFile(const std::filesystem::path& file, std::string_view bytes, std::string_view category);

}  // namespace velmarin
