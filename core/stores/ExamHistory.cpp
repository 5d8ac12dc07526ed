/*
 * Keeps this device's finished-exam results in one vector guarded by mutex_ and mirrors it to a
 * JSON file through StoreFileLoader. add() loads first, puts the new result in front, trims to
 * kCapacity and writes the whole list back. load() appends the file's decodable results behind
 * anything already in memory. recent(), bestPercent() and count() read memory only and never touch
 * the file.
 */
#include "stores/ExamHistory.h"

#include <algorithm>

#include "models/JsonCoder.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {
constexpr const char* kExamHistoryLog = "exam";
}

ExamHistory::ExamHistory(std::optional<std::filesystem::path> file)
    // A history cut short by a crash keeps every result that is still whole.
    : file_(file ? std::move(*file) : platform::AppPaths::appFolder() / "exam_history.json", kExamHistoryLog,
            Salvage::arrayElements) {}

void ExamHistory::load() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void ExamHistory::loadLocked() {
    // The lambda gets the parsed document; returning a failure for a non-array makes the loader
    // treat the whole file as unreadable.
    const auto outcome = file_.load([this](const nlohmann::json& document) -> Expected<void> {
        if (!document.is_array()) return fail("decoding", "not a JSON array");
        // One damaged result costs only itself.
        std::vector<ExamResult> stored;
        for (const auto& element : document) {
            auto decoded = JsonCoder::review().decodeDocument<ExamResult>(element);
            if (!decoded) {
                platform::Log::error(kExamHistoryLog, "skipping an unreadable result: " + decoded.error().message);
                // Reported to the loader so that setAside() can count this result among the lost
                // ones.
                file_.elementLost();
                continue;
            }
            stored.push_back(std::move(*decoded));
        }
        // Results added before the load finished later than anything in the file.
        results_.insert(results_.end(), std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()));
        return {};
    });
    if (outcome == StoreFileLoader::Outcome::recovered) persistLocked();  // what was kept exists only here
}

std::optional<StoreFileLoader::SetAside> ExamHistory::setAside() const {
    std::lock_guard lock(mutex_);
    return file_.setAside();
}

void ExamHistory::add(ExamResult result) {
    std::lock_guard lock(mutex_);
    loadLocked();
    // Front insertion keeps newest first; with 100 results already stored, the resize drops the
    // one pushed to index 100, the oldest.
    results_.insert(results_.begin(), std::move(result));
    if (results_.size() > kCapacity) results_.resize(kCapacity);
    persistLocked();
}

std::vector<ExamResult> ExamHistory::recent(std::size_t n) const {
    std::lock_guard lock(mutex_);
    // n is clamped to the size, so asking for 10 of 3 results gives 3, and n = 0 gives an empty
    // vector.
    return {results_.begin(), results_.begin() + std::ptrdiff_t(std::min(n, results_.size()))};
}

std::optional<std::int64_t> ExamHistory::bestPercent(const std::string& level) const {
    std::lock_guard lock(mutex_);
    std::optional<std::int64_t> best;
    for (const auto& result : results_)
        if (result.level == level && (!best || result.percent() > *best)) best = result.percent();
    return best;
}

std::size_t ExamHistory::count() const {
    std::lock_guard lock(mutex_);
    return results_.size();
}

void ExamHistory::clear() {
    std::lock_guard lock(mutex_);
    // Does not load first: memory is emptied and the file deleted, both under the lock.
    results_.clear();
    file_.remove();
}

void ExamHistory::persistLocked() {
    auto bytes = JsonCoder::review().encode(results_);
    // On an encoding failure the previous file stays as it was, while memory already holds the
    // change.
    if (!bytes) {
        platform::Log::error(kExamHistoryLog, "cannot encode the history: " + bytes.error().message);
        return;
    }
    file_.write(*bytes, results_.size());  // kept in memory while the file is there but unread
}

}  // namespace velmarin
