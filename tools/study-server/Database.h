#pragma once
// Database: the local study server's SQLite file (study.sqlite in its data folder): accounts and their
// devices, review logs, card states, saved lists and wrong-answer books. Write-ahead log, so readers
// never wait for a writer; `synchronous = FULL`, so a write the server has answered survives a power
// loss as the client's queue, which drops what was answered, expects. The file and its log are readable
// by their owner only.
// Each call borrows a connection from a pool (one per call in flight, opened on demand and kept for
// the next), so requests run side by side. read() runs its work in a read transaction; write() in
// BEGIN IMMEDIATE, committed when the work succeeds and rolled back otherwise. Writers queue on a mutex
// in this process, in arrival order, rather than on SQLite's busy handler, which polls with sleeps of
// up to 100 ms; each write holds it for the rows it touches only.
// Failures are Error values: code "full" when the disk (or the page limit) has no room left, "sqlite"
// for any other failure of the database.
// Thread safety: any thread; a connection is used by one call at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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

    static Expected<std::unique_ptr<Database>> open(Options options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Expected<void> read(const Work& work);
    Expected<void> write(const Work& work);

private:
    explicit Database(Options options) : options_(std::move(options)) {}
    Expected<sqlite3*> borrow();
    void giveBack(sqlite3* db);
    Expected<void> run(const char* begin, const Work& work);

    // Constant after construction.
    const Options options_;
    // Guarded by poolMutex_.
    std::mutex poolMutex_;
    std::vector<sqlite3*> idle_;
    // Held for the length of a write transaction.
    std::mutex writerMutex_;
};

}  // namespace velmarin::studyserver
