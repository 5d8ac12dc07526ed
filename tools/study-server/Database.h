#pragma once
// Database: the local study server's SQLite file (study.sqlite in its data folder): accounts and their
// devices (those signed in, and every device that has ever signed in to an account, kept by a
// trigger), review logs, card states, saved lists and wrong-answer books. Write-ahead log, so readers
// never wait for a writer, with `synchronous = NORMAL` as the vault has it: a commit survives a crash of
// the server or of any program; only a power loss or a crash of the system may undo the commits since
// the last checkpoint (the same loss the learner's vault on the same machine would have). A sync of the
// log on every commit made a push's p99 three to six times longer on a disk other programs were using.
// The file and its log are readable by their owner only.
// Each call borrows a connection from a pool (opened on demand and kept for the next, at most
// kMaxConnections, each with its own page cache; a call finding all of them lent waits for one), so
// requests run side by side. read() runs its work in a read transaction. write() runs it in a write
// transaction, kept when the work succeeds and undone otherwise; writes that arrive while another
// commits are committed together in one transaction (each in a savepoint of its own), so the sync of
// the log is paid once per batch rather than once per write, and writers queue here rather than on
// SQLite's busy handler, which polls with sleeps of up to 100 ms. A write answers success only once its
// batch is committed; a batch that cannot be committed fails every write in it.
// Failures are Error values: code "full" when the disk (or the page limit) has no room left, "thrown"
// when a work threw (its savepoint is undone like any failed work's), "sqlite" for any other failure
// of the database. Nothing a work does leaves the queue held or a connection inside its transaction.
// Thread safety: any thread; a connection is used by one call at a time.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "system/Error.h"

struct sqlite3;

namespace velmarin::studyserver {

class Database {
public:
    struct Options {
        std::filesystem::path file;
        // At most this many pages (SQLite's max_page_count) when positive: a full disk on cue for tests.
        std::int64_t maxPages = 0;
    };
    using Work = std::function<Expected<void>(sqlite3*)>;
    static constexpr std::size_t kMaxConnections = 32;

    static Expected<std::unique_ptr<Database>> open(Options options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Expected<void> read(const Work& work);
    Expected<void> write(const Work& work);

private:
    explicit Database(Options options) : options_(std::move(options)) {}
    Expected<sqlite3*> borrow();
    Expected<sqlite3*> openConnection();
    void giveBack(sqlite3* db);
    void close(sqlite3* db);
    // Runs the works in one transaction; answers each one's result, all failed when it was not committed.
    std::vector<Expected<void>> run(const char* begin, const std::vector<Work>& works);

    struct Job {
        const Work* work;
        std::optional<Expected<void>> result;
    };
    static constexpr std::size_t kBatch = 64;

    // Constant after construction.
    const Options options_;
    // Guarded by poolMutex_.
    std::mutex poolMutex_;
    std::condition_variable returned_;
    std::vector<sqlite3*> idle_;
    std::size_t open_ = 0;  // connections opened and not closed, lent or idle
    // Guarded by queueMutex_: writes waiting, and whether a caller is committing a batch.
    std::mutex queueMutex_;
    std::condition_variable committed_;
    std::deque<Job*> waiting_;
    bool committing_ = false;
};

}  // namespace velmarin::studyserver
