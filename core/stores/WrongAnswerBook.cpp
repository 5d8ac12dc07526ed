#include "stores/WrongAnswerBook.h"

#include <algorithm>
#include <map>

#include "runtime/MainActor.h"
#include "stores/StoreFile.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {
constexpr const char* kCategory = "wrongbook";

runtime::WallTime now() {
    return runtime::MainActor::isInstalled() ? runtime::MainActor::clock().wallNow()
                                             : runtime::SystemClock::shared().wallNow();
}

void keepNewest(std::vector<WrongAnswerEntry>& entries) {
    if (entries.size() <= WrongAnswerBook::kCapacity) return;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.lastWrongAt > b.lastWrongAt; });
    entries.resize(WrongAnswerBook::kCapacity);
}
}  // namespace

WrongAnswerBook::WrongAnswerBook(std::optional<std::filesystem::path> directory)
    : url_((directory ? *directory : platform::AppPaths::appFolder()) / "wrong-answers.json"),
      loop_([this] { return api_ && userId_; }, [this](PullPushLoop::Alive alive) { return syncPass(alive); }) {
    load();
}

void WrongAnswerBook::load() {
    auto read = readStoreFile(url_, kCategory);
    fileSettled_ = read.settled();
    if (read.status != StoreFileRead::Status::parsed) return;
    if (!read.document.is_array()) {
        fileSettled_ = setStoreFileAside(url_, kCategory, "not a JSON array");
        return;
    }
    const Json document = read.document;
    for (std::size_t i = 0; i < document.size(); ++i) {
        try {
            entries_.push_back(Entry::fromJson(document[i], platform::Fraction::without));
        } catch (const wire::DecodeError& error) {
            platform::Log::error(kCategory, "skipping entry [" + std::to_string(i) + "]: " + error.path() + " " +
                                                wire::problemText(error));
        } catch (const nlohmann::json::exception& error) {
            platform::Log::error(kCategory, "skipping entry [" + std::to_string(i) + "]: " + error.what());
        }
    }
}

void WrongAnswerBook::save() {
    Json array = Json::array();
    for (const auto& entry : entries_) array.push_back(entry.toJson(platform::Fraction::without));
    if (!fileSettled_) {
        auto read = readStoreFile(url_, kCategory);
        fileSettled_ = read.status == StoreFileRead::Status::missing || read.status == StoreFileRead::Status::setAside;
    }
    if (fileSettled_) writeStoreFile(url_, array.dump(), kCategory);
}

std::size_t WrongAnswerBook::count(const std::string& level) const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.question.level == level; }));
}

std::vector<ExamQuestionDTO> WrongAnswerBook::questions(const std::optional<std::string>& level) const {
    std::vector<Entry> chosen;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(chosen),
                 [&](const Entry& e) { return !level || e.question.level == *level; });
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.lastWrongAt < b.lastWrongAt; });
    std::vector<ExamQuestionDTO> result;
    for (auto& entry : chosen) result.push_back(std::move(entry.question));
    return result;
}

void WrongAnswerBook::record(const std::vector<ExamQuestionDTO>& questions,
                             const std::vector<std::optional<std::int64_t>>& answers) {
    bool changed = false;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const auto& question = questions[i];
        const std::optional<std::int64_t> picked = i < answers.size() ? answers[i] : std::nullopt;
        const bool right = picked && *picked == question.correctAnswer - 1;
        auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.question.id == question.id; });
        if (found != entries_.end()) {
            if (right) {
                entries_.erase(found);
            } else {
                found->picked = picked;  // an unanswered retake clears the earlier pick
                found->wrongCount += 1;
                found->lastWrongAt = now();
            }
            changed = true;
        } else if (!right) {
            entries_.push_back(Entry{question, picked, 1, now()});
            changed = true;
        }
    }
    if (!changed) return;
    keepNewest(entries_);
    save();
    loop_.kick();
}

void WrongAnswerBook::resolve(std::int64_t questionId) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.question.id == questionId; });
    if (found == entries_.end()) return;
    entries_.erase(found);
    save();
    loop_.kick();
}

void WrongAnswerBook::clear() {
    entries_.clear();
    save();
    loop_.kick();
}

void WrongAnswerBook::configure(std::shared_ptr<const VelmarinAPI> api, std::optional<std::string> userId) {
    api_ = std::move(api);
    userId_ = std::move(userId);
    loop_.kick();
}

void WrongAnswerBook::merge(const std::vector<Entry>& serverEntries) {
    std::vector<Entry> merged;
    std::map<std::int64_t, std::size_t> byId;
    for (const auto& entry : entries_)
        if (byId.emplace(entry.question.id, merged.size()).second) merged.push_back(entry);
    for (const auto& entry : serverEntries) {
        auto found = byId.find(entry.question.id);
        if (found == byId.end()) {
            byId.emplace(entry.question.id, merged.size());
            merged.push_back(entry);
        } else if (entry.lastWrongAt > merged[found->second].lastWrongAt) {
            merged[found->second] = entry;
        }
    }
    keepNewest(merged);
    if (merged == entries_) return;
    entries_ = std::move(merged);
    save();
}

runtime::Task<bool> WrongAnswerBook::syncPass(PullPushLoop::Alive alive) {
    auto api = api_;
    const std::string userId = *userId_;
    // Named awaiters: GCC 12 destroys a temporary with captures in a co_await expression twice.
    auto pull = runtime::onBackground([api, userId] { return api->wrongbookPull(userId); });
    auto pulled = co_await pull;
    if (alive.expired() || !pulled) co_return false;
    merge(*pulled);
    auto push = runtime::onBackground([api, userId, outgoing = entries_] {
        return api->wrongbookPush(userId, outgoing);
    });
    auto pushed = co_await push;
    if (alive.expired()) co_return false;
    co_return pushed.has_value();
}

}  // namespace velmarin
