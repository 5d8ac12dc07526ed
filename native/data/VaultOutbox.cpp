// Vault: the reviews' logs kept in the vault until the study server has taken them.
#include "data/Vault.h"

#include "system/Log.h"

namespace velmarin::native {

// Stores the review and its outbox log in one transaction: BEGIN IMMEDIATE takes the write lock
// before record_review runs, and every failure after it goes through rollback, so the review and
// its log are written together or not at all.
Expected<FsrsResult> Vault::record_logged_review(int64_t id, uint8_t rating, const Fsrs& parameters, DateTime now,
                                                 const OutboxLog& log) {
    sqlite3* db = db_.get();
    if (auto begun = execute(db, "BEGIN IMMEDIATE"); !begun) return tl::unexpected(begun.error());
    auto rollback = [db](Error error) -> Expected<FsrsResult> {
        (void)execute(db, "ROLLBACK");  // the error that led here is the one to answer
        return tl::unexpected(std::move(error));
    };
    auto result = record_review(id, rating, parameters, now);
    if (!result) return rollback(result.error());
    // INSERT OR IGNORE drops, without an error, a log that breaks a uniqueness constraint of the
    // outbox table, so the review still commits.
    auto insert = Statement::prepare(
        db, "INSERT OR IGNORE INTO review_log_outbox (id, item_key, rating, reviewed_at) VALUES (?1, ?2, ?3, ?4)");
    if (!insert) return rollback(insert.error());
    insert->bind(1, log.id).bind(2, log.item_key).bind(3, int64_t(log.rating)).bind(4, log.reviewed_unix);
    if (auto done = insert->step(); !done) return rollback(done.error());
    if (auto committed = execute(db, "COMMIT"); !committed) return rollback(committed.error());
    return result;
}

// Returns the outbox logs in seq order; step() yields false once the rows run out, which ends the
// loop.
Expected<std::vector<OutboxLog>> Vault::outbox_logs() {
    auto select = Statement::prepare(db_.get(), "SELECT id, item_key, rating, reviewed_at FROM review_log_outbox ORDER BY seq");
    if (!select) return tl::unexpected(select.error());
    std::vector<OutboxLog> logs;
    for (;;) {
        auto row = select->step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) return logs;
        auto id = select->text(0);
        auto item_key = select->text(1);
        auto rating = select->integer(2);
        auto at = select->real(3);
        // A row with a missing or mistyped column, or a rating outside 1 to 4 (a stored 5, say),
        // is logged and skipped, so one bad row does not hold back the rest.
        if (!id || !item_key || !rating || !at || *rating < 1 || *rating > 4) {
            platform::Log::error("vault", "an unreadable review log in the outbox is skipped");
            continue;
        }
        logs.push_back({std::move(*id), std::move(*item_key), uint8_t(*rating), *at});
    }
}

// Deletes the ids one at a time with one prepared statement, reset before each new bind, and
// counts only rows really deleted: ids {"a","a"} with "a" stored give 1. No transaction is opened
// here.
Expected<int64_t> Vault::remove_outbox_logs(const std::vector<std::string>& ids) {
    auto remove = Statement::prepare(db_.get(), "DELETE FROM review_log_outbox WHERE id = ?1");
    if (!remove) return tl::unexpected(remove.error());
    int64_t removed = 0;
    for (const std::string& id : ids) {
        remove->reset();
        remove->bind(1, id);
        if (auto done = remove->step(); !done) return tl::unexpected(done.error());
        removed += remove->changes();
    }
    return removed;
}

}  // namespace velmarin::native
