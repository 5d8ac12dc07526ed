#pragma once
// WrongAnswerBook: the mock-exam questions the learner answered wrongly or left unanswered, at most
// kCapacity, counted per level and offered for retakes; kept in wrong-answers.json and in step with the
// study server by the same synced collection as the saved items (SyncedCollection).
// record() never makes a second entry for a question id; beyond kCapacity the book keeps the entries
// answered wrongly most recently, newest first. The merge adds what the server has, except what was
// answered right, resolved or cleared here since; a server entry replaces the device's only when its
// lastWrongAt is strictly later.
// File: a JSON array of {"question" (the question's wire form), "picked" (only when present),
// "wrongCount", "lastWrongAt" (ISO 8601, UTC, whole seconds, "Z")}; removals not yet carried to the
// server in wrong-answers.sync.json. Read as SyncedCollection reads.
// Main actor only; server calls run on the background pool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/VelmarinAPI.h"
#include "stores/SyncedCollection.h"
#include "stores/SyncedStoreStatus.h"

namespace velmarin {

class WrongAnswerBook : public SyncedStoreStatus<WrongAnswerBook> {
public:
    using Entry = WrongAnswerEntry;
    static constexpr std::size_t kCapacity = 300;

    // No directory: the app folder. Reads the file.
    explicit WrongAnswerBook(std::optional<std::filesystem::path> directory = std::nullopt);
    WrongAnswerBook(const WrongAnswerBook&) = delete;
    WrongAnswerBook& operator=(const WrongAnswerBook&) = delete;

    const std::vector<Entry>& entries() const { return collection_.records(); }
    std::size_t count(const std::string& level) const;
    // The questions of that level (all when none), oldest wrong answer first.
    std::vector<ExamQuestionDTO> questions(const std::optional<std::string>& level) const;
    // One finished attempt: answers[i] is the option picked for questions[i], counted from 0.
    void record(const std::vector<ExamQuestionDTO>& questions, const std::vector<std::optional<std::int64_t>>& answers);
    void resolve(std::int64_t questionId);
    void clear();
    void configure(std::shared_ptr<const VelmarinAPI> api, std::optional<std::string> userId);
    void merge(const std::vector<Entry>& serverEntries);

private:
    friend class SyncedStoreStatus<WrongAnswerBook>;
    struct Traits;
    SyncedCollection<Entry, Traits> collection_;
};

}  // namespace velmarin
