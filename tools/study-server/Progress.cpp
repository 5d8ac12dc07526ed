#include "Progress.h"

#include <algorithm>
#include <map>

#include "api/CollectionDTOs.h"
#include "api/SyncDTOs.h"
#include "ffi/velmarin.h"
#include "system/AtomicFile.h"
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

// Replays an item's logs, oldest first, from a card never reviewed. Logs with a grade that is not
// one of the four names are kept but do not move the card.
std::optional<CardSyncDTO> replay(const std::string& itemKey, std::vector<SyncReviewLog> logs) {
    std::sort(logs.begin(), logs.end(), [](const SyncReviewLog& a, const SyncReviewLog& b) {
        return a.reviewedAt != b.reviewedAt ? a.reviewedAt < b.reviewedAt : a.id < b.id;
    });
    CardSyncDTO card;
    card.itemKey = itemKey;
    bool reviewed = false;
    for (const SyncReviewLog& log : logs) {
        auto grade = gradeOf(log.rating);
        if (!grade) continue;
        float elapsedDays = 0;
        if (card.lastReview)
            elapsedDays = std::max(0.0f, std::chrono::duration<float>(log.reviewedAt - *card.lastReview).count() / 86400.0f);
        NativeString answer{velmarin_calculate_fsrs(*grade, static_cast<std::uint32_t>(card.reps),
                                                    static_cast<float>(card.stability),
                                                    static_cast<float>(card.difficulty), elapsedDays)};
        Json envelope = Json::parse(answer.text, nullptr, false);
        if (envelope.is_discarded() || !envelope.value("success", false)) {
            platform::Log::error("study-server", std::string("FSRS step refused a log: ") + answer.text);
            continue;
        }
        const Json& data = envelope["data"];
        if (*grade == 1 && card.reps > 0) ++card.lapses;
        card.stability = data.at("stability").get<double>();
        card.difficulty = data.at("difficulty").get<double>();
        card.fsrsState = data.at("fsrs_state").get<std::int64_t>();
        card.reps += 1;
        card.lastReview = log.reviewedAt;
        card.dueDate = log.reviewedAt + std::chrono::hours(24) * data.at("interval_days").get<std::int64_t>();
        reviewed = true;
    }
    if (!reviewed) return std::nullopt;
    return card;
}

bool sameState(const CardSyncDTO& a, const CardSyncDTO& b) {
    return a.stability == b.stability && a.difficulty == b.difficulty && a.fsrsState == b.fsrsState &&
           a.reps == b.reps && a.lapses == b.lapses && a.dueDate == b.dueDate && a.lastReview == b.lastReview;
}

}  // namespace

Progress::Progress(std::filesystem::path file, const Content& content) : file_(std::move(file)), content_(content) {
    state_ = {{"users", Json::object()}};
    auto text = platform::readFile(file_);
    if (!text) return;
    Json loaded = Json::parse(*text, nullptr, false);
    if (loaded.is_object() && loaded.contains("users") && loaded["users"].is_object()) {
        state_ = std::move(loaded);
    } else {
        platform::Log::error("study-server", "progress file unreadable, moved aside: " + file_.string());
        (void)platform::moveAside(file_);
    }
}

Json& Progress::user(const std::string& userId) {
    Json& users = state_["users"];
    if (!users.contains(userId))
        users[userId] = {{"logs", Json::array()}, {"cards", Json::array()}, {"saved", Json::array()},
                         {"wrongbook", Json::array()}};
    return users[userId];
}

void Progress::save() {
    if (auto written = platform::writeFileAtomically(file_, state_.dump(1)); !written)
        platform::Log::error("study-server", "progress not saved: " + written.error().message);
}

Reply Progress::syncPush(const Json& body, runtime::WallTime now) {
    SyncPushRequest request;
    try {
        request = SyncPushRequest::fromJson(body);
    } catch (const wire::DecodeError& error) {
        return Reply::failure(400, std::string("Yêu cầu đồng bộ không hợp lệ: ") + error.what());
    }
    std::lock_guard lock(mutex_);
    Json& record = user(request.userId);

    std::map<std::string, SyncReviewLog> logs;
    for (const Json& stored : record["logs"]) {
        SyncReviewLog log = SyncReviewLog::fromJson(stored);
        logs.emplace(log.id, log);
    }
    std::map<std::string, CardSyncDTO> cards;
    for (const Json& stored : record["cards"]) {
        CardSyncDTO card = CardSyncDTO::fromJson(stored);
        cards.emplace(card.itemKey, card);
    }

    std::int64_t accepted = 0;
    std::vector<std::string> touched;
    std::vector<std::string> deleted;
    for (const SyncReviewLog& log : request.newLogs) {
        if (!logs.emplace(log.id, log).second) continue;  // sent before: counted once
        ++accepted;
        if (!content_.knowsItem(log.itemKey)) {
            if (std::find(deleted.begin(), deleted.end(), log.itemKey) == deleted.end()) deleted.push_back(log.itemKey);
        } else if (std::find(touched.begin(), touched.end(), log.itemKey) == touched.end()) {
            touched.push_back(log.itemKey);
        }
    }
    for (const std::string& itemKey : touched) {
        std::vector<SyncReviewLog> itemLogs;
        for (const auto& [id, log] : logs)
            if (log.itemKey == itemKey) itemLogs.push_back(log);
        auto state = replay(itemKey, std::move(itemLogs));
        if (!state) continue;
        auto existing = cards.find(itemKey);
        if (existing != cards.end() && sameState(existing->second, *state)) continue;
        state->updatedAt = now;
        cards[itemKey] = *state;
    }

    record["logs"] = Json::array();
    for (const auto& [id, log] : logs) record["logs"].push_back(log.toJson());
    record["cards"] = Json::array();
    SyncPushResponse response;
    response.serverTime = now;
    response.logsAccepted = accepted;
    for (const auto& [key, card] : cards) {
        record["cards"].push_back(card.toJson());
        if (!request.lastSyncedAt || card.updatedAt > *request.lastSyncedAt) response.updatedCards.push_back(card);
    }
    if (!deleted.empty()) response.deletedCards = deleted;
    save();
    return Reply::ok(response.toJson());
}

Reply Progress::savedPull(const std::string& userId) {
    if (userId.empty()) return Reply::failure(400, "Thiếu user_id");
    std::lock_guard lock(mutex_);
    return Reply::ok({{"items", user(userId)["saved"]}});
}

Reply Progress::savedPush(const Json& body) {
    SavedPushRequest request;
    try {
        request = SavedPushRequest::fromJson(body);
    } catch (const wire::DecodeError& error) {
        return Reply::failure(400, std::string("Danh sách đã lưu không hợp lệ: ") + error.what());
    }
    if (request.userId.empty()) return Reply::failure(400, "Thiếu userId");
    std::lock_guard lock(mutex_);
    Json& saved = user(request.userId)["saved"];
    saved = SavedPullResponse{request.items}.toJson()["items"];
    save();
    return Reply::ok({{"items", saved}});
}

Reply Progress::wrongbookPull(const std::string& userId) {
    if (userId.empty()) return Reply::failure(400, "Thiếu user_id");
    std::lock_guard lock(mutex_);
    return Reply::ok({{"items", user(userId)["wrongbook"]}});
}

Reply Progress::wrongbookPush(const Json& body) {
    WrongBookPushRequest request;
    try {
        request = WrongBookPushRequest::fromJson(body);
    } catch (const wire::DecodeError& error) {
        return Reply::failure(400, std::string("Sổ câu sai không hợp lệ: ") + error.what());
    }
    if (request.userId.empty()) return Reply::failure(400, "Thiếu userId");
    std::lock_guard lock(mutex_);
    Json& book = user(request.userId)["wrongbook"];
    book = WrongBookResponse{request.items}.toJson()["items"];
    save();
    return Reply::ok({{"items", book}});
}

}  // namespace velmarin::studyserver
