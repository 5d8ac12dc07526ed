#include "stores/ExamHistory.h"

#include <algorithm>

#include "models/JsonCoder.h"
#include "stores/StoreFile.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {
constexpr const char* kCategory = "exam";
}

ExamHistory::ExamHistory(std::optional<std::filesystem::path> file)
    : file_(file ? std::move(*file) : platform::AppPaths::appFolder() / "exam_history.json") {}

void ExamHistory::load() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void ExamHistory::loadLocked() {
    if (fileSettled_) return;
    auto read = readStoreFile(file_, kCategory);
    fileSettled_ = read.settled();
    if (read.status != StoreFileRead::Status::parsed) return;
    auto decoded = JsonCoder::review().decodeDocument<std::vector<ExamResult>>(read.document);
    if (!decoded) {
        fileSettled_ = setStoreFileAside(file_, kCategory, decoded.error().message);
        return;
    }
    // Results added before the load finished later than anything in the file.
    results_.insert(results_.end(), std::make_move_iterator(decoded->begin()), std::make_move_iterator(decoded->end()));
}

void ExamHistory::add(ExamResult result) {
    std::lock_guard lock(mutex_);
    loadLocked();
    results_.insert(results_.begin(), std::move(result));
    if (results_.size() > kCapacity) results_.resize(kCapacity);
    persistLocked();
}

std::vector<ExamResult> ExamHistory::recent(std::size_t n) const {
    std::lock_guard lock(mutex_);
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
    results_.clear();
    std::error_code error;
    std::filesystem::remove(file_, error);
    if (error) platform::Log::info(kCategory, "cannot delete " + file_.string() + ": " + error.message());
    fileSettled_ = !error;
}

void ExamHistory::persistLocked() {
    if (!fileSettled_) return;  // the file is there but unreadable: keep it, hold the results in memory
    auto bytes = JsonCoder::review().encode(results_);
    if (!bytes) {
        platform::Log::error(kCategory, "cannot encode the history: " + bytes.error().message);
        return;
    }
    writeStoreFile(file_, *bytes, kCategory);
}

}  // namespace velmarin
