#include "Progress.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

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

namespace {

// The most logs one write stores: a push of many logs is stored in parts, each its own transaction, so
// no push holds the database's write lock for long and other learners' writes go between its parts.
constexpr std::size_t kLogsPerWrite = 500;

// A push's logs oldest first, with what the parts need of each, made before any part takes the lock.
struct PushPlan {
    std::string userId;
    std::vector<SyncReviewLog> logs;          // oldest first
    std::vector<std::string> documents;       // each log as stored
    std::vector<bool> known;                  // whether its item is in the content
    std::vector<bool> stored;                 // written by an earlier part
    std::unordered_map<std::string, std::vector<std::size_t>> byItem;  // a known item's logs, oldest first
};

PushPlan planOf(SyncPushRequest& request, const Content& content, std::vector<std::string>& deleted) {
    PushPlan plan;
    plan.userId = request.userId;
    plan.logs = std::move(request.newLogs);
    std::stable_sort(plan.logs.begin(), plan.logs.end(), earlier);
    std::unordered_set<std::string> named;
    for (std::size_t i = 0; i < plan.logs.size(); ++i) {
        const SyncReviewLog& log = plan.logs[i];
        plan.documents.push_back(log.toJson().dump());
        plan.known.push_back(content.knowsItem(log.itemKey));
        if (plan.known.back()) plan.byItem[log.itemKey].push_back(i);
        else if (named.insert(log.itemKey).second) deleted.push_back(log.itemKey);
    }
    plan.stored.assign(plan.logs.size(), false);
    return plan;
}

// What one part wrote: the logs new to the server, and every log it stored (marked once it is kept).
struct PartOutcome {
    std::int64_t accepted = 0;
    std::vector<std::size_t> written;
};

// Stores the logs [begin, end) of the plan not stored yet and moves the cards of their items. New logs
// that all come after the stored card's last review move it on, so a part costs what its own logs cost;
// one that falls among earlier ones (another device's, sent late) makes the item's whole history replay
// in order, and the push's later logs of that item are stored in the same part, so an item replays at
// most once a push. An item with no card yet replays its history (logs that moved nothing) with the
// part's logs; its later logs then move the card on in later parts.
Expected<void> storePart(sqlite3* db, const PushPlan& plan, std::size_t begin, std::size_t end, runtime::WallTime now,
                         PartOutcome& outcome) {
    outcome = {};
    auto insert = SqlStatement::prepare(db, "INSERT OR IGNORE INTO review_logs (user_id, id, item_key, log) VALUES (?1, ?2, ?3, ?4)");
    if (!insert) return tl::unexpected(insert.error());
    // Whether log i was new to the server.
    auto store = [&](std::size_t i) -> Expected<bool> {
        const SyncReviewLog& log = plan.logs[i];
        insert->reset();
        insert->bind(1, plan.userId).bind(2, log.id).bind(3, log.itemKey).bind(4, plan.documents[i]);
        if (auto done = stepDone(*insert); !done) return tl::unexpected(done.error());
        outcome.written.push_back(i);
        if (insert->changes() == 0) return false;  // sent before: counted once
        ++outcome.accepted;
        return true;
    };
    std::map<std::string, std::vector<std::size_t>> fresh;  // each touched item's logs new to the server
    for (std::size_t i = begin; i < end; ++i) {
        if (plan.stored[i]) continue;
        auto added = store(i);
        if (!added) return tl::unexpected(added.error());
        if (*added && plan.known[i]) fresh[plan.logs[i].itemKey].push_back(i);
    }

    auto itemLogs = SqlStatement::prepare(db, "SELECT log FROM review_logs WHERE user_id = ?1 AND item_key = ?2");
    auto storedCard = SqlStatement::prepare(db, "SELECT card FROM cards WHERE user_id = ?1 AND item_key = ?2");
    auto putCard = SqlStatement::prepare(
        db, "INSERT OR REPLACE INTO cards (user_id, item_key, updated_at, card) VALUES (?1, ?2, ?3, ?4)");
    for (auto* statement : {&itemLogs, &storedCard, &putCard})
        if (!*statement) return tl::unexpected(statement->error());
    for (const auto& [itemKey, added] : fresh) {
        // Logs of no grade move no card, wherever they fall.
        if (std::none_of(added.begin(), added.end(), [&](std::size_t i) { return gradeOf(plan.logs[i].rating).has_value(); })) continue;
        storedCard->reset();
        storedCard->bind(1, plan.userId).bind(2, itemKey);
        auto existing = documents<CardSyncDTO>(*storedCard, CardSyncDTO::fromJson);
        if (!existing) return tl::unexpected(existing.error());
        std::optional<CardSyncDTO> state;
        if (!existing->empty() && existing->front().lastReview && plan.logs[added.front()].reviewedAt > *existing->front().lastReview) {
            CardSyncDTO card = existing->front();
            bool moved = false;
            for (std::size_t i : added) moved = step(card, plan.logs[i]) || moved;
            if (!moved) continue;
            state = std::move(card);
        } else {
            for (std::size_t i : plan.byItem.at(itemKey)) {
                if (existing->empty() || i < end || plan.stored[i]) continue;
                if (auto later = store(i); !later) return tl::unexpected(later.error());
            }
            itemLogs->reset();
            itemLogs->bind(1, plan.userId).bind(2, itemKey);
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
        putCard->bind(1, plan.userId).bind(2, itemKey).bind(3, ticks(CardSyncDTO::fromJson(card).updatedAt));
        putCard->bind(4, card.dump());
        if (auto done = stepDone(*putCard); !done) return done;
    }
    return {};
}

}  // namespace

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
    PushPlan plan = planOf(request, content_, deleted);
    for (std::size_t begin = 0; begin < plan.logs.size(); begin += kLogsPerWrite) {
        const std::size_t end = std::min(plan.logs.size(), begin + kLogsPerWrite);
        PartOutcome part;
        auto stored = database_.write([&](sqlite3* db) { return storePart(db, plan, begin, end, now, part); });
        if (!stored) return Reply::storageFailure(stored.error());
        response.logsAccepted += part.accepted;
        for (std::size_t i : part.written) plan.stored[i] = true;
    }

    auto read = database_.read([&](sqlite3* db) -> Expected<void> {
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
    if (!read) return Reply::storageFailure(read.error());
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
