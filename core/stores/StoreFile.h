#pragma once
// StoreFile: how the stores of the learner's data read and write their own JSON file.
// Reading parses the file; a file that does not parse is moved aside (kept as "<name>.corrupt-<time>")
// so that the store's next write cannot destroy what may still be recovered. A store that finds the
// content parsed but wrong for it calls setStoreFileAside itself. Writing is atomic; a failure is logged
// and leaves the old file.
// The rule every store keeps with it, through StoreFileLoader: nothing is written before the file has
// been read (or found missing, or moved aside), so an early write can never replace data the store has
// not loaded. A file that exists but cannot be read and cannot be moved aside answers `unreadable`; the
// store then keeps its changes in memory and tries the file again at its next write.
// Thread safety: pure functions over the file system; one owner per file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmarin {

struct StoreFileRead {
    // recovered: the file did not parse and was set aside, but was a JSON array cut short or with
    // damaged elements; `document` is the array of the elements that still parse.
    enum class Status { missing, parsed, recovered, setAside, unreadable };
    Status status = Status::missing;
    nlohmann::json document;  // when parsed or recovered
    // When recovered or set aside: the elements that could not be read, as far as they can be known
    // (none: unknown, as for a file cut short with no count to say what was past the cut).
    std::optional<std::size_t> lost = std::nullopt;

    // Missing, set aside or parsed: the store may write its file from now on.
    bool settled() const { return status != Status::unreadable; }
};

// Salvage::arrayElements: a file holding a JSON array that does not parse (cut short by a crash, one
// element damaged) is set aside and its elements that still parse are recovered, the loss logged.
enum class Salvage { none, arrayElements };
// Damaged::leave, for a reader that only looks (another process may still write the file): a file
// that cannot be read or does not parse stays where it is and answers `unreadable`, logged; the
// next read that may write settles it.
enum class Damaged { setAside, leave };
StoreFileRead readStoreFile(const std::filesystem::path& file, std::string_view category,
                            Salvage salvage = Salvage::none, Damaged damaged = Damaged::setAside);

// The elements of a top-level JSON array that parse on their own, in order, and how many did not (a
// last element cut short counts as one). None when the text does not open an array.
struct SalvagedArray {
    nlohmann::json elements = nlohmann::json::array();
    std::size_t lost = 0;
    bool closed = false;  // the array's closing bracket was reached: nothing was cut off past it
};
std::optional<SalvagedArray> salvageJsonArray(std::string_view text);
// The number of elements an array file holds, kept beside it in "<name>.count" and written before the
// file itself, so that a file cut short later (a crash in the middle of a write, a damaged disk) tells
// how many elements were lost past the cut as well: a salvage counts every element the count names and
// the file no longer holds as lost. A file set aside or removed takes its count with it: a count left
// behind would name the next file written there. Failures are logged; a count missing or unreadable is none.
void writeElementCount(const std::filesystem::path& file, std::size_t count, std::string_view category);
std::optional<std::size_t> readElementCount(const std::filesystem::path& file);
// The count beside a damaged file of `bytes` bytes in which `seen` elements were still found (whole or
// not), when it can be believed: a count smaller than what the file visibly held is another write's,
// and one larger than a file of that size could hold at the fewest bytes an element takes (a value and
// a comma) is not the file's either (damaged itself, or naming a file cut to a sliver). None then, or
// with no count.
std::optional<std::size_t> believedElementCount(const std::filesystem::path& file, std::uintmax_t bytes,
                                                std::size_t seen);
// Removes the count kept beside `file` (the file itself is gone or renamed); failures are logged.
void removeElementCount(const std::filesystem::path& file, std::string_view category);
// Moves a file whose content the store cannot use out of the way, and its count with it ("<aside>.count"):
// where it went, none when it stays in place.
std::optional<std::filesystem::path> setStoreFileAside(const std::filesystem::path& file, std::string_view category,
                                                       std::string_view why);
bool writeStoreFile(const std::filesystem::path& file, std::string_view bytes, std::string_view category);

}  // namespace velmarin
