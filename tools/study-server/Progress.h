#pragma once
// Progress: each learner's review logs and card states, saved items and wrong-answer book, in the
// server's database. A push touches the rows of its own logs and of the cards they move, never the
// whole store; learners' requests are decoded and answered side by side and only their writes queue,
// each for as long as its own rows take. A push is stored in parts of a few hundred logs, oldest first,
// each part one transaction with the cards its logs move, so a push costs time in proportion to its
// logs and holds the write lock for one part at a time, whatever its size (except that a log falling
// among earlier ones replays its item's history, with the push's later logs of that item, inside the
// part that meets it). A part the database cannot store answers 5xx and keeps nothing of itself (the
// parts before it stay, whole), so the client keeps its logs and sends them again, and the logs already
// stored are counted once.
// Sync push: logs are stored by id, so a log sent twice counts once; the cards that new logs touch are
// recomputed by replaying all their logs, oldest first, through the native FSRS step, and a changed
// state is stamped with the push's server time. The answer holds every card changed after the
// request's last_synced_at (all cards on a first sync) and, as deletions, the item keys of pushed logs
// that name no sample content. Local card updates are accepted and not merged: the replayed logs are
// the source of truth here.
// Saved items and the wrong-answer book: a push replaces the learner's whole list and answers it.
// Thread safety: any thread; each write is one transaction.

#include "Content.h"
#include "Database.h"
#include "Reply.h"
#include "runtime/Clock.h"

namespace velmarin::studyserver {

class Progress {
public:
    Progress(Database& database, const Content& content);

    Reply syncPush(const Json& body, runtime::WallTime now);
    Reply savedPull(const std::string& userId);
    Reply savedPush(const Json& body);
    Reply wrongbookPull(const std::string& userId);
    Reply wrongbookPush(const Json& body);

private:
    Reply pullList(const std::string& userId, const char* kind);
    Reply pushList(const std::string& userId, const char* kind, Json items);

    Database& database_;
    const Content& content_;
};

}  // namespace velmarin::studyserver
