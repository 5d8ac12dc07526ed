#include "Progress.h"

#include <algorithm>
#include <map>

#include "api/CollectionDTOs.h"
#include "api/SyncDTOs.h"
#include "ffi/velmarin.h"
#include "SqlStatement.h"
#include "system/BoundedJson.h"
#include "system/DateCoding.h"
#include "system/Log.h"

namespace velmarin::studyserver {

namespace {

struct NativeString {
    char* text;
    ~NativeString() { velmarin_free_string(text); }
};

std::optional<std::uint8_t> gradeOf(const std::string& rating) {
    if (rating == "again") return 1;
    if (rating == "hard") return 2;
    if (rating == "good") return 3;
    if (rating == "easy") return 4;
    return std::nullopt;
}

bool earlier(const SyncReviewLog& a, const SyncReviewLog& b) {
    return a.reviewedAt != b.reviewedAt ? a.reviewedAt < b.reviewedAt : a.id < b.id;
}

// Moves `card` on by one log; false when the log does not move it: a grade that is not one of the four
// names (such logs are kept), or a step the scheduler refuses.
bool step(CardSyncDTO& card, const SyncReviewLog& log) {
    auto grade = gradeOf(log.rating);
    if (!grade) return false;
    float elapsedDays = 0;
    if (card.lastReview)
        elapsedDays = std::max(0.0f, std::chrono::duration<float>(log.reviewedAt - *card.lastReview).count() / 86400.0f);
    NativeString answer{velmarin_calculate_fsrs(*grade, static_cast<std::uint32_t>(card.reps), static_cast<float>(card.stability),
                                                static_cast<float>(card.difficulty), elapsedDays)};
    Json envelope = Json::parse(answer.text, nullptr, false);
    if (envelope.is_discarded() || !envelope.value("success", false)) {
        platform::Log::error("study-server", std::string("FSRS step refused a log: ") + answer.text);
        return false;
    }
    const Json& data = envelope["data"];
    if (*grade == 1 && card.reps > 0) ++card.lapses;
    card.stability = data.at("stability").get<double>();
    card.difficulty = data.at("difficulty").get<double>();
    card.fsrsState = data.at("fsrs_state").get<std::int64_t>();
    card.reps += 1;
    card.lastReview = log.reviewedAt;
    // A late review with a long interval would pass the last date the card's text can hold: held there.
    card.dueDate = platform::addDaysHeld(log.reviewedAt, data.at("interval_days").get<std::int64_t>());
    return true;
}

// Replays an item's logs, oldest first, from a card never reviewed.
std::optional<CardSyncDTO> replay(const std::string& itemKey, std::vector<SyncReviewLog> logs) {
    std::sort(logs.begin(), logs.end(), earlier);
    CardSyncDTO card;
    card.itemKey = itemKey;
    bool reviewed = false;
    for (const SyncReviewLog& log : logs) reviewed = step(card, log) || reviewed;
    if (!reviewed) return std::nullopt;
    return card;
}

bool sameState(const CardSyncDTO& a, const CardSyncDTO& b) {
    return a.stability == b.stability && a.difficulty == b.difficulty && a.fsrsState == b.fsrsState &&
           a.reps == b.reps && a.lapses == b.lapses && a.dueDate == b.dueDate && a.lastReview == b.lastReview;
}

// Nanoseconds since 1970: card times compare in SQL as they compare in the client.
std::int64_t ticks(runtime::WallTime time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

Expected<void> stepDone(SqlStatement& statement) {
    auto done = statement.step();
    if (!done) return tl::unexpected(done.error());
    return {};
}

// The JSON documents of a query's first column, decoded by `decode`.
template <class T, class Decode>
Expected<std::vector<T>> documents(SqlStatement& query, Decode decode) {
    std::vector<T> out;
    for (;;) {
        auto row = query.step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) return out;
        auto text = query.textView(0);
        if (!text) return tl::unexpected(text.error());
        auto document = platform::parseBounded<Json>(*text);
        if (!document) return fail("sqlite", "a stored document does not read: " + document.error());
        try {
            out.push_back(decode(*document));
        } catch (const std::exception& error) {
            return fail("sqlite", std::string("a stored document does not read: ") + error.what());
        }
    }
}

}  // namespace

Progress::Progress(Database& database, const Content& content) : database_(database), content_(content) {}

Reply Progress::syncPush(const Json& body, runtime::WallTime now) {
    SyncPushRequest request;
    try {
        request = SyncPushRequest::fromJson(body);
    } catch (const wire::DecodeError& error) {
        return Reply::failure(400, std::string("Yêu cầu đồng bộ không hợp lệ: ") + error.what());
    }
    SyncPushResponse response;
    response.serverTime = now;
    std::vector<std::string> deleted;
    auto stored = database_.write([&](sqlite3* db) -> Expected<void> {
        response.logsAccepted = 0;
        response.updatedCards.clear();
        deleted.clear();
        std::vector<std::string> touched;
        std::map<std::string, std::vector<SyncReviewLog>> fresh;  // each touched item's logs new to the server
        auto insert = SqlStatement::prepare(db, "INSERT OR IGNORE INTO review_logs (user_id, id, item_key, log) VALUES (?1, ?2, ?3, ?4)");
        if (!insert) return tl::unexpected(insert.error());
        for (const SyncReviewLog& log : request.newLogs) {
            insert->reset();
            insert->bind(1, request.userId).bind(2, log.id).bind(3, log.itemKey).bind(4, log.toJson().dump());
            if (auto done = stepDone(*insert); !done) return done;
            if (insert->changes() == 0) continue;  // sent before: counted once
            ++response.logsAccepted;
            std::vector<std::string>& list = content_.knowsItem(log.itemKey) ? touched : deleted;
            if (std::find(list.begin(), list.end(), log.itemKey) == list.end()) list.push_back(log.itemKey);
            if (&list == &touched) fresh[log.itemKey].push_back(log);
        }

        auto itemLogs = SqlStatement::prepare(db, "SELECT log FROM review_logs WHERE user_id = ?1 AND item_key = ?2");
        auto storedCard = SqlStatement::prepare(db, "SELECT card FROM cards WHERE user_id = ?1 AND item_key = ?2");
        auto putCard = SqlStatement::prepare(
            db, "INSERT OR REPLACE INTO cards (user_id, item_key, updated_at, card) VALUES (?1, ?2, ?3, ?4)");
        for (auto* statement : {&itemLogs, &storedCard, &putCard})
            if (!*statement) return tl::unexpected(statement->error());
        for (const std::string& itemKey : touched) {
            storedCard->reset();
            storedCard->bind(1, request.userId).bind(2, itemKey);
            auto existing = documents<CardSyncDTO>(*storedCard, CardSyncDTO::fromJson);
            if (!existing) return tl::unexpected(existing.error());
            std::vector<SyncReviewLog>& added = fresh[itemKey];
            std::sort(added.begin(), added.end(), earlier);
            std::optional<CardSyncDTO> state;
            // New logs that all come after the stored card's last review move it on, so a push costs what
            // its own logs cost; one that falls among earlier ones (another device's, sent late) makes
            // the item's whole history replay in order.
            if (!existing->empty() && existing->front().lastReview && added.front().reviewedAt > *existing->front().lastReview) {
                CardSyncDTO card = existing->front();
                bool moved = false;
                for (const SyncReviewLog& log : added) moved = step(card, log) || moved;
                if (!moved) continue;
                state = std::move(card);
            } else {
                itemLogs->reset();
                itemLogs->bind(1, request.userId).bind(2, itemKey);
                auto logs = documents<SyncReviewLog>(*itemLogs, SyncReviewLog::fromJson);
                if (!logs) return tl::unexpected(logs.error());
                state = replay(itemKey, std::move(*logs));
                if (!state) continue;
                if (!existing->empty() && sameState(existing->front(), *state)) continue;
            }
            state->updatedAt = now;
            const Json card = state->toJson();
            putCard->reset();
            // The stored time is the one the card's text says, as the client will read it back.
            putCard->bind(1, request.userId).bind(2, itemKey).bind(3, ticks(CardSyncDTO::fromJson(card).updatedAt));
            putCard->bind(4, card.dump());
            if (auto done = stepDone(*putCard); !done) return done;
        }

        auto changed = SqlStatement::prepare(db, request.lastSyncedAt
                                                  ? "SELECT card FROM cards WHERE user_id = ?1 AND updated_at > ?2 ORDER BY item_key"
                                                  : "SELECT card FROM cards WHERE user_id = ?1 ORDER BY item_key");
        if (!changed) return tl::unexpected(changed.error());
        changed->bind(1, request.userId);
        if (request.lastSyncedAt) changed->bind(2, ticks(*request.lastSyncedAt));
        auto cards = documents<CardSyncDTO>(*changed, CardSyncDTO::fromJson);
        if (!cards) return tl::unexpected(cards.error());
        response.updatedCards = std::move(*cards);
        return {};
    });
    if (!stored) return Reply::storageFailure(stored.error());
    if (!deleted.empty()) response.deletedCards = deleted;
    return Reply::ok(response.toJson());
}

Reply Progress::pullList(const std::string& userId, const char* kind) {
    if (userId.empty()) return Reply::failure(400, "Thiếu user_id");
    Json items = Json::array();
    auto read = database_.read([&](sqlite3* db) -> Expected<void> {
        auto query = SqlStatement::prepare(db, "SELECT items FROM lists WHERE user_id = ?1 AND kind = ?2");
        if (!query) return tl::unexpected(query.error());
        query->bind(1, userId).bind(2, std::string(kind));
        auto found = documents<Json>(*query, [](Json list) { return list; });
        if (!found) return tl::unexpected(found.error());
        if (!found->empty()) items = std::move(found->front());
        return {};
    });
    if (!read) return Reply::storageFailure(read.error());
    return Reply::ok({{"items", std::move(items)}});
}

Reply Progress::pushList(const std::string& userId, const char* kind, Json items) {
    auto stored = database_.write([&](sqlite3* db) -> Expected<void> {
        auto put = SqlStatement::prepare(db, "INSERT OR REPLACE INTO lists (user_id, kind, items) VALUES (?1, ?2, ?3)");
        if (!put) return tl::unexpected(put.error());
        put->bind(1, userId).bind(2, std::string(kind)).bind(3, items.dump());
        return stepDone(*put);
    });
    if (!stored) return Reply::storageFailure(stored.error());
    return Reply::ok({{"items", std::move(items)}});
}

Reply Progress::savedPull(const std::string& userId) { return pullList(userId, "saved"); }

Reply Progress::savedPush(const Json& body) {
    SavedPushRequest request;
    try {
        request = SavedPushRequest::fromJson(body);
    } catch (const wire::DecodeError& error) {
        return Reply::failure(400, std::string("Danh sách đã lưu không hợp lệ: ") + error.what());
    }
    if (request.userId.empty()) return Reply::failure(400, "Thiếu userId");
    return pushList(request.userId, "saved", SavedPullResponse{request.items}.toJson()["items"]);
}

Reply Progress::wrongbookPull(const std::string& userId) { return pullList(userId, "wrongbook"); }

Reply Progress::wrongbookPush(const Json& body) {
    WrongBookPushRequest request;
    try {
        request = WrongBookPushRequest::fromJson(body);
    } catch (const wire::DecodeError& error) {
        return Reply::failure(400, std::string("Sổ câu sai không hợp lệ: ") + error.what());
    }
    if (request.userId.empty()) return Reply::failure(400, "Thiếu userId");
    return pushList(request.userId, "wrongbook", WrongBookResponse{request.items}.toJson()["items"]);
}

}  // namespace velmarin::studyserver
