#pragma once
// StoreFileLoader: a store's own JSON file, read once, the way every store of the learner's data reads
// its file. The first operation that needs the content (load(), or a first write) reads the file and
// hands its document to the store, which merges it under what it already holds: whatever changed
// before the file was read is newer than the file and is kept. A file that does not parse, or whose
// content the store refuses, is moved aside (StoreFile, logged) and the store goes on with what it
// holds. A file that exists but can be neither read nor moved aside stays unread: nothing is written
// over it, the store keeps its changes in memory, and its next operation tries the file again.
// Thread safety: none; the owning store serialises its calls (its mutex, or the main actor).

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "stores/StoreFile.h"
#include "system/Error.h"

namespace velmarin {

class StoreFileLoader {
public:
    // What a load() call found.
    enum class Outcome {
        alreadyRead,  // an earlier call read the file; nothing was done
        missing,      // no file: the store starts from what it holds
        taken,        // the store took the document
        recovered,    // the file was cut short or damaged and set aside; the store took what still parsed
        setAside,     // the file did not parse, or the store refused it: moved aside
        unreadable,   // the file can be neither read nor moved aside; try again later
    };

    StoreFileLoader(std::filesystem::path file, std::string category, Salvage salvage = Salvage::none)
        : file_(std::move(file)), category_(std::move(category)), salvage_(salvage) {}

    // Reads the file unless an earlier call did. `take(const nlohmann::json&) -> Expected<void>`
    // merges the document into the store, or answers why it is not the store's content (and then
    // changes nothing): the file is moved aside.
    template <class Take>
    Outcome load(Take&& take);

    // Called by `take` for each element of the file's array that it could not decode and skipped: once
    // the store has taken the rest, the file is moved aside like a damaged one (outcome `recovered`),
    // so the loss is told and the store writes back what it kept.
    void elementLost() { ++elementsLost_; }

    // True once the file has been read, found missing or moved aside: the store may write it.
    bool isRead() const { return read_; }
    // Set when the read found the file damaged and moved it aside: how many elements were lost (none
    // when that cannot be known: no count to believe for a file cut short or unusable whole) and how
    // many were kept.
    struct SetAside {
        std::optional<std::size_t> lost;
        std::size_t kept = 0;
    };
    const std::optional<SetAside>& setAside() const { return setAside_; }
    // Writes the whole file atomically, only once it has been read; false when nothing was written.
    // A file that salvages its elements (Salvage::arrayElements) has `elements`, the array's length,
    // written beside it first (writeElementCount), so a cut later counts every element it lost; any
    // other file ignores it.
    bool write(std::string_view bytes, std::size_t elements = 0) const;
    // The same, answering why nothing was written ("unread" before the file was read; the platform's
    // code otherwise, platform::kNoSpaceCode for a full device). The failure is logged.
    Expected<void> writeChecked(std::string_view bytes, std::size_t elements = 0) const;
    // Deletes the file (and its count); its content is gone either way, so later writes replace whatever is left.
    void remove();

    const std::filesystem::path& file() const { return file_; }

private:
    Outcome settle(const StoreFileRead& read, const Expected<void>& taken);

    const std::filesystem::path file_;
    const std::string category_;
    const Salvage salvage_;
    bool read_ = false;
    std::size_t elementsLost_ = 0;  // during the last take
    std::optional<SetAside> setAside_;
};

template <class Take>
StoreFileLoader::Outcome StoreFileLoader::load(Take&& take) {
    if (read_) return Outcome::alreadyRead;
    const StoreFileRead read = readStoreFile(file_, category_, salvage_);
    Expected<void> taken;
    elementsLost_ = 0;
    if (read.status == StoreFileRead::Status::parsed || read.status == StoreFileRead::Status::recovered)
        taken = take(read.document);
    const Outcome outcome = settle(read, taken);
    const std::size_t whole = read.document.is_array() ? read.document.size() : 0;
    if (outcome == Outcome::recovered) {
        // A file that parsed lost exactly the elements the store could not decode.
        std::optional<std::size_t> lost = read.status == StoreFileRead::Status::parsed ? std::optional<std::size_t>(0) : read.lost;
        if (lost) *lost += elementsLost_;
        setAside_ = SetAside{lost, whole - std::min(whole, elementsLost_)};
    }
    if (outcome == Outcome::setAside) setAside_ = SetAside{read.status == StoreFileRead::Status::setAside ? read.lost : std::nullopt};
    return outcome;
}

}  // namespace velmarin
