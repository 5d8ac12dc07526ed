#pragma once
// Progress: each learner's review logs and card states, saved items and wrong-answer book, kept in
// one JSON file (progress.json in the data folder) and rewritten atomically after every change.
// Sync push: logs are stored by id, so a log sent twice counts once; the cards that new logs touch are
// recomputed by replaying all their logs, oldest first, through the native FSRS step, and a changed
// state is stamped with the push's server time. The answer holds every card changed after the
// request's last_synced_at (all cards on a first sync) and, as deletions, the item keys of pushed logs
// that name no sample content. Local card updates are accepted and not merged: the replayed logs are
// the source of truth here.
// Saved items and the wrong-answer book: a push replaces the learner's whole list and answers it.
// Thread safety: every call locks; any thread.

#include <filesystem>
#include <mutex>

#include "Content.h"
#include "Reply.h"
#include "runtime/Clock.h"

namespace velmarin::studyserver {

class Progress {
public:
    Progress(std::filesystem::path file, const Content& content);

    Reply syncPush(const Json& body, runtime::WallTime now);
    Reply savedPull(const std::string& userId);
    Reply savedPush(const Json& body);
    Reply wrongbookPull(const std::string& userId);
    Reply wrongbookPush(const Json& body);

private:
    Json& user(const std::string& userId);
    void save();

    const std::filesystem::path file_;
    const Content& content_;
    std::mutex mutex_;
    Json state_;  // Guarded by mutex_: {"users": {"<id>": {"logs", "cards", "saved", "wrongbook"}}}
};

}  // namespace velmarin::studyserver
