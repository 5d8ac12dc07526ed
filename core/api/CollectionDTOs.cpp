#include "api/CollectionDTOs.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

namespace {

std::vector<SavedItemDTO> readSavedItems(const Json& json) {
    return requireNested(json, "items", [](const Json& list) {
        return readList<SavedItemDTO>(list, SavedItemDTO::fromJson);
    });
}

std::vector<WrongAnswerEntry> readEntries(const Json& json) {
    return requireNested(json, "items", [](const Json& list) {
        return readList<WrongAnswerEntry>(list, [](const Json& item) { return WrongAnswerEntry::fromJson(item); });
    });
}

}  // namespace

SavedItemDTO SavedItemDTO::fromJson(const Json& json) {
    requireObject(json);
    SavedItemDTO dto;
    dto.id = requireString(json, "id");
    dto.kind = requireString(json, "kind");
    dto.key = requireString(json, "key");
    dto.title = requireString(json, "title");
    dto.subtitle = requireString(json, "subtitle");
    dto.meaning = requireString(json, "meaning");
    dto.level = requireString(json, "level");
    dto.note = optionalString(json, "note");
    dto.addedAt = optionalIsoDate(json, "addedAt");
    return dto;
}

Json SavedItemDTO::toJson() const {
    Json json = {{"id", id}, {"kind", kind}, {"key", key}, {"title", title}, {"subtitle", subtitle},
                 {"meaning", meaning}, {"level", level}};
    putOptional(json, "note", note);
    if (addedAt) json["addedAt"] = isoDateText(*addedAt);
    return json;
}

Json SavedPushRequest::toJson() const { return {{"userId", userId}, {"items", writeAll(items)}}; }

SavedPushRequest SavedPushRequest::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "userId"), readSavedItems(json)};
}

SavedPullResponse SavedPullResponse::fromJson(const Json& json) {
    requireObject(json);
    return {readSavedItems(json)};
}

Json SavedPullResponse::toJson() const { return {{"items", writeAll(items)}}; }

Json WrongBookPushRequest::toJson() const { return {{"userId", userId}, {"items", writeAll(items)}}; }

WrongBookPushRequest WrongBookPushRequest::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "userId"), readEntries(json)};
}

WrongBookResponse WrongBookResponse::fromJson(const Json& json) {
    requireObject(json);
    return {readEntries(json)};
}

Json WrongBookResponse::toJson() const { return {{"items", writeAll(items)}}; }

}  // namespace velmarin
