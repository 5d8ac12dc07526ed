#include "Database.h"

#include <sqlite3.h>

#include "SqlStatement.h"
#include "system/Log.h"
#include "system/OwnerOnlyFile.h"

namespace velmarin::studyserver {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  target_level TEXT NOT NULL,
  provider TEXT NOT NULL,
  avatar_url TEXT,
  created_at TEXT,
  last_login TEXT,
  theme_pref TEXT,
  password_salt TEXT,
  password_hash TEXT,
  password_rounds INTEGER
);
CREATE TABLE IF NOT EXISTS devices (
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  device_type TEXT,
  device_name TEXT,
  os_name TEXT,
  PRIMARY KEY (user_id, device_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS known_devices (
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  PRIMARY KEY (user_id, device_id)
) WITHOUT ROWID;
-- A device is known to an account only once it signed in with the account's password (Accounts): a
-- database of an earlier version made every recorded device known, a provider's unchecked sign-in too.
DROP TRIGGER IF EXISTS devices_are_known;
CREATE TABLE IF NOT EXISTS review_logs (
  user_id TEXT NOT NULL,
  id TEXT NOT NULL,
  item_key TEXT NOT NULL,
  log TEXT NOT NULL,
  PRIMARY KEY (user_id, id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS review_logs_by_item ON review_logs (user_id, item_key);
CREATE TABLE IF NOT EXISTS cards (
  user_id TEXT NOT NULL,
  item_key TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  card TEXT NOT NULL,
  PRIMARY KEY (user_id, item_key)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS cards_by_update ON cards (user_id, updated_at);
CREATE TABLE IF NOT EXISTS lists (
  user_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  items TEXT NOT NULL,
  PRIMARY KEY (user_id, kind)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS imports (
  file TEXT PRIMARY KEY,
  imported_at TEXT NOT NULL
);
)sql";

// The error of a failed call on `db`, "full" when SQLite ran out of room. The connection's code may
// already be another statement's by the time a work returns (finishing a statement sets it), so SQLite's
// message for SQLITE_FULL, which the error carries from the moment it failed, counts too.
Error storageError(sqlite3* db, Error error) {
    if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL ||
        error.message.find(sqlite3_errstr(SQLITE_FULL)) != std::string::npos)
        error.code = "full";
    return error;
}

// A work's failure as a value, thrown or not: a work that throws (a document that does not read, a
// date past any the server writes) must not leave its transaction open and the write queue held.
Expected<void> attempt(const Database::Work& work, sqlite3* db) {
    try {
        return work(db);
    } catch (const std::exception& error) {
        return fail("thrown", error.what());
    }
}

}  // namespace

Expected<std::unique_ptr<Database>> Database::open(Options options) {
    // SQLite would create the file with the umask's mode; its journal files take the file's.
    if (auto owned = platform::prepareOwnerOnlyFile(options.file); !owned) return tl::unexpected(owned.error());
    std::unique_ptr<Database> database(new Database(std::move(options)));
    auto db = database->borrow();
    if (!db) return tl::unexpected(db.error());
    auto ready = execute(*db, "PRAGMA journal_mode = WAL");
    if (ready) ready = database->run("BEGIN IMMEDIATE", {[](sqlite3* db) { return execute(db, kSchema); }}).front();
    database->giveBack(*db);
    if (!ready) return tl::unexpected(ready.error());
    return database;
}

Database::~Database() {
    for (sqlite3* db : idle_) sqlite3_close_v2(db);
}

Expected<sqlite3*> Database::borrow() {
    {
        std::unique_lock lock(poolMutex_);
        returned_.wait(lock, [&] { return !idle_.empty() || open_ < kMaxConnections; });
        if (!idle_.empty()) {
            sqlite3* db = idle_.back();
            idle_.pop_back();
            return db;
        }
        ++open_;  // this call opens one
    }
    auto opened = openConnection();
    if (!opened) {
        std::lock_guard lock(poolMutex_);
        --open_;
        returned_.notify_one();
    }
    return opened;
}

Expected<sqlite3*> Database::openConnection() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(options_.file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    SqlConnection db{raw};
    if (rc != SQLITE_OK) return tl::unexpected(sqlError(raw));
    // Another process (a second server on the same folder) or a checkpoint may hold the file briefly.
    if (sqlite3_busy_timeout(raw, 10000) != SQLITE_OK) return tl::unexpected(sqlError(raw));
    if (auto set = execute(raw, "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON"); !set)
        return tl::unexpected(set.error());
    if (options_.maxPages > 0) {
        const std::string limit = "PRAGMA max_page_count = " + std::to_string(options_.maxPages);
        if (auto set = execute(raw, limit.c_str()); !set) return tl::unexpected(set.error());
    }
    return db.release();
}

void Database::giveBack(sqlite3* db) {
    std::lock_guard lock(poolMutex_);
    idle_.push_back(db);
    returned_.notify_one();
}

void Database::close(sqlite3* db) {
    sqlite3_close_v2(db);
    std::lock_guard lock(poolMutex_);
    --open_;
    returned_.notify_one();
}

Expected<void> Database::read(const Work& work) { return run("BEGIN", {work}).front(); }

// Writes are committed in batches: the caller that finds no commit under way takes every write waiting
// (up to kBatch) and commits them in one transaction, each inside a savepoint of its own, so the batch
// costs one sync of the log instead of one per write; the others wait for their result.
Expected<void> Database::write(const Work& work) {
    Job job{&work, std::nullopt};
    std::unique_lock lock(queueMutex_);
    waiting_.push_back(&job);
    while (!job.result) {
        if (committing_) {
            committed_.wait(lock);
            continue;
        }
        committing_ = true;
        std::vector<Job*> batch;
        while (!waiting_.empty() && batch.size() < kBatch) {
            batch.push_back(waiting_.front());
            waiting_.pop_front();
        }
        lock.unlock();
        std::vector<Expected<void>> results;
        try {
            std::vector<Work> works;
            for (Job* each : batch) works.push_back(*each->work);
            results = run("BEGIN IMMEDIATE", works);
        } catch (const std::exception& error) {  // out of memory: the batch fails, the queue goes on
            results.assign(batch.size(), fail("sqlite", error.what()));
        }
        lock.lock();
        for (std::size_t i = 0; i < batch.size(); ++i) batch[i]->result = std::move(results[i]);
        committing_ = false;
        committed_.notify_all();
    }
    return *job.result;
}

std::vector<Expected<void>> Database::run(const char* begin, const std::vector<Work>& works) {
    auto borrowed = borrow();
    if (!borrowed) return std::vector<Expected<void>>(works.size(), tl::unexpected(borrowed.error()));
    sqlite3* db = *borrowed;
    std::vector<Expected<void>> results;
    Expected<void> transaction = execute(db, begin);
    for (const Work& work : works) {
        if (!transaction) break;
        // One work's failure undoes its own changes only.
        Expected<void> done = execute(db, "SAVEPOINT work");
        if (done) done = attempt(work, db);
        if (!done) {
            done = tl::unexpected(storageError(db, done.error()));
            // SQLite may have rolled the whole transaction back (a full disk can): then nothing of the
            // batch stays, and every work of it fails.
            if (sqlite3_get_autocommit(db)) transaction = done;
            else if (auto undone = execute(db, "ROLLBACK TO work"); !undone) transaction = undone;
        }
        if (transaction) {
            if (auto released = execute(db, "RELEASE work"); !released) transaction = released;
        }
        results.push_back(std::move(done));
    }
    if (transaction) transaction = execute(db, "COMMIT");
    if (!transaction) {
        // Nothing was kept: no work may answer that it was.
        const Expected<void> failed = tl::unexpected(storageError(db, transaction.error()));
        results.assign(works.size(), failed);
    }
    // A failed commit leaves the transaction open; nothing of it may stay. A connection that cannot
    // roll back is closed rather than lent again mid-transaction.
    if (!sqlite3_get_autocommit(db)) {
        if (auto undone = execute(db, "ROLLBACK"); !undone) {
            platform::Log::error("study-server", "rollback failed, connection closed: " + undone.error().message);
            close(db);
            return results;
        }
    }
    giveBack(db);
    return results;
}

}  // namespace velmarin::studyserver
