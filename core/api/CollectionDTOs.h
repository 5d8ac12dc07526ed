#pragma once
// The learner's two server collections: saved items (SavedItemDTO with SavedPushRequest and
// SavedPullResponse) and the wrong-answer book (WrongBookPushRequest, WrongBookResponse). Keys are the
// field names themselves, camel case included ("userId", "addedAt"); dates are the sync coders'.
// Thread safety: plain values.

#include <optional>
#include <string>
#include <vector>

#include "api/WireCoding.h"
#include "api/WrongAnswerEntry.h"

namespace velmarin {

struct SavedItemDTO {
    std::string id;    // "<kind>:<key>"
    std::string kind;  // "vocab", "kanji" or "grammar"
    std::string key;
    std::string title;
    std::string subtitle;  // may be empty
    std::string meaning;   // may be empty
    std::string level;     // may be empty
    std::optional<std::string> note;
    std::optional<runtime::WallTime> addedAt;

    static SavedItemDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SavedItemDTO&, const SavedItemDTO&) = default;
};

struct SavedPushRequest {
    std::string userId;
    std::vector<SavedItemDTO> items;

    Json toJson() const;
    static SavedPushRequest fromJson(const Json& json);  // the server's side
};

struct SavedPullResponse {
    std::vector<SavedItemDTO> items;

    static SavedPullResponse fromJson(const Json& json);
    Json toJson() const;
};

struct WrongBookPushRequest {
    std::string userId;
    std::vector<WrongAnswerEntry> items;

    Json toJson() const;
    static WrongBookPushRequest fromJson(const Json& json);  // the server's side
};

struct WrongBookResponse {
    std::vector<WrongAnswerEntry> items;

    static WrongBookResponse fromJson(const Json& json);
    Json toJson() const;
};

}  // namespace velmarin
