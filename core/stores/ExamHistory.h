#pragma once
// ExamHistory: the finished exams of this device, newest first, at most kCapacity kept by add(). The
// file exam_history.json in the app folder is the JSON array of the results in list order, written
// whole by the review coders after every change.
// The file is read once, by load() or by the first add() or clear(), whichever comes first: a result
// added before the start-up load is put in front of the file's results instead of replacing them.
// A file that does not parse as an array is moved aside and the history starts empty; one cut short,
// or holding results that do not decode, is moved aside too and the results that still read are kept
// and written back (setAside() says what was lost). load() neither sorts nor trims; add() trims to
// kCapacity.
// Thread safety: an actor; every member from any thread, serialised by mutex_; files are touched
// under it, so call it off the main actor.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "stores/ExamResult.h"
#include "stores/StoreFileLoader.h"

namespace velmarin {

class ExamHistory {
public:
    static constexpr std::size_t kCapacity = 100;

    // No file: exam_history.json in the app folder. Creates no folder and reads nothing.
    explicit ExamHistory(std::optional<std::filesystem::path> file = std::nullopt);

    void load();
    void add(ExamResult result);
    std::vector<ExamResult> recent(std::size_t n) const;
    // The highest percent among the results of exactly that level; none without one.
    std::optional<std::int64_t> bestPercent(const std::string& level) const;
    std::size_t count() const;
    // Empties the history and deletes the file (a missing file is fine).
    void clear();
    // Set when the load found the file damaged and set it aside: how many results were lost (none
    // when unknown) and how many kept.
    std::optional<StoreFileLoader::SetAside> setAside() const;

    const std::filesystem::path& file() const { return file_.file(); }

private:
    void loadLocked();
    void persistLocked();

    // Guarded by mutex_.
    mutable std::mutex mutex_;
    StoreFileLoader file_;
    std::vector<ExamResult> results_;
};

}  // namespace velmarin
