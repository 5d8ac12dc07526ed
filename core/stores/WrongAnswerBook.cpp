/*
 * Keeps the book's entries in a SyncedCollection that owns the file and the server sync. Every
 * change goes through collection_.update with a function that edits the entry list and reports
 * whether it changed. Traits tells the collection how an entry is keyed, written, read, compared
 * with the server's copy and trimmed. The reads (entries, count, questions) only look at the
 * collection's records. keepNewest is the single trimming rule: record() calls it after a change,
 * and Traits::arrange calls it for the collection.
 */
#include "stores/WrongAnswerBook.h"

#include <algorithm>
#include <map>

#include "models/CurrentTime.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {
// Acts only past kCapacity: it sorts newest lastWrongAt first, stable so entries with equal times
// keep their stored order, then drops the tail. At or under kCapacity the stored order is left as
// it is.
void keepNewest(std::vector<WrongAnswerEntry>& entries) {
    if (entries.size() <= WrongAnswerBook::kCapacity) return;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.lastWrongAt > b.lastWrongAt; });
    entries.resize(WrongAnswerBook::kCapacity);
}
}  // namespace

struct WrongAnswerBook::Traits {
    static constexpr const char* kCategory = "wrongbook";
    static constexpr const char* kElementName = "entry";
    // The question id, as text, is the entry's key in the file and on the server, so one id stands
    // for one entry.
    static std::string key(const Entry& entry) { return std::to_string(entry.question.id); }
    // The file form is written and read with platform::Fraction::without, to match the file's
    // whole-second times.
    static Json toFile(const Entry& entry) { return entry.toJson(platform::Fraction::without); }
    static Entry fromFile(const Json& json) { return Entry::fromJson(json, platform::Fraction::without); }
    static std::string serverKey(const Entry& entry) { return key(entry); }
    static std::optional<runtime::WallTime> serverTime(const Entry& entry) { return entry.lastWrongAt; }
    static std::optional<Entry> fromServer(const Entry& entry) { return entry; }
    // Only a strictly later incoming time wins, so an equal lastWrongAt leaves the local entry in
    // place.
    static bool replaces(const Entry& local, const Entry& incoming) { return incoming.lastWrongAt > local.lastWrongAt; }
    static bool sameOnServer(const Entry& local, const Entry& server) { return local == server; }
    static void arrange(std::vector<Entry>& entries) { keepNewest(entries); }
    static APIResult<std::vector<Entry>> pull(const VelmarinAPI& api, const std::string& userId) {
        return api.wrongbookPull(userId);
    }
    static APIResult<std::vector<Entry>> push(const VelmarinAPI& api, const std::string& userId,
                                              const std::vector<Entry>& entries) {
        return api.wrongbookPush(userId, entries);
    }
};

WrongAnswerBook::WrongAnswerBook(std::optional<std::filesystem::path> directory)
    : collection_((directory ? *directory : platform::AppPaths::appFolder()) / "wrong-answers.json") {}

// The level text must match exactly.
std::size_t WrongAnswerBook::count(const std::string& level) const {
    return std::size_t(std::count_if(entries().begin(), entries().end(),
                                     [&](const Entry& e) { return e.question.level == level; }));
}

std::vector<ExamQuestionDTO> WrongAnswerBook::questions(const std::optional<std::string>& level) const {
    std::vector<Entry> chosen;
    std::copy_if(entries().begin(), entries().end(), std::back_inserter(chosen),
                 [&](const Entry& e) { return !level || e.question.level == *level; });
    // Oldest wrong answer first, stable so equal times keep the stored order. Only the copy is
    // sorted and its questions moved out, so the stored entries are untouched.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.lastWrongAt < b.lastWrongAt; });
    std::vector<ExamQuestionDTO> result;
    for (auto& entry : chosen) result.push_back(std::move(entry.question));
    return result;
}

void WrongAnswerBook::record(const std::vector<ExamQuestionDTO>& questions,
                             const std::vector<std::optional<std::int64_t>>& answers) {
    collection_.update([&](std::vector<Entry>& entries) {
        bool changed = false;
        for (std::size_t i = 0; i < questions.size(); ++i) {
            const auto& question = questions[i];
            // If there are fewer answers than questions, the remaining questions count as
            // unanswered, and unanswered counts as wrong.
            const std::optional<std::int64_t> picked = i < answers.size() ? answers[i] : std::nullopt;
            // picked counts from 0 and correctAnswer is compared one higher, so correctAnswer 3 is
            // matched by picked 2. No pick is never right.
            const bool right = picked && *picked == question.correctAnswer - 1;
            auto found = std::find_if(entries.begin(), entries.end(),
                                      [&](const Entry& e) { return e.question.id == question.id; });
            if (found != entries.end()) {
                // A right answer removes an entry the book holds. A right answer to a question not
                // in the book changes nothing.
                if (right) {
                    entries.erase(found);
                } else {
                    found->picked = picked;  // an unanswered retake clears the earlier pick
                    found->wrongCount += 1;
                    found->lastWrongAt = currentWallTime();
                }
                changed = true;
            } else if (!right) {
                entries.push_back(Entry{question, picked, 1, currentWallTime()});
                changed = true;
            }
        }
        if (changed) keepNewest(entries);
        // An attempt whose every answer is right, on questions the book does not hold, reports no
        // change.
        return changed;
    });
}

void WrongAnswerBook::resolve(std::int64_t questionId) {
    collection_.update([&](std::vector<Entry>& entries) {
        // Reports a change only when an entry with that id was removed.
        return std::erase_if(entries, [&](const Entry& e) { return e.question.id == questionId; }) > 0;
    });
}

void WrongAnswerBook::clear() {
    collection_.update([](std::vector<Entry>& entries) {
        entries.clear();
        // Reports a change even when the book was already empty.
        return true;
    });
}

void WrongAnswerBook::configure(std::shared_ptr<const VelmarinAPI> api, std::optional<std::string> userId) {
    collection_.configure(std::move(api), std::move(userId));
}

void WrongAnswerBook::merge(const std::vector<Entry>& serverEntries) { collection_.merge(serverEntries); }

}  // namespace velmarin
